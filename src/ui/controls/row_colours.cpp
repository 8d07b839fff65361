/*
 * Colours list rows by odd and even index and aligns columns without changing the source model.
 * The proxy answers the colour and alignment roles itself and passes other requests on to the base
 * class.
 */
#include "ui/controls/row_colours.h"

#include <QBrush>

namespace qv::ui {

QColor RowBackground(int row) {
  return row % 2 == 1 ? QColor(255, 239, 234) : QColor(250, 243, 221);
}

QColor RowText(int row) { return row % 2 == 1 ? QColor(49, 105, 79) : QColor(49, 143, 111); }

void RowColourProxy::SetColumnAlignment(int column, Qt::Alignment alignment) {
  alignment_[column] = alignment;
}

QVariant RowColourProxy::data(const QModelIndex& index, int role) const {
  if (index.isValid()) {
    if (role == Qt::BackgroundRole) return QBrush(RowBackground(index.row()));
    if (role == Qt::ForegroundRole) {
      // A row that marks itself (a failed run) keeps its own colour.
      const QVariant own = QIdentityProxyModel::data(index, role);
      return own.isValid() ? own : QVariant(QBrush(RowText(index.row())));
    }
    // Vertical centring is added here, so callers give just the horizontal part. A column without
    // a stored alignment keeps whatever the source model says.
    if (role == Qt::TextAlignmentRole && alignment_.contains(index.column()))
      return static_cast<int>(alignment_.value(index.column()) | Qt::AlignVCenter);
  }
  return QIdentityProxyModel::data(index, role);
}

QVariant RowColourProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  // The titles use the same map as the cells, so a heading lines up with its column.
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole &&
      alignment_.contains(section))
    return static_cast<int>(alignment_.value(section) | Qt::AlignVCenter);
  return QIdentityProxyModel::headerData(section, orientation, role);
}

}  // namespace qv::ui
