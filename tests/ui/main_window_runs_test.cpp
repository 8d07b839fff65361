// Runs started from the main window, its scheduler tick and clock, the restore of the
// selected job, and the log list's keys, menu and restriction.
#include <QAction>
#include <QBrush>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "engine/restore.h"
#include "main_window_fixture.h"
#include "platform/shell_open.h"
#include "run/job_table_load.h"
#include "support/file_size_limit.h"
#include "ui/controls/list_panel.h"
#include "ui/controls/row_colours.h"
#include "ui/window_prompter.h"
#include "util/locale_text.h"

namespace qv {
namespace {

using test::MainWindowTest;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::Return;

// Drives the main window through its actions, signals and timers and checks what a run leaves
// behind: the order of jobs, the date cells, the locked controls, the timers and the log. A test
// writes a job table, loads the window and wraps it in a probe that reaches its controls and
// hooks. With the fixture's run hook in place, a run by hand or by the scheduler notes the job's
// name in ran and calls onRun; setting RunJobHook to nullptr lets the real run copy files.
// LogListTest adds ten log rows with their files for the log list's keys and menu.
TEST_F(MainWindowTest, RunAllCheckedAsksFirstAndDoesNothingWithoutJobs) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  EXPECT_CALL(*prompter, AskYesNo(_, _)).Times(0);
  win.Action("tbrButton", 1)->trigger();
  ::testing::Mock::VerifyAndClearExpectations(prompter.get());

  // The window was loaded without jobs, so the new table has to be read into data and the list
  // refilled before the button has anything to run.
  WriteJobs({Job("A"), Job("B", false), Job("C")});
  LoadJobSettings(data.JobTable, data.jobFile);
  w.RefreshJobList();
  win.Action("tbrButton", 4)->trigger();  // log list in front
  EXPECT_CALL(*prompter,
              AskYesNo(QStringLiteral("您確定要執行備份清單上已勾選的排程嗎？"), ui::kNoIcon))
      .WillOnce(Return(false));
  win.Action("tbrButton", 1)->trigger();
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(win.JobList()->isVisible());  // the job list came to the front anyway
  // Button 4 toggles the log list, so it has to be released once the job list takes the front,
  // even when the run is declined.
  EXPECT_FALSE(win.Action("tbrButton", 4)->isChecked());
}

// B is unticked, so rows 0 and 2 run, in table order. The yes to the question is a default action,
// so it answers however often the window asks.
TEST_F(MainWindowTest, RunAllCheckedRunsTheTickedJobsInOrder) {
  WriteJobs({Job("A"), Job("B", false), Job("C")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  // Called from inside a run, so these checks see the window halfway through: the list, the
  // toolbar and both timers are off so that no second run can start, while the cancel button
  // works.
  onRun = [&](BackupJob&) {
    EXPECT_TRUE(win.Runs().IsBackingUp);
    EXPECT_FALSE(win.JobList()->isEnabled());
    EXPECT_FALSE(win.Find<QToolBar>("picToolbar")->isEnabled());
    EXPECT_FALSE(win.Find<QTimer>("TimerWake")->isActive());
    EXPECT_FALSE(win.SchedulerTimer()->isActive());
    EXPECT_TRUE(win.Find<QPushButton>("cmdCancel")->isEnabled());
  };
  win.Action("tbrButton", 1)->trigger();
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("A"), QStringLiteral("C")));
  // Row 2 is C, the last job to run: column 3 takes the time of the run and column 4 the next due
  // time.
  EXPECT_EQ(win.JobCell(2, 3), GeneralDateText(NowValue()));
  EXPECT_EQ(win.JobCell(2, 4), GeneralDateText(At(23, 0)));
  EXPECT_FALSE(win.Runs().IsBackingUp);
  EXPECT_TRUE(win.JobList()->isEnabled() && win.Find<QToolBar>("picToolbar")->isEnabled());
  EXPECT_TRUE(win.Find<QTimer>("TimerWake")->isActive());
  EXPECT_TRUE(win.SchedulerTimer()->isActive());
  EXPECT_FALSE(win.Find("PicLogs")->isVisibleTo(&w));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Log/RADove.log"))));
}

// The click arrives while A is running, so A is already in ran; the flag it sets stops the loop
// before C is reached.
TEST_F(MainWindowTest, CancelDuringTheFirstCheckedJobSkipsTheRest) {
  WriteJobs({Job("A"), Job("B", false), Job("C")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  onRun = [&](BackupJob&) { win.Find<QPushButton>("cmdCancel")->click(); };
  win.Action("tbrButton", 1)->trigger();
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("A")));
  // The flag is cleared when the runs end; left set, it would carry the cancellation over to a
  // later run.
  EXPECT_FALSE(win.Runs().CancelBackup);
  // Outside a run the button does nothing.
  win.Find<QPushButton>("cmdCancel")->click();
  EXPECT_FALSE(win.Runs().CancelBackup);
}

// The signal carries the row, and the question names the job in it. The answers are used in order:
// the first double click is declined and leaves ran empty, the second runs B.
TEST_F(MainWindowTest, DoubleClickAsksAboutTheSelectedJobAndRunsIt) {
  WriteJobs({Job("A"), Job("B")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.JobList()->SelectRow(1);
  EXPECT_CALL(*prompter, AskYesNo(QStringLiteral("您確定要執行「B」備份排程嗎？"), ui::kNoIcon))
      .WillOnce(Return(false))
      .WillOnce(Return(true));
  Q_EMIT win.JobList()->rowDoubleClicked(1);
  EXPECT_TRUE(ran.empty());
  Q_EMIT win.JobList()->rowDoubleClicked(1);
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("B")));
  EXPECT_EQ(win.JobCell(1, 4), GeneralDateText(At(23, 0)));
  EXPECT_TRUE(win.SchedulerTimer()->isActive());

  // A second request during a run only cancels it.
  win.Runs().IsBackingUp = true;
  // With the flag set by hand the window believes a run is under way, so the request sets
  // CancelBackup and returns. A third question would break the expectation of two above.
  w.RunSelectedJob();
  EXPECT_TRUE(win.Runs().CancelBackup);
  EXPECT_EQ(ran.size(), 1u);
}

// The command line names no job in the table. The run itself goes ahead, but the scheduler timer,
// which a run in a normal start turns back on, stays stopped.
TEST_F(MainWindowTest, ARunStartedFromTheCommandLineDoesNotRestartTheScheduler) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load(QStringLiteral("\"nothing\""));
  ui::MainWindowProbe win(w);
  w.RunSelectedJob();
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_FALSE(win.SchedulerTimer()->isActive());
}

