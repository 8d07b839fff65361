/*
 * Shows one model either as a table or as an icon list, two stacked views of which one is visible.
 * Both read the rows through a colouring proxy and use the table's selection model, so a selection
 * made in one view is there after switching to the other. SetModel() builds the proxy; until then
 * the row and selection calls do nothing or report no rows. Key presses, tips, double clicks and
 * context menus of both views pass through the panel, which hands them on as callbacks or signals.
 */
#include "ui/controls/list_panel.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QStackedWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include "ui/controls/row_colours.h"

namespace qv::ui {

ListPanel::ListPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  table_ = new QTableView(stack_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setCornerButtonEnabled(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
  table_->horizontalHeader()->setSectionsMovable(true);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->setIconSize(QSize(16, 16));
  table_->setContextMenuPolicy(Qt::CustomContextMenu);

  icons_ = new QListView(stack_);
  icons_->setSelectionMode(QAbstractItemView::SingleSelection);
  icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setMovement(QListView::Static);
  icons_->setWrapping(true);
  icons_->setUniformItemSizes(true);
  icons_->setContextMenuPolicy(Qt::CustomContextMenu);

  stack_->addWidget(table_);
  stack_->addWidget(icons_);
  // Matches the initial kDetails in view_, so CurrentView() agrees with the page shown before the
  // first SetView() call.
  stack_->setCurrentWidget(table_);

  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(table_), static_cast<QAbstractItemView*>(icons_)}) {
    // Key presses arrive at the view itself but tip events at its viewport, so both need the
    // filter.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      if (index.isValid()) Q_EMIT rowDoubleClicked(index.row());
    });
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& p) {
      // A scroll area reports this position in viewport coordinates, so the viewport does the
      // mapping; mapping from the table itself would be off by its header's height.
      Q_EMIT contextMenuRequested(view->viewport()->mapToGlobal(p));
    });
  }
}

void ListPanel::SetModel(QAbstractItemModel* model) {
  source_ = model;
  proxy_ = new RowColourProxy(this);
  proxy_->setSourceModel(model);
  table_->setModel(proxy_);
  icons_->setModel(proxy_);
  // One selection for both views.
  QItemSelectionModel* old = icons_->selectionModel();
  // Must follow both setModel() calls, since each gives its view a fresh selection model. The icon
  // list's own one is kept in old because the view does not delete it when it is replaced.
  icons_->setSelectionModel(table_->selectionModel());
  delete old;
}

void ListPanel::SetMultiSelect(bool multi) {
  const auto mode =
      multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  table_->setSelectionMode(mode);
  icons_->setSelectionMode(mode);
}

