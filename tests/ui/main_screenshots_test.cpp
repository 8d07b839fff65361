// Pictures of the main window's small windows and menus for looking at them; runs only when
// QV_SCREENSHOT_DIR names a folder.
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "main_window_fixture.h"
#include "ui/controls/list_panel.h"
#include "ui/frm_past_due.h"
#include "ui/frm_shortcut.h"
#include "ui/frm_zip_list.h"

namespace qv {
namespace {

class MainScreenshots : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    dir_ = QString::fromLocal8Bit(qgetenv("QV_SCREENSHOT_DIR"));
    if (dir_.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR is not set";
    QDir().mkpath(dir_);
  }
  void Shoot(QWidget* w, const QString& name) {
    w->show();
    w->adjustSize();
    (void)QTest::qWaitForWindowExposed(w);
    QTest::qWait(50);
    EXPECT_TRUE(w->grab().save(dir_ + QStringLiteral("/main_") + name + QStringLiteral(".png")));
  }
  QString dir_;
};

TEST_F(MainScreenshots, SmallWindowsAndMenus) {
  WriteJobs({Job(QStringLiteral("文件備份")), Job(QStringLiteral("相片 同步"), false)});
  ui::FrmMain& w = Load();

  ui::FrmPastDue prompt;
  prompt.ActionText = QStringLiteral("立刻備份");
  prompt.SetMessage(QStringLiteral("Quorvane發現到【文件備份】在【2024/05/10 上午 01:00:00】"
                                   "時間內並未做備份，您要："));
  prompt.show();
  for (int i = 0; i < 3; ++i) prompt.timDelay_Timer();
  prompt.timDelay->stop();
  Shoot(&prompt, QStringLiteral("past_due"));
  prompt.btnNow->click();

  ui::FrmZipList picker;
  picker.AddDisc(QStringLiteral("/media/backup/mail/2024年05月09日09時.7z"));
  picker.AddDisc(QStringLiteral("/media/backup/mail/2024年05月10日09時.7z"));
  Shoot(&picker, QStringLiteral("zip_list"));
  picker.reject();

  ui::FrmShortcut shortcut;
  shortcut.lstJobs->item(0)->setCheckState(Qt::Checked);
  Shoot(&shortcut, QStringLiteral("shortcut"));
  shortcut.reject();

  w.PiclstJob->SelectRow(0);
  w.PrepareJobMenu();
  Shoot(w.mnuJob, QStringLiteral("job_menu"));
  w.mnuJob->hide();
  Shoot(w.MnuSet, QStringLiteral("program_menu"));
  w.MnuSet->hide();
  Shoot(w.mnuLogDisplay, QStringLiteral("log_menu"));
  w.mnuLogDisplay->hide();
  w.mnu_Display_1[0]->trigger();
  Shoot(&w, QStringLiteral("large_icons"));
}

}  // namespace
}  // namespace qv