// The clock stands at 10:00, so Due is due at that very minute, Far is five hours off and Off is
// past its time but unticked.
TEST_F(MainWindowTest, TheTickRunsDueJobsAndReArms) {
  WriteJobs(
      {Job("Due", true, At(10, 0)), Job("Far", true, At(15, 0)), Job("Off", false, At(9, 0))});
  data.jobFile.StartedFromCommandLine = true;  // load without the overdue prompt
  LoadJobSettings(data.JobTable, data.jobFile);
  data.jobFile.StartedFromCommandLine = false;
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  ASSERT_EQ(data.JobTable[0].NextRun, At(10, 0));
  // One beep for three ticks: the second tick finds nothing due and the third is ignored because
  // of the running flag.
  EXPECT_CALL(*prompter, Beep(kBeepInformation)).Times(1);  // visible window after runs

  win.SchedulerTick();
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("Due")));
  EXPECT_EQ(win.JobCell(0, 4), GeneralDateText(At(23, 0)));
  // The unticked job is not run, yet its time of 09:00 does not stay in the past: it ends up later
  // than the clock, and the cell shows the same value.
  EXPECT_EQ(win.JobCell(2, 4), GeneralDateText(data.JobTable[2].NextRun));
  EXPECT_GT(data.JobTable[2].NextRun, NowValue());
  EXPECT_TRUE(win.SchedulerTimer()->isActive());
  EXPECT_EQ(win.SchedulerTimer()->interval(), 30000);
  EXPECT_TRUE(win.Find<QTimer>("TimerWake")->isActive() && win.JobList()->isEnabled());

  // Far is due at 15:00, now 50 seconds away, so the tick shortens the interval from 30000 to 2000
  // ms to start the job close to its time.
  clock->Set(QDateTime(QDate(2024, 5, 10), QTime(14, 59, 10)));
  win.SchedulerTick();
  EXPECT_EQ(win.SchedulerTimer()->interval(), 2000);

  win.Runs().IsBackingUp = true;  // a tick inside a run does nothing
  // Far is due at this moment, so the count staying at 1 shows that the running flag held it back.
  clock->Set(QDateTime(QDate(2024, 5, 10), QTime(15, 0, 0)));
  win.SchedulerTick();
  EXPECT_EQ(ran.size(), 1u);
}

