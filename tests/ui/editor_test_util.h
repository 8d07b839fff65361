#pragma once
// Driving the editor windows in tests: mouse clicks on list rows and waiting for windows.
#include <QTest>
#include <QWidget>

#include "ui/editor_list.h"

namespace qv::test {

inline void ClickRow(ui::EditorList* list, int row) {
  const QModelIndex index = list->model()->index(row, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

inline void DoubleClickRow(ui::EditorList* list, int row) {
  const QModelIndex index = list->model()->index(row, 0);
  const QPoint at = list->visualRect(index).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

inline void ShowWindow(QWidget* w) {
  w->show();
  (void)QTest::qWaitForWindowExposed(w);
}

}  // namespace qv::test
