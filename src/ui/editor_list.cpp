/*
 * Provides a flat, single-selection list with several columns on top of QTreeView. Texts and row
 * data live in a standard item model, while the view shows it through a proxy that adds row
 * colours and alignment. The proxy keeps rows and columns as they are, so row numbers mean the
 * same on both sides, but model indexes must come from the side they are used with. Mouse and key
 * handlers let the base class act first and then report the resulting selection.
 */
#include "ui/editor_list.h"

#include <QBrush>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>

namespace qv::ui {

// The colour pairs of the main window's job list, by the row's current index (row 0 even),
// and each column's alignment.
class EditorRowColours : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  void SetColumnAlignment(int column, Qt::Alignment alignment) { alignment_[column] = alignment; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (index.isValid()) {
      const bool odd = index.row() % 2 == 1;
      if (role == Qt::BackgroundRole)
        return QBrush(odd ? QColor(255, 239, 234) : QColor(250, 243, 221));
      if (role == Qt::ForegroundRole)
        return QBrush(odd ? QColor(49, 105, 79) : QColor(49, 143, 111));
      // The stored value is used unchanged, since AddColumn has already added the vertical
      // centring.
      if (role == Qt::TextAlignmentRole && alignment_.contains(index.column()))
        return static_cast<int>(alignment_.value(index.column()));
    }
    return QIdentityProxyModel::data(index, role);
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole &&
        alignment_.contains(section))
      return static_cast<int>(alignment_.value(section));
    return QIdentityProxyModel::headerData(section, orientation, role);
  }

 private:
  QHash<int, Qt::Alignment> alignment_;
};

EditorList::EditorList(QWidget* parent) : QTreeView(parent) {
  model_ = new QStandardItemModel(this);
  proxy_ = new EditorRowColours(this);
  proxy_->setSourceModel(model_);
  setModel(proxy_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // With equal heights promised, the view need not measure every row; a taller row would break
  // that promise.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(true);
  header()->setHighlightSections(false);
  // The selection stays visible when the list does not have the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
}

void EditorList::AddColumn(const QString& title, int width, Qt::Alignment alignment) {
  const int column = model_->columnCount();
  // The column must exist before its title and width are set, as both calls refer to it by index.
  model_->setColumnCount(column + 1);
  model_->setHeaderData(column, Qt::Horizontal, title);
  proxy_->SetColumnAlignment(column, alignment | Qt::AlignVCenter);
  setColumnWidth(column, width);
}

void EditorList::FitColumns() {
  // The last column is skipped because the header stretches it over the remaining width.
  for (int c = 0; c + 1 < model_->columnCount(); ++c) {
    // The wider of contents and title counts, plus 8 pixels. Columns only grow: contents of 100
    // and a title of 60 want 108, which replaces a width of 80 but leaves one of 120 alone.
    const int wanted = qMax(sizeHintForColumn(c), header()->sectionSizeHint(c)) + 8;
    if (wanted > columnWidth(c)) setColumnWidth(c, wanted);
  }
}

int EditorList::RowCount() const { return model_->rowCount(); }

int EditorList::AddRow(const QStringList& texts, const QVariant& data) {
  QList<QStandardItem*> items;
  // At least one item is made, even before a column has been added, so items[0] below exists.
  // Missing texts become empty cells and surplus texts are dropped.
  for (int c = 0; c < qMax(1, model_->columnCount()); ++c) {
    auto* item = new QStandardItem(c < texts.size() ? texts[c] : QString());
    // The tip shows the full text when the cell is too narrow and elides it; SetText keeps it in
    // step.
    item->setToolTip(item->text());
    items.append(item);
  }
  // The row's data hangs on its first cell, where Data() looks for it.
  items[0]->setData(data, Qt::UserRole);
  model_->appendRow(items);
  return model_->rowCount() - 1;
}

void EditorList::RemoveRow(int row) {
  if (row >= 0 && row < RowCount()) model_->removeRow(row);
}

// Removing the rows keeps the columns and their titles, which the model's own clear() would
// discard as well.
void EditorList::Clear() { model_->removeRows(0, model_->rowCount()); }

QString EditorList::Text(int row, int column) const {
  const QStandardItem* item = model_->item(row, column);
  return item ? item->text() : QString();
}

void EditorList::SetText(int row, int column, const QString& text) {
  if (QStandardItem* item = model_->item(row, column)) {
    item->setText(text);
    item->setToolTip(text);
  }
}

QVariant EditorList::Data(int row) const {
  const QStandardItem* item = model_->item(row, 0);
  return item ? item->data(Qt::UserRole) : QVariant();
}

int EditorList::SelectedRow() const {
  int first = -1;
  // The order of selectedRows() is not relied on; the smallest row number wins, and -1 stays when
  // nothing is selected.
  for (const QModelIndex& index : selectionModel()->selectedRows())
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void EditorList::SelectRow(int row) {
  if (row < 0 || row >= RowCount()) {
    // A row out of range, such as -1, serves as the way to deselect.
    selectionModel()->clearSelection();
    return;
  }
  // The selection model belongs to the proxy, so the index has to be taken from there and not from
  // model_.
  const QModelIndex index = proxy_->index(row, 0);
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void EditorList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  // Sent after the base class has handled the release; the row is -1 when nothing is selected.
  if (event->button() == Qt::LeftButton) Q_EMIT rowClicked(SelectedRow());
}

void EditorList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  // A double click on the empty area below the rows sends nothing, even if a row is still
  // selected.
  if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
    Q_EMIT rowDoubleClicked(SelectedRow());
}

void EditorList::keyPressEvent(QKeyEvent* event) {
  // Comparing the row before and after reports only keys that moved the selection: Up on the first
  // row leaves it at 0 and sends nothing.
  const int before = SelectedRow();
  QTreeView::keyPressEvent(event);
  const int after = SelectedRow();
  if (after != before) Q_EMIT rowChangedByKey(after);
}

}  // namespace qv::ui
