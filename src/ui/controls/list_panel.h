#pragma once
// A list in the four views of the program's lists (large icons, small icons, list, details)
// over one model: a table for the details view and an icon list for the other three, sharing
// the selection. Rows get the alternating colours; columns can be hidden by width 0.
#include <QAbstractItemView>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QListView;
class QStackedWidget;
class QTableView;

namespace qv::ui {

class RowColourProxy;

// View numbers as the main window stores them.
enum ListViewMode : int { kLargeIcons = 0, kSmallIcons = 1, kListView = 2, kDetails = 3 };

class ListPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ListPanel(QWidget* parent = nullptr);

  // The rows; the panel does not own the model. Call once.
  void SetModel(QAbstractItemModel* model);
  QAbstractItemModel* Model() const { return source_; }

  void SetMultiSelect(bool multi);
  void SetView(int mode);  // other values change nothing
  int View() const { return view_; }
  void SetGridLines(bool on);
  bool GridLines() const;

  // Column widths in pixels; 0 hides the column.
  void SetColumnWidth(int column, int width);
  int ColumnWidth(int column) const;
  void SetColumnAlignment(int column, Qt::Alignment alignment);

  int RowCount() const;
  int SelectedRow() const;                // the first selected row, -1 when none
  std::vector<int> SelectedRows() const;  // in row order
  bool IsSelected(int row) const;
  void SelectRow(int row);  // the only selected row, made current and visible
  void SetRowSelected(int row, bool selected);
  void SetAllSelected(bool selected);

  // The tip of a row (CR LF line ends allowed); empty: no tip.
  void SetTipProvider(std::function<QString(int row)> provider) { tip_ = std::move(provider); }
  // A key pressed in the list; true when it was handled (the list then ignores it).
  void SetKeyHandler(std::function<bool(int key)> handler) { keys_ = std::move(handler); }

  QTableView* DetailsView() const { return table_; }
  QListView* IconView() const { return icons_; }
  QAbstractItemView* CurrentView() const;

 Q_SIGNALS:
  void rowDoubleClicked(int row);
  void contextMenuRequested(const QPoint& globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStackedWidget* stack_ = nullptr;
  QTableView* table_ = nullptr;
  QListView* icons_ = nullptr;
  RowColourProxy* proxy_ = nullptr;
  QAbstractItemModel* source_ = nullptr;
  int view_ = kDetails;
  std::function<QString(int)> tip_;
  std::function<bool(int)> keys_;
};

}  // namespace qv::ui
