#pragma once
// The log list's rows as a table model: a copy of the program's log list, taken again each
// time the list reports a change, so the view never reads rows that are being removed. Rows of
// runs that failed or were interrupted carry a mark of their own, a text colour and a tip.
#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "logs/log_index.h"

namespace qv::ui {

constexpr int kLogColumnCount = 8;

class LogListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Follows list (takes its change hook), which outlives the model.
  LogListModel(LogList& list, const QIcon& rowIcon, QObject* parent = nullptr);
  ~LogListModel() override;

  // Copies the rows again.
  void Reload();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // How the run of a row ended, in words: empty for a run that went well.
  QString ResultTip(int row) const;

 private:
  LogList& list_;
  std::vector<LogRow> rows_;
  QIcon icon_;
  QIcon failedIcon_;
  QIcon interruptedIcon_;
};

}  // namespace qv::ui
