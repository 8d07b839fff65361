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

TEST_F(MainWindowTest, RunAllCheckedAsksFirstAndDoesNothingWithoutJobs) {
  ui::FrmMain& w = Load();
  EXPECT_CALL(*prompter, AskYesNo(_, _)).Times(0);
  w.tbrButton[1]->trigger();
  ::testing::Mock::VerifyAndClearExpectations(prompter.get());

  WriteJobs({Job("A"), Job("B", false), Job("C")});
  LoadJobSettings(data.JobTable, data.jobFile);
  w.RefreshJobList();
  w.tbrButton[4]->trigger();  // log list in front
  EXPECT_CALL(*prompter,
              AskYesNo(QStringLiteral("您確定要執行備份清單上已勾選的排程嗎？"), ui::kNoIcon))
      .WillOnce(Return(false));
  w.tbrButton[1]->trigger();
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(w.PiclstJob->isVisible());  // the job list came to the front anyway
  EXPECT_FALSE(w.tbrButton[4]->isChecked());
}

TEST_F(MainWindowTest, RunAllCheckedRunsTheTickedJobsInOrder) {
  WriteJobs({Job("A"), Job("B", false), Job("C")});
  ui::FrmMain& w = Load();
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  onRun = [&](BackupJob&) {
    EXPECT_TRUE(w.Runs().IsBackingUp);
    EXPECT_FALSE(w.PiclstJob->isEnabled());
    EXPECT_FALSE(w.picToolbar->isEnabled());
    EXPECT_FALSE(w.TimerWake->isActive());
    EXPECT_FALSE(w.TimerMin->isActive());
    EXPECT_TRUE(w.cmdCancel->isEnabled());
  };
  w.tbrButton[1]->trigger();
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("A"), QStringLiteral("C")));
  EXPECT_EQ(w.JobCell(2, 3), GeneralDateText(NowValue()));
  EXPECT_EQ(w.JobCell(2, 4), GeneralDateText(At(23, 0)));
  EXPECT_FALSE(w.Runs().IsBackingUp);
  EXPECT_TRUE(w.PiclstJob->isEnabled() && w.picToolbar->isEnabled());
  EXPECT_TRUE(w.TimerWake->isActive());
  EXPECT_TRUE(w.TimerMin->isActive());
  EXPECT_FALSE(w.PicLogs->isVisibleTo(&w));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Log/RADove.log"))));
}

TEST_F(MainWindowTest, CancelDuringTheFirstCheckedJobSkipsTheRest) {
  WriteJobs({Job("A"), Job("B", false), Job("C")});
  ui::FrmMain& w = Load();
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  onRun = [&](BackupJob&) { w.cmdCancel->click(); };
  w.tbrButton[1]->trigger();
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("A")));
  EXPECT_FALSE(w.Runs().CancelBackup);
  // Outside a run the button does nothing.
  w.cmdCancel_Click();
  EXPECT_FALSE(w.Runs().CancelBackup);
}

TEST_F(MainWindowTest, DoubleClickAsksAboutTheSelectedJobAndRunsIt) {
  WriteJobs({Job("A"), Job("B")});
  ui::FrmMain& w = Load();
  w.PiclstJob->SelectRow(1);
  EXPECT_CALL(*prompter, AskYesNo(QStringLiteral("您確定要執行「B」備份排程嗎？"), ui::kNoIcon))
      .WillOnce(Return(false))
      .WillOnce(Return(true));
  w.lstJob_DbClick();
  EXPECT_TRUE(ran.empty());
  w.lstJob_DbClick();
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("B")));
  EXPECT_EQ(w.JobCell(1, 4), GeneralDateText(At(23, 0)));
  EXPECT_TRUE(w.TimerMin->isActive());

  // A second request during a run only cancels it.
  w.Runs().IsBackingUp = true;
  w.RunSelectedJob();
  EXPECT_TRUE(w.Runs().CancelBackup);
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(MainWindowTest, ARunStartedFromTheCommandLineDoesNotRestartTheScheduler) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load(QStringLiteral("\"nothing\""));
  w.RunSelectedJob();
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_FALSE(w.TimerMin->isActive());
}

