/*
 * Feeds the log table from its own copy of the LogList rows. The list's change hook calls Reload,
 * which swaps the copy inside a model reset, and the view then asks rowCount and data again.
 */
#include "ui/log_list_model.h"

namespace qv::ui {

LogListModel::LogListModel(LogList& list, const QIcon& rowIcon, QObject* parent)
    : QAbstractTableModel(parent), list_(list), icon_(rowIcon) {
  list_.SetChangedHook([this] { Reload(); });
  Reload();
}

// The hook captures this, so it must be cleared while the list still exists.
LogListModel::~LogListModel() { list_.SetChangedHook({}); }

void LogListModel::Reload() {
  // Attached views drop their indexes and selection on a reset.
  beginResetModel();
  rows_ = list_.Rows();
  endResetModel();
}

int LogListModel::rowCount(const QModelIndex& parent) const {
  // Rows have no children; only the invisible root reports a count.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LogListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kLogColumnCount;
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kLogColumnCount) return {};
  if (role == Qt::DisplayRole)
    return rows_[static_cast<size_t>(index.row())].fields[index.column()];
  // The icon belongs to the first column only.
  if (role == Qt::DecorationRole && index.column() == 0) return icon_;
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