// The quotes keep a name with a space together as one job. This run copies real files, so the
// folder under out shows which job was chosen, and the tick then ends the program.
TEST_F(MainWindowTest, TheFirstTickRunsTheCommandLineAndExits) {
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  WriteJobs({Job("One"), Job("Two words")});
  ui::FrmMain& w = Load(QStringLiteral("\"Two words\""));
  ui::MainWindowProbe win(w);
  win.SchedulerTick();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/Two words/a.txt"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out/One/a.txt"))));
  EXPECT_GT(data.JobTable[1].LastRun, 0);
}

// Single digits are padded to two: month 3, minute 4 and second 9 appear as 03, 04 and 09. The
// timer keeps its one-second interval and stays active after the tick.
TEST_F(MainWindowTest, TheClockWritesTheTimeEverySecond) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  clock->Set(QDateTime(QDate(2007, 11, 3), QTime(21, 4, 9)));
  win.ClockTick();
  EXPECT_EQ(win.StatusText(1), QStringLiteral("2007 年 11 月 03 日 21 時 04 分 09 秒"));
  EXPECT_EQ(win.Find<QTimer>("TimerWake")->interval(), 1000);
  EXPECT_TRUE(win.Find<QTimer>("TimerWake")->isActive());
}

// Two source files are backed up, one is deleted and the restore has to bring it back from the
// copy. Both runs pass through the real driver and add a log row each.
TEST_F(MainWindowTest, ARealRunShowsProgressAndRestoreBringsTheFilesBack) {
  WriteFile(QStringLiteral("src/a.txt"), QByteArray(200000, 'a'));
  WriteFile(QStringLiteral("src/sub/b.txt"), "bravo");
  WriteJobs({Job("Real")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.RunJobHook() = nullptr;  // the real run driver
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  win.JobList()->SelectRow(0);
  win.Action("mnuJobNow")->trigger();
  EXPECT_EQ(ReadFile(QStringLiteral("out/Real/a.txt")).size(), 200000);
  const QProgressBar* bar = win.Find<QProgressBar>("ptbFile");
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(data.logs.Count(), 1);
  // The run's result stays in the status bar, with no box to close.
  EXPECT_THAT(win.StatusText(2).toStdString(),
              ::testing::StartsWith("備份完成：Real　已複製 2 個檔案，未變更 0 個，失敗 0 個"));

  QFile::remove(Path(QStringLiteral("src/sub/b.txt")));
  // Set after the backup, this expectation takes precedence over the default yes and pins the
  // wording to the restore question.
  EXPECT_CALL(*prompter, AskYesNo(QStringLiteral("您確定要執行「Real」還原排程嗎？"), ui::kNoIcon))
      .WillOnce(Return(true));
  win.Action("mnuJobResNow")->trigger();
  EXPECT_EQ(ReadFile(QStringLiteral("src/sub/b.txt")), "bravo");
  EXPECT_FALSE(win.Runs().IsBackingUp);
  EXPECT_TRUE(win.SchedulerTimer()->isActive() && win.Find<QToolBar>("picToolbar")->isEnabled());
  EXPECT_EQ(data.logs.Count(), 2);
}

// A run started by hand whose log could not be written says so when it ends.
TEST_F(MainWindowTest, ARunByHandWhoseLogCouldNotBeWrittenSaysSo) {
  // The sources are one byte each, so their copies fit under the size limit set below, while the
  // log of a hundred files outgrows it.
  for (int i = 0; i < 100; ++i) WriteFile(QStringLiteral("src/file-%1.txt").arg(i), "x");
  WriteJobs({Job("Real")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.RunJobHook() = nullptr;  // the real run driver
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  EXPECT_CALL(*prompter, ShowMessage(test::QContains(QStringLiteral("無法寫入執行日誌")),
                                     MsgIcon::Exclamation));
  win.JobList()->SelectRow(0);
  {
    // The limit is lifted at the end of this block, so the checks and later writes are not bound
    // by it.
    test::FileSizeLimit limit(8192);
    win.Action("mnuJobNow")->trigger();
  }
  // The last of the files, 0 to 99, is there: a log that cannot be written does not stop the
  // copying.
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/Real/file-99.txt"))));
  EXPECT_TRUE(data.runLog.Failed());
  EXPECT_FALSE(win.Runs().IsBackingUp);
}

// Runs by hand that fail, alone or among others, say so in the status bar (a missing source
// stops the run: it is interrupted); the log list marks the rows of failed runs.
TEST_F(MainWindowTest, RunsByHandThatFailAreToldAndMarked) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  BackupJob missing = Job("Missing");
  missing.Source.Path = Path(QStringLiteral("gone/"));
  WriteJobs({Job("Real"), missing});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.RunJobHook() = nullptr;  // the real run driver
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  EXPECT_CALL(*prompter, ShowMessage(_, _)).Times(0);
  win.JobList()->SelectRow(1);
  w.RunSelectedJob();
  EXPECT_THAT(win.StatusText(2).toStdString(),
              ::testing::StartsWith("備份中斷：Missing　已複製 0 個檔案，未變更 0 個，失敗 1 個"));

  // The message sums both jobs: Real copies 1 file with 0 failures, Missing copies 0 with 1
  // failure, which gives 1 copied and 1 failed.
  w.RunAllChecked();  // the run of the missing source stops the rest
  EXPECT_THAT(win.StatusText(2).toStdString(),
              ::testing::StartsWith("備份中斷：2 個排程　已複製 1 個檔案，未變更 0 個，失敗 1 個"));

  // The rows of the runs above would shift the row numbers the checks below depend on.
  data.logs.Clear();
  // Status, failure count and expected tip. Row 1 finished but counts 3 failures, so it is marked
  // as failed; row 2 was interrupted with 0 failures and is marked too; row 3 has no number as its
  // count and passes as a good run.
  const struct {
    const char* status;
    const char* failed;
    const char* tip;
  } rows[] = {{"備份完成", "0", ""},
              {"備份完成", "3", "備份失敗：Job1，3 個檔案失敗"},
              {"備份中斷", "0", "備份中斷：Job2"},
              {"備份完成", "---", ""}};
  for (int i = 0; i < 4; ++i) {
    LogRow row;
    row.fields[0] = QStringLiteral("Job%1").arg(i);
    row.fields[1] = QString::fromUtf8(rows[i].status);
    row.fields[4] = QString::fromUtf8(rows[i].failed);
    AddLogRowTexts(data.logs, row);
  }
  win.Action("tbrButton", 4)->trigger();
  const QAbstractItemModel& model = *win.Find<ui::ListPanel>("piclstLog")->CurrentView()->model();
  ASSERT_EQ(model.rowCount(), 4);
  // Icons are compared by cache key, which is equal when they share the same contents, so no
  // pixels have to be compared.
  const auto icon = [&](int r) {
    return model.index(r, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
  };
  const auto colour = [&](int r, int c) {
    return model.index(r, c).data(Qt::ForegroundRole).value<QBrush>().color();
  };
  EXPECT_EQ(icon(3), icon(0));
  EXPECT_NE(icon(1), icon(0));
  EXPECT_NE(icon(2), icon(0));
  EXPECT_NE(icon(2), icon(1));
  // The mark covers the whole row: seven columns leave the row's normal text colour, and
  // interrupted and failed rows differ from each other.
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(colour(0, c), ui::RowText(0));
    EXPECT_NE(colour(1, c), ui::RowText(1));
    EXPECT_NE(colour(2, c), ui::RowText(2));
    EXPECT_NE(colour(2, c), colour(1, c));
  }
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(model.index(r, 3).data(Qt::ToolTipRole).toString(), QString::fromUtf8(rows[r].tip));
}

TEST_F(MainWindowTest, RestoringACompressedJobOffersItsArchives) {
  BackupJob job = Job("Zip");
  job.Compressed = true;
  WriteJobs({job});
  const QString archive = WriteFile(QStringLiteral("out/Zip/2024年05月10日09時.7z"), "7z");
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  // The list offered must hold exactly the one archive in the job's folder. The empty answer means
  // nothing was chosen, so the restore ends with the message below and the running flag is
  // cleared.
  EXPECT_CALL(*prompter, ChoosePath(_, QStringList{archive})).WillOnce(Return(QString()));
  EXPECT_CALL(*prompter,
              ShowMessage(test::QContains(QStringLiteral("在執行解壓縮還原任務時發生錯誤！！")),
                          MsgIcon::Information));
  win.Action("mnuJobResNow")->trigger();
  EXPECT_FALSE(win.Runs().IsBackingUp);
}

// Starts with the log list in front and ten rows, Job0 to Job9, whose field 7 points to an
// existing file, so that deleting rows can be checked on disk too.
class LogListTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Load();
    for (int i = 0; i < 10; ++i) {
      LogRow row;
      row.fields[0] = QStringLiteral("Job%1").arg(i);
      row.fields[7] = WriteFile(QStringLiteral("Log/run%1.txt").arg(i), "log");
      AddLogRowTexts(data.logs, row);
    }
    Probe().Action("tbrButton", 4)->trigger();
  }
  // Reads the names from the data and not from the list, which shows which rows were removed and
  // that the rest kept their order.
  QStringList Names() const {
    QStringList names;
    for (const LogRow& row : data.logs.Rows()) names << row.fields[0];
    return names;
  }
  // Returns whether the window handled the key; false means it is left to the list.
  bool Key(int key) { return Probe().LogKey(key); }
};

TEST_F(LogListTest, KeysSelectDeleteAndOpen) {
  ui::ListPanel& list = *Probe().Find<ui::ListPanel>("piclstLog");
  ASSERT_EQ(list.RowCount(), 10);
  Key(Qt::Key_A);
  EXPECT_EQ(list.SelectedRows().size(), 10u);
  Key(Qt::Key_N);
  EXPECT_TRUE(list.SelectedRows().empty());

  // Three rows with gaps between them: deleting one moves the rows after it up, so stale row
  // numbers would remove the wrong jobs.
  for (int row : {1, 4, 7}) list.SetRowSelected(row, true);
  QTest::keyClick(list.DetailsView(), Qt::Key_Delete);
  EXPECT_EQ(Names(), (QStringList{"Job0", "Job2", "Job3", "Job5", "Job6", "Job8", "Job9"}));
  EXPECT_EQ(list.RowCount(), 7);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" [ 備份紀錄總計：7 筆 ]")));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Log/run4.txt"))));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Log/run5.txt"))));
  // The stored log is rewritten at once with one CRLF-ended line for each of the seven rows left.
  EXPECT_EQ(ReadFile(QStringLiteral("Log/RADove.log")).count("\r\n"), 7);

  QString opened;
  Probe().OpenLogHook() = [&](ui::FrmMain*, const QString& target) { opened = target; };
  // After the deletion row 2 holds Job3, so run3.txt is the file to open, not run2.txt.
  list.SelectRow(2);
  Key(Qt::Key_Return);
  EXPECT_EQ(opened, Path(QStringLiteral("Log/run3.txt")));
  // The hook refers to the local variable above and must not outlive it.
  Probe().OpenLogHook() = {};
  EXPECT_FALSE(Key(Qt::Key_Down));  // other keys go to the list
}