TEST_F(MainWindowTest, TheTickRunsDueJobsAndReArms) {
  WriteJobs(
      {Job("Due", true, At(10, 0)), Job("Far", true, At(15, 0)), Job("Off", false, At(9, 0))});
  data.jobFile.StartedFromCommandLine = true;  // load without the overdue prompt
  LoadJobSettings(data.JobTable, data.jobFile);
  data.jobFile.StartedFromCommandLine = false;
  ui::FrmMain& w = Load();
  ASSERT_EQ(data.JobTable[0].NextRun, At(10, 0));
  EXPECT_CALL(*prompter, Beep(kBeepInformation)).Times(1);  // visible window after runs

  w.TimerMin_Timer();
  EXPECT_THAT(ran, ElementsAre(QStringLiteral("Due")));
  EXPECT_EQ(w.JobCell(0, 4), GeneralDateText(At(23, 0)));
  EXPECT_EQ(w.JobCell(2, 4), GeneralDateText(data.JobTable[2].NextRun));
  EXPECT_GT(data.JobTable[2].NextRun, NowValue());
  EXPECT_TRUE(w.TimerMin->isActive());
  EXPECT_EQ(w.TimerMin->interval(), 30000);
  EXPECT_TRUE(w.TimerWake->isActive() && w.PiclstJob->isEnabled());

  clock->Set(QDateTime(QDate(2024, 5, 10), QTime(14, 59, 10)));
  w.TimerMin_Timer();
  EXPECT_EQ(w.TimerMin->interval(), 2000);

  w.Runs().IsBackingUp = true;  // a tick inside a run does nothing
  clock->Set(QDateTime(QDate(2024, 5, 10), QTime(15, 0, 0)));
  w.TimerMin_Timer();
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(MainWindowTest, TheFirstTickRunsTheCommandLineAndExits) {
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  WriteJobs({Job("One"), Job("Two words")});
  ui::FrmMain& w = Load(QStringLiteral("\"Two words\""));
  w.TimerMin_Timer();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/Two words/a.txt"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out/One/a.txt"))));
  EXPECT_GT(data.JobTable[1].LastRun, 0);
}

TEST_F(MainWindowTest, TheClockWritesTheTimeEverySecond) {
  ui::FrmMain& w = Load();
  clock->Set(QDateTime(QDate(2007, 11, 3), QTime(21, 4, 9)));
  w.TimerWake_Timer();
  EXPECT_EQ(w.StatusPanel1->text(), QStringLiteral("2007 年 11 月 03 日 21 時 04 分 09 秒"));
  EXPECT_EQ(w.TimerWake->interval(), 1000);
  EXPECT_TRUE(w.TimerWake->isActive());
}

TEST_F(MainWindowTest, ARealRunShowsProgressAndRestoreBringsTheFilesBack) {
  WriteFile(QStringLiteral("src/a.txt"), QByteArray(200000, 'a'));
  WriteFile(QStringLiteral("src/sub/b.txt"), "bravo");
  WriteJobs({Job("Real")});
  ui::FrmMain& w = Load();
  w.RunJobHook = nullptr;  // the real run driver
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  w.PiclstJob->SelectRow(0);
  w.mnuJobNow->trigger();
  EXPECT_EQ(ReadFile(QStringLiteral("out/Real/a.txt")).size(), 200000);
  EXPECT_EQ(w.ptbFile->value(), w.ptbFile->maximum());
  EXPECT_EQ(data.logs.Count(), 1);
  // The run's result stays in the status bar, with no box to close.
  EXPECT_THAT(w.StatusPanel2->text().toStdString(),
              ::testing::StartsWith("備份完成：Real　已複製 2 個檔案，未變更 0 個，失敗 0 個"));

  QFile::remove(Path(QStringLiteral("src/sub/b.txt")));
  EXPECT_CALL(*prompter, AskYesNo(QStringLiteral("您確定要執行「Real」還原排程嗎？"), ui::kNoIcon))
      .WillOnce(Return(true));
  w.mnuJobResNow->trigger();
  EXPECT_EQ(ReadFile(QStringLiteral("src/sub/b.txt")), "bravo");
  EXPECT_FALSE(w.Runs().IsBackingUp);
  EXPECT_TRUE(w.TimerMin->isActive() && w.picToolbar->isEnabled());
  EXPECT_EQ(data.logs.Count(), 2);
}

// A run started by hand whose log could not be written says so when it ends.
TEST_F(MainWindowTest, ARunByHandWhoseLogCouldNotBeWrittenSaysSo) {
  for (int i = 0; i < 100; ++i) WriteFile(QStringLiteral("src/file-%1.txt").arg(i), "x");
  WriteJobs({Job("Real")});
  ui::FrmMain& w = Load();
  w.RunJobHook = nullptr;  // the real run driver
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  EXPECT_CALL(*prompter, ShowMessage(test::QContains(QStringLiteral("無法寫入執行日誌")),
                                     MsgIcon::Exclamation));
  w.PiclstJob->SelectRow(0);
  {
    test::FileSizeLimit limit(8192);
    w.mnuJobNow->trigger();
  }
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/Real/file-99.txt"))));
  EXPECT_TRUE(data.runLog.Failed());
  EXPECT_FALSE(w.Runs().IsBackingUp);
}

