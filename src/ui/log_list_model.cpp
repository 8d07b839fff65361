/*
 * Serves a private copy of the log list to a table view and marks the rows whose run went wrong.
 * The list's change hook calls Reload, which swaps the copy inside a model reset; data and
 * ResultTip then read the copy and never the list. The outcome is worked out from the row on each
 * request, so nothing has to be kept in step with it.
 */
#include "ui/log_list_model.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QStyle>

namespace qv::ui {

LogListModel::LogListModel(LogList& list, const QIcon& rowIcon, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      icon_(rowIcon),
      failedIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)),
      interruptedIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {
  list_.SetChangedHook([this] { Reload(); });
  Reload();
}

// The hook holds a pointer to this model and the list lives longer, so the hook is emptied here; a
// later change would otherwise call into a destroyed object.
LogListModel::~LogListModel() { list_.SetChangedHook({}); }

void LogListModel::Reload() {
  beginResetModel();
  rows_ = list_.Rows();
  endResetModel();
}

// A table has no child rows, so a valid parent gets 0.
int LogListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LogListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kLogColumnCount;
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kLogColumnCount) return {};
  const LogRow& row = rows_[static_cast<size_t>(index.row())];
  // Text is asked for most often and does not depend on the outcome, so it is answered before
  // ResultOfRow runs.
  if (role == Qt::DisplayRole) return row.fields[index.column()];
  const LogRowResult result = ResultOfRow(row);
  switch (role) {
    case Qt::DecorationRole:
      if (index.column() != 0) return {};
      if (result == LogRowResult::Failed) return failedIcon_;
      if (result == LogRowResult::Interrupted) return interruptedIcon_;
      return icon_;
    case Qt::ForegroundRole:
      if (result == LogRowResult::Failed) return QBrush(QColor(178, 34, 34));
      if (result == LogRowResult::Interrupted) return QBrush(QColor(176, 96, 0));
      return {};
    case Qt::ToolTipRole: {
      const QString tip = ResultTip(index.row());
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
      return {};
  }
}

// Callers may pass any row, as an out-of-range one gives an empty text. A failed run with "3" in
// column 4 gives the failure label, the job name from column 0 and "，3 個檔案失敗"; with no failed
// files the last part is left out.
QString LogListModel::ResultTip(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  const LogRow& r = rows_[static_cast<size_t>(row)];
  const qint64 failed = FailedCountOfRow(r);
  const QString files = failed > 0 ? QStringLiteral("，%1 個檔案失敗").arg(r.fields[4]) : QString();
  switch (ResultOfRow(r)) {
    case LogRowResult::Interrupted:
      return QStringLiteral("備份中斷：") + r.fields[0] + files;
    case LogRowResult::Failed:
      return QStringLiteral("備份失敗：") + r.fields[0] + files;
    case LogRowResult::Done:
      break;
  }
  return {};
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char16_t* const kTitles[kLogColumnCount] = {
      u"備份排程名稱", u"狀態",         u"總計",         u"備份",
      u"失敗",         u"本次備份時間", u"下次備份時間", u"日誌檔名稱"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kLogColumnCount)
    return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromUtf16(kTitles[section]);
}

}  // namespace qv::ui