// The menu items are addressed by position: 0 picks a view, 5 toggles the grid lines and 8 clears
// the log.
TEST_F(LogListTest, MenuChoosesTheLimitAndClearsEverything) {
  Probe().Action("mnu_LogDisplay_1", 0)->trigger();
  EXPECT_EQ(Probe().Find<ui::ListPanel>("piclstLog")->View(), ui::kLargeIcons);
  Probe().Action("mnu_LogDisplay_1", 5)->trigger();
  EXPECT_TRUE(Probe().Find<ui::ListPanel>("piclstLog")->GridLines());

  Probe().Action("mnuLogRestrictions", 0)->trigger();
  EXPECT_EQ(data.logs.RestrictionIndex(), 0);
  EXPECT_EQ(Stored(QStringLiteral("LogRestrictions")), QStringLiteral("0"));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Probe().Action("mnuLogRestrictions", i)->isChecked(), i == 0);
  EXPECT_EQ(data.logs.Count(), 10);  // takes effect after the next run only

  // No row refers to this file, so its removal shows that clearing empties the folder of text
  // files and does not just follow the rows.
  WriteFile(QStringLiteral("Log/stray.txt"), "x");
  Probe().Action("mnu_LogDisplay_1", 8)->trigger();
  EXPECT_EQ(Probe().Find<ui::ListPanel>("piclstLog")->RowCount(), 0);
  EXPECT_TRUE(QDir(Path(QStringLiteral("Log"))).entryList({QStringLiteral("*.txt")}).isEmpty());
  EXPECT_EQ(window->windowTitle(), kMessageTitle + QStringLiteral(" [ 備份紀錄總計：0 筆 ]"));
}

}  // namespace
}  // namespace qv