// Runs by hand that fail, alone or among others, say so in the status bar (a missing source
// stops the run: it is interrupted); the log list marks the rows of failed runs.
TEST_F(MainWindowTest, RunsByHandThatFailAreToldAndMarked) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  BackupJob missing = Job("Missing");
  missing.Source.Path = Path(QStringLiteral("gone/"));
  WriteJobs({Job("Real"), missing});
  ui::FrmMain& w = Load();
  w.RunJobHook = nullptr;  // the real run driver
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  EXPECT_CALL(*prompter, ShowMessage(_, _)).Times(0);
  w.PiclstJob->SelectRow(1);
  w.RunSelectedJob();
  EXPECT_THAT(w.StatusPanel2->text().toStdString(),
              ::testing::StartsWith("備份中斷：Missing　已複製 0 個檔案，未變更 0 個，失敗 1 個"));

  w.RunAllChecked();  // the run of the missing source stops the rest
  EXPECT_THAT(w.StatusPanel2->text().toStdString(),
              ::testing::StartsWith("備份中斷：2 個排程　已複製 1 個檔案，未變更 0 個，失敗 1 個"));

  data.logs.Clear();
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
  w.tbrButton[4]->trigger();
  const QAbstractItemModel& model = *w.piclstLog->CurrentView()->model();
  ASSERT_EQ(model.rowCount(), 4);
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
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  EXPECT_CALL(*prompter, ChoosePath(_, QStringList{archive})).WillOnce(Return(QString()));
  EXPECT_CALL(*prompter,
              ShowMessage(test::QContains(QStringLiteral("在執行解壓縮還原任務時發生錯誤！！")),
                          MsgIcon::Information));
  w.mnuJobResNow->trigger();
  EXPECT_FALSE(w.Runs().IsBackingUp);
}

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
    window->tbrButton[4]->trigger();
  }
  QStringList Names() const {
    QStringList names;
    for (const LogRow& row : data.logs.Rows()) names << row.fields[0];
    return names;
  }
  bool Key(int key) { return window->lstLog_NotifyKeyDown(key); }
};

TEST_F(LogListTest, KeysSelectDeleteAndOpen) {
  ui::ListPanel& list = *window->piclstLog;
  ASSERT_EQ(list.RowCount(), 10);
  Key(Qt::Key_A);
  EXPECT_EQ(list.SelectedRows().size(), 10u);
  Key(Qt::Key_N);
  EXPECT_TRUE(list.SelectedRows().empty());

  for (int row : {1, 4, 7}) list.SetRowSelected(row, true);
  QTest::keyClick(list.DetailsView(), Qt::Key_Delete);
  EXPECT_EQ(Names(), (QStringList{"Job0", "Job2", "Job3", "Job5", "Job6", "Job8", "Job9"}));
  EXPECT_EQ(list.RowCount(), 7);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" [ 備份紀錄總計：7 筆 ]")));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Log/run4.txt"))));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Log/run5.txt"))));
  EXPECT_EQ(ReadFile(QStringLiteral("Log/RADove.log")).count("\r\n"), 7);

  QString opened;
  window->OpenLogHook = [&](ui::FrmMain*, const QString& target) { opened = target; };
  list.SelectRow(2);
  Key(Qt::Key_Return);
  EXPECT_EQ(opened, Path(QStringLiteral("Log/run3.txt")));
  window->OpenLogHook = {};
  EXPECT_FALSE(Key(Qt::Key_Down));  // other keys go to the list
}

TEST_F(LogListTest, MenuChoosesTheLimitAndClearsEverything) {
  window->mnu_LogDisplay_1[0]->trigger();
  EXPECT_EQ(window->piclstLog->View(), ui::kLargeIcons);
  window->mnu_LogDisplay_1[5]->trigger();
  EXPECT_TRUE(window->piclstLog->GridLines());

  window->mnuLogRestrictions[0]->trigger();
  EXPECT_EQ(data.logs.RestrictionIndex(), 0);
  EXPECT_EQ(Stored(QStringLiteral("LogRestrictions")), QStringLiteral("0"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(window->mnuLogRestrictions[i]->isChecked(), i == 0);
  EXPECT_EQ(data.logs.Count(), 10);  // takes effect after the next run only

  WriteFile(QStringLiteral("Log/stray.txt"), "x");
  window->mnu_LogDisplay_1[8]->trigger();
  EXPECT_EQ(window->piclstLog->RowCount(), 0);
  EXPECT_TRUE(QDir(Path(QStringLiteral("Log"))).entryList({QStringLiteral("*.txt")}).isEmpty());
  EXPECT_EQ(window->windowTitle(), kMessageTitle + QStringLiteral(" [ 備份紀錄總計：0 筆 ]"));
}

}  // namespace
}  // namespace qv
