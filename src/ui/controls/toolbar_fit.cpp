#include "ui/controls/toolbar_fit.h"

#include <QLayout>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace qv::ui {
namespace {

void ApplyStyle(QToolBar* bar, Qt::ToolButtonStyle style) {
  bar->setToolButtonStyle(style);
  // Buttons added as widgets (drop-downs) do not follow the toolbar's style by themselves.
  for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->objectName() != QLatin1String("qt_toolbar_ext_button")) b->setToolButtonStyle(style);
  if (QLayout* layout = bar->layout()) layout->invalidate();
}

// The width the bar needs to show every item: the items' own widths, the spacing between
// them, the layout's margins and the bar's frame and item margins.
int NeededWidth(QToolBar* bar) {
  int width = 0, items = 0;
  for (QAction* a : bar->actions()) {
    const QWidget* w = bar->widgetForAction(a);
    if (w == nullptr || !a->isVisible()) continue;
    width += w->sizeHint().width();
    ++items;
  }
  if (QLayout* layout = bar->layout()) {
    const QMargins m = layout->contentsMargins();
    width += m.left() + m.right() + std::max(0, items - 1) * std::max(0, layout->spacing());
  }
  return width + 2 * bar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, bar) +
         bar->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, bar) * 2;
}

}  // namespace

void FitToolbar(QToolBar* bar, int width) {
  if (bar == nullptr) return;
  const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonTextBesideIcon, Qt::ToolButtonTextUnderIcon,
                                        Qt::ToolButtonIconOnly};
  const Qt::ToolButtonStyle before = bar->toolButtonStyle();
  for (const Qt::ToolButtonStyle style : styles) {
    ApplyStyle(bar, style);
    if (NeededWidth(bar) <= width || style == Qt::ToolButtonIconOnly) break;
  }
  if (bar->toolButtonStyle() != before) bar->updateGeometry();
}

}  // namespace qv::ui
