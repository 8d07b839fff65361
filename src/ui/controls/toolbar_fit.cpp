#include "ui/controls/toolbar_fit.h"

#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace qv::ui {
namespace {

void ApplyStyle(QToolBar* bar, Qt::ToolButtonStyle style) {
  bar->setToolButtonStyle(style);
  // Buttons added as widgets (drop-downs) do not follow the toolbar's style by themselves.
  for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->objectName() != QLatin1String("qt_toolbar_ext_button")) b->setToolButtonStyle(style);
  if (QLayout* layout = bar->layout()) layout->invalidate();
}

}  // namespace

void FitToolbar(QToolBar* bar, int width) {
  if (bar == nullptr) return;
  const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonTextBesideIcon, Qt::ToolButtonTextUnderIcon,
                                        Qt::ToolButtonIconOnly};
  const Qt::ToolButtonStyle before = bar->toolButtonStyle();
  for (const Qt::ToolButtonStyle style : styles) {
    ApplyStyle(bar, style);
    if (bar->sizeHint().width() <= width || style == Qt::ToolButtonIconOnly) break;
  }
  if (bar->toolButtonStyle() != before) bar->updateGeometry();
}

}  // namespace qv::ui
