#pragma once
// The lists of the editor windows: details view with full-row single selection, the
// selection kept visible without focus, tips for every cell, fixed columns and the
// alternating row colours. Clicks and double clicks are reported only for the user's
// mouse; selecting a row from code reports nothing.
#include <QStringList>
#include <QTreeView>

class QStandardItemModel;

namespace qv::ui {

class EditorRowColours;

class EditorList : public QTreeView {
  Q_OBJECT
 public:
  explicit EditorList(QWidget* parent = nullptr);

  void AddColumn(const QString& title, int width, Qt::Alignment alignment = Qt::AlignLeft);
  // Widens each column to its title and its texts; none becomes narrower than given.
  void FitColumns();

  int RowCount() const;
  // Appends a row (one text per column) and returns its index.
  int AddRow(const QStringList& texts, const QVariant& data = {});
  void RemoveRow(int row);
  void Clear();
  QString Text(int row, int column = 0) const;
  void SetText(int row, int column, const QString& text);
  QVariant Data(int row) const;

  // The first selected row, -1 when none.
  int SelectedRow() const;
  // Selects the row (and makes it current and visible); -1 clears the selection.
  void SelectRow(int row);

 Q_SIGNALS:
  // The left mouse button was released over the list; row is the selected row then.
  void rowClicked(int row);
  void rowDoubleClicked(int row);
  // A key moved the selection; row is the selected row then.
  void rowChangedByKey(int row);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QStandardItemModel* model_ = nullptr;
  EditorRowColours* proxy_ = nullptr;
};

}  // namespace qv::ui
