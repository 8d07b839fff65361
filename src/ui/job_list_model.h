#pragma once
// The rows of the main window's job list: the texts of each cell and the check box of the
// first, kept as plain values and handed to the view on request, so that a table of many
// thousands of jobs is filled without one item object per cell.
#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <vector>

namespace qv::ui {

class JobListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Row {
    QStringList texts;  // one per column
    bool checked = false;
  };

  JobListModel(QStringList titles, QIcon icon, QObject* parent = nullptr);

  // Replaces every row.
  void SetRows(std::vector<Row> rows);
  QString Text(int row, int column) const;
  // Changes one text; nothing when it is the same.
  void SetText(int row, int column, const QString& text);
  bool Checked(int row) const;
  // Sets the box of a row; a change is reported as checkToggled.
  void SetChecked(int row, bool checked);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 Q_SIGNALS:
  // The box of a row changed (by the user or by SetChecked).
  void checkToggled(int row);

 private:
  bool Valid(int row, int column) const;

  QStringList titles_;
  QIcon icon_;
  std::vector<Row> rows_;
};

}  // namespace qv::ui
