/*
 * Serves a table of texts and check boxes to Qt item views from a plain vector of rows. A view
 * pulls its content through data() and headerData(), and a click on a box comes back through
 * setData() into SetChecked(). Cell access is bounded by Valid(), so a row or column out of range
 * gives an empty value or changes nothing. New rows are announced by a model reset, single changes
 * by dataChanged.
 */
#include "ui/job_list_model.h"

#include <utility>

namespace qv::ui {

JobListModel::JobListModel(QStringList titles, QIcon icon, QObject* parent)
    : QAbstractTableModel(parent), titles_(std::move(titles)), icon_(std::move(icon)) {}

bool JobListModel::Valid(int row, int column) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) && column >= 0 && column < titles_.size();
}

void JobListModel::SetRows(std::vector<Row> rows) {
  // The swap has to lie between begin and end, because views drop their indexes and selection on a
  // reset and then read the new rows.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QString JobListModel::Text(int row, int column) const {
  return Valid(row, column) ? rows_[static_cast<size_t>(row)].texts.value(column) : QString();
}

void JobListModel::SetText(int row, int column, const QString& text) {
  if (!Valid(row, column)) return;
  // A row may hold fewer texts than there are titles, so it is padded before the write: with 3
  // texts and column 5 it grows to 6.
  QStringList& texts = rows_[static_cast<size_t>(row)].texts;
  while (texts.size() <= column) texts.append(QString());
  if (texts[column] == text) return;
  texts[column] = text;
  const QModelIndex at = index(row, column);
  Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
}

bool JobListModel::Checked(int row) const {
  return Valid(row, 0) && rows_[static_cast<size_t>(row)].checked;
}

void JobListModel::SetChecked(int row, bool checked) {
  // Leaving when the state is the same also stops a slot of checkToggled that sets the same state
  // again from looping.
  if (!Valid(row, 0) || rows_[static_cast<size_t>(row)].checked == checked) return;
  // Stored before the signals go out, so slots that call Checked() see the new state.
  rows_[static_cast<size_t>(row)].checked = checked;
  const QModelIndex at = index(row, 0);
  Q_EMIT dataChanged(at, at, {Qt::CheckStateRole});
  Q_EMIT checkToggled(row);
}

int JobListModel::rowCount(const QModelIndex& parent) const {
  // A flat table must report no children under a valid parent, or a view could take cells for tree
  // nodes.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !Valid(index.row(), index.column())) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return row.texts.value(index.column());
    case Qt::DecorationRole:
      return index.column() == 0 ? QVariant(icon_) : QVariant();
    case Qt::CheckStateRole:
      // An empty QVariant, unlike Unchecked, makes the view draw no box in the other columns.
      return index.column() == 0 ? QVariant(row.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    default:
      return {};
  }
}

bool JobListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Views can change the check box alone; texts are changed by the program through SetText().
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags JobListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= titles_.size())
    return {};
  return titles_[section];
}

}  // namespace qv::ui
