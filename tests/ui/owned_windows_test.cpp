// The preview, verify and log windows open over the main window and close with 關閉 or Esc.
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "logs/run_log.h"
#include "main_window_fixture.h"
#include "ui/controls/list_panel.h"
#include "ui/job_check_window.h"
#include "ui/log_viewer.h"

namespace qv {
namespace {

// Opens the preview, verify and log windows over a shown main window and closes each in two ways,
// by its close button and by Esc. The fixture places the main window and checks the new window's
// parent and position. The tests then wait for the window object to be destroyed, not just hidden,
// before they open the next one.
class OwnedWindowsTest : public test::MainWindowTest {
 protected:
  // Shows the main window at a place away from the screen's corner.
  ui::FrmMain& Shown() {
    ui::FrmMain& w = Load();
    w.setGeometry(300, 200, 900, 600);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w;
  }
  // The window is the main window's own and is centred over it.
  static void ExpectOver(const ui::FrmMain& w, QWidget* window) {
    EXPECT_EQ(window->parentWidget(), &w);
    EXPECT_TRUE(window->isWindow());
    const QPoint offset = window->frameGeometry().center() - w.frameGeometry().center();
    // The limit is on the sum of both distances: centres 25 pixels apart across and 15 down just
    // pass, 30 and 20 fail.
    EXPECT_LE(offset.manhattanLength(), 40) << "window at " << window->x() << "," << window->y();
  }
  // Null when the window has no button box or the box has no Close button, so callers assert on it
  // before they click.
  static QPushButton* CloseButton(QWidget* window) {
    auto* buttons = window->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Close) : nullptr;
  }
};

TEST_F(OwnedWindowsTest, PreviewAndVerifyOpenOverTheMainWindowAndCloseWithTheButtonOrEsc) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  WriteJobs({Job("A")});
  ui::FrmMain& w = Shown();
  ui::MainWindowProbe win(w);
  win.JobList()->SelectRow(0);
  win.PrepareJobMenu();
  for (QAction* action : {win.Action("mnuJobPreview"), win.Action("mnuJobVerify")}) {
    // Two actions with two ways to close make four openings.
    for (const bool byEsc : {false, true}) {
      SCOPED_TRACE(action->text().toStdString() + (byEsc ? " Esc" : " 關閉"));
      action->trigger();
      // QPointer turns null by itself when the window is deleted, which the wait at the end of the
      // loop relies on.
      QPointer<QWidget> check = win.LastJobCheck();
      ASSERT_TRUE(check);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(check));
      ExpectOver(w, check);
      QPushButton* close = CloseButton(check);
      ASSERT_NE(close, nullptr);
      EXPECT_EQ(close->text(), QStringLiteral("關閉"));
      if (byEsc) {
        QTest::keyClick(check, Qt::Key_Escape);
      } else {
        close->click();
      }
      QTRY_VERIFY(check.isNull());  // closed and gone, its check stopped
    }
  }
}

TEST_F(OwnedWindowsTest, TheLogViewerOpensOverTheMainWindowAndClosesWithTheButtonOrEsc) {
  // The bytes FF FE are the UTF-16 little-endian byte order mark, put ahead of the encoded text.
  const QString log = WriteFile(QStringLiteral("Log/run.txt"),
                                "\xFF\xFE" + RunLog::Encode(QStringLiteral("備份完成")));
  ui::FrmMain& w = Shown();
  for (const bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "關閉");
    ui::ShowLogViewer(&w, log);
    QPointer<ui::LogViewer> viewer = w.findChild<ui::LogViewer*>();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    ExpectOver(w, viewer);
    QPushButton* close = CloseButton(viewer);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("關閉"));
    if (byEsc) {
      QTest::keyClick(viewer, Qt::Key_Escape);
    } else {
      close->click();
    }
    // Destruction may need the event loop, so this keeps processing events until the pointer is
    // null or the wait times out.
    QTRY_VERIFY(viewer.isNull());
  }
}

}  // namespace
}  // namespace qv