void ListPanel::SetView(int mode) {
  switch (mode) {
    case kLargeIcons:
      icons_->setViewMode(QListView::IconMode);
      icons_->setIconSize(QSize(32, 32));
      icons_->setFlow(QListView::LeftToRight);
      icons_->setGridSize(QSize(120, 72));
      icons_->setWordWrap(true);
      break;
    case kSmallIcons:
      icons_->setViewMode(QListView::ListMode);
      icons_->setIconSize(QSize(16, 16));
      icons_->setFlow(QListView::LeftToRight);
      icons_->setGridSize(QSize(200, icons_->fontMetrics().height() + 8));
      icons_->setWordWrap(false);
      break;
    case kListView:
      icons_->setViewMode(QListView::ListMode);
      icons_->setIconSize(QSize(16, 16));
      icons_->setFlow(QListView::TopToBottom);
      icons_->setGridSize(QSize(200, icons_->fontMetrics().height() + 8));
      icons_->setWordWrap(false);
      break;
    // The table needs no setup here, but view_ and the visible page still have to change below.
    case kDetails:
      break;
    default:
      return;
  }
  if (mode != kDetails) {
    icons_->setWrapping(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
  }
  view_ = mode;
  stack_->setCurrentWidget(mode == kDetails ? static_cast<QWidget*>(table_) : icons_);
}

void ListPanel::SetGridLines(bool on) { table_->setShowGrid(on); }
bool ListPanel::GridLines() const { return table_->showGrid(); }

void ListPanel::SetColumnWidth(int column, int width) {
  // ColumnWidth() reports a hidden column as 0, so a width survives a round trip:
  // SetColumnWidth(2, 0) hides column 2 and ColumnWidth(2) then returns 0. A negative width hides
  // the column as well.
  if (width <= 0) {
    table_->setColumnHidden(column, true);
    return;
  }
  table_->setColumnHidden(column, false);
  table_->setColumnWidth(column, width);
}

int ListPanel::ColumnWidth(int column) const {
  return table_->isColumnHidden(column) ? 0 : table_->columnWidth(column);
}

void ListPanel::SetColumnAlignment(int column, Qt::Alignment alignment) {
  // Before SetModel() there is no proxy to hold the alignment, so the call has no effect.
  if (proxy_) proxy_->SetColumnAlignment(column, alignment);
}

int ListPanel::RowCount() const { return source_ ? source_->rowCount() : 0; }

int ListPanel::SelectedRow() const {
  const std::vector<int> rows = SelectedRows();
  return rows.empty() ? -1 : rows.front();
}

std::vector<int> ListPanel::SelectedRows() const {
  std::vector<int> rows;
  if (!table_->selectionModel()) return rows;
  // Going through the rows by number gives ascending order, whatever order they were selected in.
  for (int r = 0; r < RowCount(); ++r)
    if (IsSelected(r)) rows.push_back(r);
  return rows;
}

bool ListPanel::IsSelected(int row) const {
  if (!proxy_ || row < 0 || row >= RowCount()) return false;
  // A click in the icon list can select just the cell in column 0, which isRowSelected() does not
  // count as a full row on a model with several columns; the second test catches it.
  return table_->selectionModel()->isRowSelected(row, QModelIndex()) ||
         table_->selectionModel()->isSelected(proxy_->index(row, 0));
}

void ListPanel::SelectRow(int row) {
  if (!proxy_ || row < 0 || row >= RowCount()) return;
  const QModelIndex index = proxy_->index(row, 0);
  table_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  CurrentView()->scrollTo(index);
}

void ListPanel::SetRowSelected(int row, bool selected) {
  if (!proxy_ || row < 0 || row >= RowCount()) return;
  // The selection model does not know the views' selection mode, so this adds to what is selected
  // even in single selection, and the current row stays where it was.
  table_->selectionModel()->select(
      proxy_->index(row, 0),
      (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
          QItemSelectionModel::Rows);
}

void ListPanel::SetAllSelected(bool selected) {
  if (!proxy_ || RowCount() == 0) return;
  if (!selected) {
    table_->selectionModel()->clearSelection();
    return;
  }
  // The range runs from the first to the last cell: 5 rows and 3 columns give (0, 0) to (4, 2). An
  // empty list has no such corners and has returned above.
  const QItemSelection all(proxy_->index(0, 0),
                           proxy_->index(RowCount() - 1, proxy_->columnCount() - 1));
  table_->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QAbstractItemView* ListPanel::CurrentView() const {
  return view_ == kDetails ? static_cast<QAbstractItemView*>(table_) : icons_;
}

bool ListPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && keys_ && (watched == table_ || watched == icons_)) {
    if (keys_(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  if (event->type() == QEvent::ToolTip && tip_ &&
      (watched == table_->viewport() || watched == icons_->viewport())) {
    auto* help = static_cast<QHelpEvent*>(event);
    QAbstractItemView* view =
        watched == table_->viewport() ? static_cast<QAbstractItemView*>(table_) : icons_;
    const QModelIndex index = view->indexAt(help->pos());
    QString text = index.isValid() ? tip_(index.row()) : QString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, view->viewport());
    // Consumed even without a text, so the view does not show a tip of its own from the model.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv::ui
