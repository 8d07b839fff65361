#pragma once
// The alternating cell colours of the program's lists: every cell of a row gets the same
// colours, chosen by the row's index (row 0 counts as even).
#include <QColor>
#include <QHash>
#include <QIdentityProxyModel>

namespace qv::ui {

QColor RowBackground(int row);
QColor RowText(int row);

// Supplies the background and text colours of each row by its current index, so the
// pattern stays right when rows are removed (a text colour of the row's own comes first),
// and each column's text alignment.
class RowColourProxy : public QIdentityProxyModel {
  Q_OBJECT
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  void SetColumnAlignment(int column, Qt::Alignment alignment);
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QHash<int, Qt::Alignment> alignment_;
};

}  // namespace qv::ui
