// The window's runs go on on a thread of their own: their questions come to the window's
// thread while they wait, and an exit during a run cancels it and follows its end.
#include <QAction>
#include <QThread>
#include <QToolBar>

#include "main_window_fixture.h"
#include "ui/controls/list_panel.h"

namespace qv {
namespace {

using test::MainWindowTest;
using ::testing::_;
using ::testing::Return;

TEST_F(MainWindowTest, ARunAsksOnTheWindowsThreadAndAnExitWaitsForItsEnd) {
  BackupJob job = Job("Zip");
  job.Compressed = true;
  WriteJobs({job});
  const QString archive = WriteFile(QStringLiteral("out/Zip/2024年05月10日09時.7z"), "7z");
  ui::FrmMain& w = Load();
  const ui::MainWindowProbe win = Probe();
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  bool asked = false;
  EXPECT_CALL(*prompter, ChoosePath(_, QStringList{archive}))
      .WillOnce([&](const QString&, const QStringList&) {
        asked = true;
        EXPECT_EQ(QThread::currentThread(), w.thread());
        EXPECT_TRUE(w.RunsUnderWay());
        EXPECT_TRUE(win.Runs().IsBackingUp);
        EXPECT_FALSE(win.Find<QToolBar>("picToolbar")->isEnabled());
        // The exit command while the run waits: the run is cancelled, the program ends after.
        win.Action("tbrButton", 11)->trigger();
        win.Action("tbrButton", 11)->trigger();  // once is enough
        EXPECT_TRUE(win.Runs().CancelBackup);
        EXPECT_EQ(quits, 0);
        return QString();
      });
  win.Action("mnuJobResNow")->trigger();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(w.RunsUnderWay());
  EXPECT_FALSE(win.Runs().IsBackingUp);
  EXPECT_EQ(quits, 1);
}

// A window that goes during a run cancels it and waits for its end: a run that had begun
// closes itself (its log, the job table), and the program's data is free again.
TEST_F(MainWindowTest, AWindowThatGoesDuringARunWaitsForItsEnd) {
  for (int i = 0; i < 200; ++i) WriteFile(QStringLiteral("src/f%1.txt").arg(i), "x");
  WriteJobs({Job("Real")});
  ui::FrmMain& w = Load();
  const ui::MainWindowProbe win = Probe();
  win.RunJobHook() = nullptr;       // the real run driver
  win.RunsStartedHook() = nullptr;  // nobody waits
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  win.JobList()->SelectRow(0);
  win.Action("mnuJobNow")->trigger();
  EXPECT_TRUE(w.RunsUnderWay());
  window.reset();
  EXPECT_EQ(data.JobTable[0].LastRun > 0, data.logs.Count() == 1);
  EXPECT_FALSE(runs.IsBackingUp);
  EXPECT_FALSE(runs.CancelBackup);
}

// Names handed over by a later start during a run are told apart from the names of the jobs
// as they stood when the run began, and run once it has ended.
TEST_F(MainWindowTest, NamesHandedOverDuringARunRunAfterIt) {
  BackupJob job = Job("Zip");
  job.Compressed = true;
  WriteJobs({job, Job("Other")});
  WriteFile(QStringLiteral("out/Zip/2024年05月10日09時.7z"), "7z");
  ui::FrmMain& w = Load();
  const ui::MainWindowProbe win = Probe();
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  QStringList unknown;
  EXPECT_CALL(*prompter, ChoosePath(_, _)).WillOnce([&](const QString&, const QStringList&) {
    unknown = w.AcceptHandedJobs({QStringLiteral("other"), QStringLiteral("Nobody")});
    EXPECT_EQ(data.JobTable[1].LastRun, 0);
    return QString();
  });
  win.Action("mnuJobResNow")->trigger();
  EXPECT_EQ(unknown, QStringList{QStringLiteral("Nobody")});
  QCoreApplication::processEvents();  // the handed names run from the event loop
  EXPECT_GT(data.JobTable[1].LastRun, 0);
  EXPECT_FALSE(w.RunsUnderWay());
}

}  // namespace
}  // namespace qv
