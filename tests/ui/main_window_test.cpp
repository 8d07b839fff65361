// The main window's start-up, job list, menus and stored options, closing and exit, the
// hand-over to the job editor, import and export.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "archive/compressed_backup.h"
#include "engine/restore.h"
#include "main_window_fixture.h"
#include "model/autostart.h"
#include "platform/shell_open.h"
#include "run/job_table_load.h"
#include "ui/controls/list_panel.h"
#include "ui/job_check_window.h"
#include "ui/job_editor.h"
#include "util/locale_text.h"

namespace qv {
namespace {

using test::MainWindowTest;
using ::testing::_;
using ::testing::Return;

// Checks the main window from start to exit against real files in the test's folder: what it shows
// first, which options it stores, how it hands the job table to the editor and takes it back, and
// what import, export and exit write. A test usually writes the job table before Load, because
// loading fills the list from it, and then works through a probe. ReadBack decodes the saved bytes
// so that the file can be compared with the table in memory. Tests on stored options build a
// second window on the same data to see what the next start would show.
std::vector<BackupJob> ReadBack(const QByteArray& bytes) {
  std::vector<BackupJob> table;
  ReadJobTable(bytes, table, true);  // read as stored, without overdue handling
  return table;
}

// The file's bytes are kept from before the load: filling the list sets check marks, and that must
// not count as a change by the user and rewrite the file.
TEST_F(MainWindowTest, FirstStartShowsTheDefaultsAndFillsTheListWithoutSaving) {
  WriteJobs({Job("A"), Job("B", false), Job("C")});
  const QByteArray before = ReadFile(QStringLiteral("Backup.rtm"));
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);

  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), kMessageTitle);
  ASSERT_EQ(win.JobRows(), 3);
  EXPECT_EQ(win.JobCell(1, 0), QStringLiteral("B"));
  EXPECT_EQ(win.JobCell(1, 11), QStringLiteral("每 30 分備份一次"));
  EXPECT_EQ((std::vector<bool>{win.JobChecked(0), win.JobChecked(1), win.JobChecked(2)}),
            (std::vector<bool>{true, false, true}));
  EXPECT_EQ(win.JobList()->SelectedRow(), 0);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), before);

  // A new user: details view without grid lines, name and the two dates only.
  EXPECT_EQ(win.JobList()->View(), ui::kDetails);
  EXPECT_FALSE(win.JobList()->GridLines());
  // Unscaled widths of the 14 columns. Width 0 hides a column, so name (0) and the two dates (3
  // and 4) are visible; the others are switched on from the column menu.
  const int widths[] = {190, 0, 0, 150, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int c = 0; c < 14; ++c)
    EXPECT_EQ(win.JobList()->ColumnWidth(c), w.ScaledWidth(widths[c])) << c;
  // The scale never shrinks a column below its nominal width, so 190 stays at least 190.
  EXPECT_GE(w.ColumnScale(), 1.0);
  EXPECT_FALSE(data.exclusions.ExclusionsEnabled);
  EXPECT_FALSE(win.Action("mnuExc")->isEnabled());
  EXPECT_EQ(win.BackupPriority(), 3);
  EXPECT_TRUE(win.Action("mnuSetPriority", 3)->isChecked());
  EXPECT_TRUE(win.Action("mnuLogRestrictions", 3)->isChecked());
  EXPECT_EQ(data.logs.RestrictionIndex(), 3);
  EXPECT_TRUE(win.Action("mnuZipComp", 1)->isChecked());
  EXPECT_EQ(win.Runs().CompressLevel, 1);
  EXPECT_TRUE(win.Action("mnuResAll", 0)->isChecked());
  EXPECT_FALSE(win.Action("mnuShortcut")->isVisible());
  EXPECT_FALSE(win.Action("mnuJobStart")->isVisible());
  EXPECT_EQ(win.SchedulerTimer()->interval(), 1000);
  EXPECT_EQ(win.StatusText(1), QStringLiteral("2024 年 05 月 10 日 10 時 00 分 00 秒"));
  EXPECT_FALSE(QFile::exists(OptionsFilePath()));  // start-up writes no option
}

// The job was due at 08:00 and the clock stands at 10:00. The check inside the answer proves the
// order: the question comes first, the window is shown after it.
TEST_F(MainWindowTest, OverdueJobsAreOfferedBeforeTheWindowShows) {
  WriteJobs({Job("Missed", true, At(8, 0))});
  EXPECT_CALL(*prompter,
              AskOverdue(test::QContains(QStringLiteral("【Missed】")), QStringLiteral("立刻備份")))
      .WillOnce([this](const QString&, const QString&) {
        EXPECT_FALSE(window->isVisible());
        return OverdueAnswer{true, false};
      });
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(data.JobTable.size(), 1u);
  // Left at 08:00, the job would be overdue again for the scheduler's next tick.
  EXPECT_GE(data.JobTable[0].NextRun, NowValue());  // "later" moved it on
}

// The option is set before Load because the window reads it while starting. With a command line
// the overdue job is not asked about and keeps its 08:00, since the named job is to run anyway.
TEST_F(MainWindowTest, ACommandLineSuppressesTheOverduePromptAndStartHiddenHidesTheWindow) {
  WriteJobs({Job("Missed", true, At(8, 0))});
  SetStartMinimizedOption(true);
  EXPECT_CALL(*prompter, AskOverdue(_, _)).Times(0);
  ui::FrmMain& w = Load(QStringLiteral("\"Missed\""));
  ui::MainWindowProbe win(w);
  EXPECT_TRUE(data.jobFile.StartedFromCommandLine);
  EXPECT_EQ(data.JobTable[0].NextRun, At(8, 0));
  EXPECT_TRUE(win.Action("MnuStartMin")->isChecked());
  // Offscreen there is no tray: the window is minimised instead of hidden, to stay reachable.
  EXPECT_TRUE(w.isMinimized());
}

// A tick changes the table in memory in both states; the file follows only while the window is
// visible.
TEST_F(MainWindowTest, CheckBoxesSaveOnlyWhileTheWindowIsShown) {
  WriteJobs({Job("A"), Job("B", false)});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.SetJobChecked(1, true);
  EXPECT_TRUE(data.JobTable[1].Active);
  EXPECT_TRUE(ReadBack(ReadFile(QStringLiteral("Backup.rtm")))[1].Active);

  // From here on the file must keep the bytes read below, although the table in memory changes.
  w.hide();
  const QByteArray saved = ReadFile(QStringLiteral("Backup.rtm"));
  win.SetJobChecked(0, false);
  EXPECT_FALSE(data.JobTable[0].Active);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), saved);

  // A refill keeps every job's value.
  w.RefreshJobList();
  // Job 0 was unticked in memory only, so a refill that read the file again would tick it.
  EXPECT_FALSE(win.JobChecked(0));
  EXPECT_TRUE(win.JobChecked(1));
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), saved);
}

// A checkable item toggles when it is clicked, so a second click on the chosen item could leave
// its group with none checked.
TEST_F(MainWindowTest, EachRadioMenuKeepsExactlyOneItemChecked) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  // The group's label, the name its items share, the number of items and the one to choose. For
  // the level, with 3 items and pick 2, items 0 and 1 must be off and item 2 on.
  struct Menu {
    const char* name;
    const char* items;
    int count;
    int pick;
  } menus[] = {{"job view", "mnu_Display_1", 4, 2},  {"log view", "mnu_LogDisplay_1", 4, 1},
               {"restore", "mnuResAll", 2, 1},       {"level", "mnuZipComp", 3, 2},
               {"priority", "mnuSetPriority", 6, 5}, {"log limit", "mnuLogRestrictions", 5, 4}};
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.name);
    for (int round = 0; round < 2; ++round) {  // the second click is on the checked item
      win.Action(m.items, m.pick)->trigger();
      for (int i = 0; i < m.count; ++i)
        EXPECT_EQ(win.Action(m.items, i)->isChecked(), i == m.pick) << i;
    }
  }
  EXPECT_EQ(win.Runs().CompressLevel, 2);
  EXPECT_EQ(win.BackupPriority(), 5);
}

// Each case switches a column on and off again and looks at the width, the menu's check mark and
// the stored key after every step.
TEST_F(MainWindowTest, ColumnMenuTogglesColumnsAndStoresThem) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  // Menu item, column and unscaled width. Item and column numbers differ because the date columns
  // 3 and 4 are passed over: items 0 and 1 lead to columns 1 and 2, but item 2 leads to column 5,
  // item 8 to 11 and item 10 to 13.
  struct Case {
    int item, column, width;
  } cases[] = {{0, 1, 250}, {1, 2, 250}, {2, 5, 80}, {8, 11, 120}, {10, 13, 80}};
  // The expected widths are scaled once here, as the window scales its own columns.
  for (Case& c : cases) c.width = w.ScaledWidth(c.width);
  for (const Case& c : cases) {
    const QString key = QStringLiteral("OutWidth%1").arg(c.item);
    win.Action("mnuSetWidth", c.item)->trigger();
    EXPECT_EQ(win.JobList()->ColumnWidth(c.column), c.width) << c.item;
    EXPECT_TRUE(win.Action("mnuSetWidth", c.item)->isChecked());
    EXPECT_EQ(Stored(key), QStringLiteral("True"));
    win.Action("mnuSetWidth", c.item)->trigger();
    EXPECT_EQ(win.JobList()->ColumnWidth(c.column), 0) << c.item;
    EXPECT_EQ(Stored(key), QStringLiteral("False"));
  }
  EXPECT_EQ(win.JobCell(0, 1), Path(QStringLiteral("src/")));  // a hidden column keeps its text

  // The next start builds the columns from the stored keys.
  win.Action("mnuSetWidth", 0)->trigger();
  // A second window on the same data stands for the next start. Form_Load is not called, so the
  // columns must already be right after construction.
  ui::FrmMain next(data);
  ui::MainWindowProbe n(next);
  EXPECT_EQ(n.JobList()->ColumnWidth(1), next.ScaledWidth(250));
  EXPECT_TRUE(n.Action("mnuSetWidth", 0)->isChecked());
}

// Items 0 to 3 carry the same numbers as the views and exclude each other; item 5 is a separate
// switch for the grid lines and leaves the view alone.
TEST_F(MainWindowTest, ViewMenuChoosesTheViewAndGridLines) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  for (int item : {0, 1, 2, 3}) {
    win.Action("mnu_Display_1", item)->trigger();
    EXPECT_EQ(win.JobList()->View(), item);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(win.Action("mnu_Display_1", i)->isChecked(), i == item);
    EXPECT_EQ(Stored(QStringLiteral("ProtIcon")), QString::number(item));
  }
  win.Action("mnu_Display_1", 5)->trigger();
  EXPECT_TRUE(win.JobList()->GridLines());
  EXPECT_EQ(Stored(QStringLiteral("ProtGlidLine")), QStringLiteral("True"));
  // The loop ended with view 3, so the next window can show view 1 only if this last choice was
  // stored.
  win.Action("mnu_Display_1", 1)->trigger();
  ui::FrmMain next(data);
  ui::MainWindowProbe n(next);
  EXPECT_EQ(n.JobList()->View(), 1);
  EXPECT_TRUE(n.JobList()->GridLines());
  EXPECT_TRUE(n.Action("mnu_Display_1", 5)->isChecked());
}

// Options are checked through their stored text, whose form differs: exclusions use -1 and 0, the
// start options True and False, the priority its item number.
TEST_F(MainWindowTest, ProgramMenuStoresItsOptions) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.Action("mnuSetPriority", 3)->trigger();  // already checked: nothing happens
  EXPECT_TRUE(win.Action("mnuSetPriority", 3)->isChecked());
  // An empty value shows that no key was written: clicking the item already in force must not
  // store the default.
  EXPECT_TRUE(Stored(QStringLiteral("ProcessPriority")).isEmpty());
  win.Action("mnuSetPriority", 1)->trigger();
  EXPECT_EQ(win.BackupPriority(), 1);
  EXPECT_EQ(Stored(QStringLiteral("ProcessPriority")), QStringLiteral("1"));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(win.Action("mnuSetPriority", i)->isChecked(), i == 1);

  win.Action("mnuExcEnabled")->trigger();
  EXPECT_TRUE(data.exclusions.ExclusionsEnabled);
  EXPECT_TRUE(win.Action("mnuExc")->isEnabled());
  EXPECT_EQ(Stored(QStringLiteral("ExcEnabled")), QStringLiteral("-1"));
  win.Action("mnuExcEnabled")->trigger();
  EXPECT_FALSE(win.Action("mnuExc")->isEnabled());
  EXPECT_EQ(Stored(QStringLiteral("ExcEnabled")), QStringLiteral("0"));

  win.Action("MnuStartMin")->trigger();
  EXPECT_EQ(Stored(QStringLiteral("StartMin")), QStringLiteral("True"));
  win.Action("MnuStart")->trigger();
  // Autostart is more than a stored flag: switching it on creates an entry file, and switching it
  // off removes that file.
  EXPECT_TRUE(QFile::exists(AutostartEntryPath()));
  win.Action("MnuStart")->trigger();
  EXPECT_FALSE(QFile::exists(AutostartEntryPath()));
  EXPECT_EQ(Stored(QStringLiteral("Ostrevo")), QStringLiteral("False"));

  // Compression level and restore mode are never stored.
  win.Action("mnuZipComp", 2)->trigger();
  win.Action("mnuResAll", 1)->trigger();
  // runs is shared by the windows of this test, so it holds the choices made in the first window
  // until the second one is built.
  EXPECT_EQ(runs.CompressLevel, 2);
  EXPECT_EQ(runs.RestoreMode, 1);
  EXPECT_TRUE(win.Action("mnuZipComp", 2)->isChecked() &&
              !win.Action("mnuZipComp", 1)->isChecked());
  ui::FrmMain next(data);
  ui::MainWindowProbe n(next);
  // Building a window puts level and restore mode back to their defaults, 1 and 0, whatever was
  // chosen before.
  EXPECT_EQ(runs.CompressLevel, 1);
  EXPECT_EQ(runs.RestoreMode, 0);
  // The empty text means a start without a command line. Priority and minimised start, unlike
  // level and mode, must come back as stored.
  next.Form_Load(QString());
  EXPECT_EQ(n.BackupPriority(), 1);
  EXPECT_TRUE(n.Action("MnuStartMin")->isChecked());
}

// The context menu's preview and verify open a window that fills with the check's lines while
// the window stays responsive; the preview writes nothing.
TEST_F(MainWindowTest, PreviewAndVerifyShowTheirLinesInAWindow) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.JobList()->SelectRow(0);
  // Sets captions and enabled states for the selected row, which the two actions below depend on.
  win.PrepareJobMenu();
  ASSERT_TRUE(win.Action("mnuJobPreview")->isEnabled());
  // Triggers one of the two checks, waits for its end and returns the text shown.
  const auto open = [&](QAction* action) {
    action->trigger();
    auto* check = qobject_cast<ui::JobCheckWindow*>(win.LastJobCheck());
    EXPECT_NE(check, nullptr);
    if (check == nullptr) return QString();
    // The spy is attached before Finished is asked, so an end that comes later is caught; if the
    // check has already ended, waiting would only run into the 20-second limit.
    QSignalSpy done(check, &ui::JobCheckWindow::checked);
    if (!check->Finished()) {
      EXPECT_TRUE(done.wait(20000));
    }
    // The text is taken before the window is closed, so nothing is read from it afterwards.
    const QString text = check->txtResult->toPlainText();
    check->close();
    return text;
  };
  const QString preview = open(win.Action("mnuJobPreview"));
  EXPECT_TRUE(preview.startsWith(QStringLiteral("預覽「A」"))) << preview.toStdString();
  EXPECT_TRUE(preview.contains(QStringLiteral("複製：") + Path(QStringLiteral("src/a.txt"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out"))));
  // The preview wrote nothing, so there is no backup yet and the verification has to report that.
  const QString verify = open(win.Action("mnuJobVerify"));
  EXPECT_TRUE(verify.contains(QStringLiteral("找不到備份"))) << verify.toStdString();
}

// Without a selected job the captions are general, running and opening folders are disabled, and
// the edit item offers a new job with index -1. With a selection, the captions name the job and
// the items carry its row.
TEST_F(MainWindowTest, ContextMenuNamesTheSelectedJob) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.PrepareJobMenu();
  EXPECT_EQ(win.Action("mnuJobNow")->text(), QStringLiteral("執行指定備份排程"));
  EXPECT_EQ(win.Action("mnuJobResNow")->text(), QStringLiteral("執行指定還原排程"));
  EXPECT_EQ(win.Action("mnuJobEdit")->text(), QStringLiteral("建立新的備份排程"));
  EXPECT_FALSE(win.Action("mnuJobNow")->isEnabled() || win.Action("mnuJobResNow")->isEnabled() ||
               win.Action("mnuIntDir")->isEnabled() || win.Action("mnuOutDir")->isEnabled());
  EXPECT_TRUE(win.Action("mnuJobEdit")->isEnabled());
  EXPECT_EQ(win.Action("mnuJobEdit")->data().toString(), QStringLiteral("-1"));

  WriteJobs({Job("A"), Job("Photos")});
  // The jobs were written after the window was loaded, so the table and the list are brought up to
  // date by hand.
  LoadJobSettings(data.JobTable, data.jobFile);
  w.RefreshJobList();
  win.JobList()->SelectRow(1);
  win.PrepareJobMenu();
  EXPECT_EQ(win.Action("mnuJobNow")->text(), QStringLiteral("執行「Photos」備份排程"));
  EXPECT_EQ(win.Action("mnuJobResNow")->text(), QStringLiteral("執行「Photos」還原排程"));
  EXPECT_EQ(win.Action("mnuJobEdit")->text(), QStringLiteral("編輯「Photos」備份設定"));
  EXPECT_TRUE(win.Action("mnuJobNow")->isEnabled() && win.Action("mnuIntDir")->isEnabled());
  for (QAction* a : {win.Action("mnuJobNow"), win.Action("mnuJobResNow"), win.Action("mnuJobEdit")})
    EXPECT_EQ(a->data().toString(), QStringLiteral("1"));

  // Starts at -2 because -1 is a real index, meaning a new job; an unchanged value would show that
  // the hook was never called.
  int edited = -2;
  win.OpenEditorHook() = [&](ui::FrmMain*, int, int index) {
    edited = index;
    return new QWidget;
  };
  win.Action("mnuJobEdit")->trigger();
  EXPECT_EQ(edited, 1);
}

TEST_F(MainWindowTest, TheRowTipListsEveryColumnAndTheHelpMenuOpensTheInstalledDocuments) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  QTableView* view = win.JobList()->DetailsView();
  // The tip depends on the cell under the mouse, so the event needs a point inside row 0, given in
  // the viewport's coordinates.
  const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
  QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
  // Item views handle tip events on their viewport, so the event goes there and not to the view
  // itself.
  QApplication::sendEvent(view->viewport(), &help);
  const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(lines[1],
            QStringLiteral("來源資料夾　：") + Path(QStringLiteral("src/")));  // hidden column
  EXPECT_EQ(lines[11], QStringLiteral("備份時間間隔：每 30 分備份一次"));
  QToolTip::hideText();

  // The help menu opens the README the package installs and the manual page; where neither
  // can be opened (the README is missing beside a build folder's program, no desktop handler
  // for man: addresses) it says how to read the manual page instead.
  QStringList opened;
  // What the hook reports back: true as if a program had opened the target, later false to bring
  // up the fallback message.
  bool accept = true;
  SetShellOpenHook([&](const QString& target) {
    opened << target;
    return accept;
  });
  const QString readme = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/../share/doc/quorvane/README.md"));
  // The first message is expected only because this file is missing, so the test stops here if it
  // exists.
  ASSERT_FALSE(QFile::exists(readme));
  EXPECT_CALL(*prompter,
              ShowMessage(::testing::AllOf(test::QContains(readme),
                                           test::QContains(QStringLiteral("man quorvane"))),
                          MsgIcon::Exclamation));
  win.Action("mnuReadme")->trigger();
  win.Action("mnuManual")->trigger();
  accept = false;
  EXPECT_CALL(*prompter, ShowMessage(test::QContains(QStringLiteral("請在終端機執行 man quorvane")),
                                     MsgIcon::Information));
  win.Action("mnuManual")->trigger();
  // The hook refers to local variables and must be removed before the test ends.
  SetShellOpenHook({});
  // Two entries for three clicks: the missing README was never passed on for opening, and the
  // refused manual page was still tried.
  EXPECT_EQ(opened, QStringList({QStringLiteral("man:quorvane"), QStringLiteral("man:quorvane")}));
  EXPECT_EQ(win.Action("mnuReadme")->text(), QStringLiteral("說明文件"));
}

// The same button switches both ways. Its caption names what the next press will do, and the title
// carries the row count while the log is in front.
TEST_F(MainWindowTest, TheLogButtonSwitchesListsAndShowsTheCount) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  for (int i = 0; i < 2; ++i) AddLogRowTexts(data.logs, LogRow{});
  win.Action("tbrButton", 4)->trigger();
  EXPECT_TRUE(win.Find<ui::ListPanel>("piclstLog")->isVisible());
  EXPECT_FALSE(win.JobList()->isVisible());
  EXPECT_EQ(w.windowTitle(), kMessageTitle + QStringLiteral(" [ 備份紀錄總計：2 筆 ]"));
  EXPECT_EQ(win.Action("tbrButton", 4)->text(), QStringLiteral("關閉備份日誌"));
  win.Action("tbrButton", 4)->trigger();
  EXPECT_TRUE(win.JobList()->isVisible());
  EXPECT_EQ(w.windowTitle(), kMessageTitle);
  EXPECT_EQ(win.Action("tbrButton", 4)->text(), QStringLiteral("顯示備份日誌"));
}

TEST_F(MainWindowTest, ToolbarHasElevenPositionsInOrder) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  // Indexed by position, so entry 0 is unused and positions run from 1 to 11. A null caption marks
  // a separator, found at positions 2, 6 and 9.
  const char16_t* captions[12] = {nullptr,         u"執行所有已勾選排程",
                                  nullptr,         u"新增 / 編輯備份排程",
                                  u"顯示備份日誌", u"程式選項",
                                  nullptr,         u"匯出備份設定",
                                  u"匯入備份設定", nullptr,
                                  u"關於本軟體",   u"結束Quorvane"};
  const QList<QAction*> actions = win.Find<QToolBar>("picToolbar")->actions();
  ASSERT_EQ(actions.size(), 11);
  for (int p = 1; p <= 11; ++p) {
    // The toolbar's list counts from 0 and the buttons from 1, hence the shift by one.
    EXPECT_EQ(actions[p - 1], win.Action("tbrButton", p)) << p;
    if (captions[p])
      EXPECT_EQ(win.Action("tbrButton", p)->text(), QString::fromUtf16(captions[p])) << p;
    else
      EXPECT_TRUE(win.Action("tbrButton", p)->isSeparator()) << p;
  }
  EXPECT_EQ(win.Find<QToolButton>("tbrDropDown5")->menu(), win.Find<QMenu>("MnuSet"));
  EXPECT_EQ(win.Find<QToolButton>("tbrDropDown10")->menu(), win.Find<QMenu>("mnuHelp"));
}

// Closing hides or minimises the window and leaves the program running; the tray icon brings it
// back, and only the exit button ends it.
TEST_F(MainWindowTest, ClosingNeverEndsTheProgramAndExitSavesEverything) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  w.close();
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(w.isMinimized() || !w.isVisible());
  Q_EMIT win.Find<QSystemTrayIcon>("cTIcon")->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isMinimized());

  // Both files are removed first, so finding them afterwards proves that the exit wrote them and
  // that they are not left over from the start.
  QFile::remove(Path(QStringLiteral("Backup.rtm")));
  QFile::remove(Path(QStringLiteral("Log/RADove.log")));
  win.Action("tbrButton", 11)->trigger();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(ReadBack(ReadFile(QStringLiteral("Backup.rtm"))).size(), 1u);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Log/RADove.log"))));
}

TEST_F(MainWindowTest, AJobTableThatCouldNotBeReadSurvivesTheExit) {
  // Something other than a regular file stands as Backup.rtm: the load fails, so the table
  // in memory says nothing about what the file holds.
  const QByteArray name = QFile::encodeName(Path(QStringLiteral("Backup.rtm")));
  // A named pipe fails as a job table without any permission trick.
  ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  EXPECT_TRUE(data.JobTable.empty());
  // The table in memory is empty, and saving it on exit would put an empty job table in place of
  // what could not be read.
  win.Action("tbrButton", 11)->trigger();
  EXPECT_EQ(quits, 1);
  struct stat st {};
  // lstat looks at the entry itself. Still being a pipe shows that no regular file was written
  // over it.
  ASSERT_EQ(::lstat(name.constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The window saves before it opens the editor and reads the file again after it, so the file is
// the hand-over point in both directions.
TEST_F(MainWindowTest, TheEditorGetsTheSavedTableAndGivesItBack) {
  WriteJobs({Job("A"), Job("B")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  w.SetSchedulerEnabled(true);
  win.JobList()->SelectRow(1);
  // Changed directly in memory, not through the list, so opening the editor must be what writes
  // it.
  data.JobTable[0].Active = false;  // a change not yet in the file
  w.hide();
  w.show();
  // Becomes null by itself when the widget is destroyed, so the final delete does no harm in that
  // case.
  QPointer<QWidget> editor;
  int selected = -2, index = -2;
  // Records the row selected in the list and the index to edit, which are separate: here row 1 is
  // selected while -1 asks for a new job.
  win.OpenEditorHook() = [&](ui::FrmMain*, int row, int edit) {
    selected = row;
    index = edit;
    editor = new QWidget;
    return editor.data();
  };
  w.OpenJobEditor(-1);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(win.SchedulerTimer()->isActive());
  EXPECT_FALSE(ReadBack(ReadFile(QStringLiteral("Backup.rtm")))[0].Active);

  // The editor saves one job and closes.
  WriteJobs({Job("Only")});
  editor->close();
  // The window may come back through the event loop and not inside close, so the check is repeated
  // until it holds or times out.
  QTRY_VERIFY(w.isVisible());
  EXPECT_EQ(win.JobRows(), 1);
  // The list shows the job written to the file meanwhile and not A and B, which the table held
  // before.
  EXPECT_EQ(win.JobCell(0, 0), QStringLiteral("Only"));
  EXPECT_TRUE(win.SchedulerTimer()->isActive());
  EXPECT_TRUE(win.JobList()->isEnabled());

  // Without jobs after the editor, the scheduler stays off.
  w.OpenJobEditor(0);
  WriteJobs({});
  // Called directly, as the end of editing, without closing the widget. The table is now empty, so
  // there is nothing for the scheduler to wait for.
  w.SetDone();
  EXPECT_EQ(win.JobRows(), 0);
  EXPECT_FALSE(win.SchedulerTimer()->isActive());
  delete editor.data();
}

// No hook is set, so the window creates its own editor, which has to be looked up among the
// visible top-level windows. Its list must start on row 1, the row selected in the main window.
TEST_F(MainWindowTest, TheRealEditorOpensOverTheSelectedJobAndClosingItBringsTheWindowBack) {
  WriteJobs({Job("A"), Job("B")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.JobList()->SelectRow(1);
  w.OpenJobEditor(-1);
  ui::FrmSet* editor = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* set = qobject_cast<ui::FrmSet*>(top); set && set->isVisible()) editor = set;
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(editor->lstJobs->currentRow(), 1);
  editor->close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(win.JobList()->isEnabled());
  EXPECT_TRUE(win.SchedulerTimer()->isActive());
  EXPECT_EQ(win.JobRows(), 2);
}

// A job applied in the editor stays when the editor is closed by its close box: the
// window takes back the table with it.
TEST_F(MainWindowTest, AJobAppliedInTheEditorSurvivesItsCloseBox) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  w.OpenJobEditor(-1);
  ui::FrmSet* editor = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* set = qobject_cast<ui::FrmSet*>(top); set && set->isVisible()) editor = set;
  ASSERT_NE(editor, nullptr);
  editor->btnNew->click();
  editor->txtDesc->setText(QStringLiteral("New"));
  editor->txtSrc->setText(Path(QStringLiteral("src")));
  // The source folder is created before the job is saved, so that the path entered above exists.
  QDir().mkpath(Path(QStringLiteral("src")));
  editor->btnSaveJob->click();
  editor->close();
  EXPECT_TRUE(w.isVisible());
  // Saving in the editor wrote the job, and closing it made the window take over the new table: A
  // and New.
  ASSERT_EQ(win.JobRows(), 2);
  EXPECT_EQ(win.JobCell(1, 0), QStringLiteral("New"));
  EXPECT_EQ(data.JobTable.size(), 2u);

  // The exit command closes the editor the same way: a user who goes on editing stays there.
  w.OpenJobEditor(-1);
  // Cleared so that the search cannot pass with the pointer to the editor closed above.
  editor = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* set = qobject_cast<ui::FrmSet*>(top); set && set->isVisible()) editor = set;
  ASSERT_NE(editor, nullptr);
  editor->btnNew->click();
  editor->txtDesc->setText(QStringLiteral("Third"));
  editor->txtSrc->setText(Path(QStringLiteral("src")));
  ui::FrmSet::UnappliedAnswer answer = ui::FrmSet::UnappliedAnswer::Stay;
  // The hook reads answer by reference, so changing the variable later changes the reply without
  // setting the hook again.
  editor->AskUnappliedHook = [&](const QString&) { return answer; };
  win.Action("tbrButton", 11)->trigger();
  // Staying in the editor cancels the whole exit: the program goes on and the editor remains open
  // with its entries.
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(editor->isVisible());
  answer = ui::FrmSet::UnappliedAnswer::Apply;
  win.Action("tbrButton", 11)->trigger();
  EXPECT_EQ(quits, 1);
  std::vector<BackupJob> saved;
  // Read from the file into a separate table, so the count of 3 (A, New and Third) proves that the
  // applied job was saved before the program ended.
  ASSERT_TRUE(LoadJobSettings(saved, data.jobFile));
  EXPECT_EQ(saved.size(), 3u);
}

// Three choices in a row: a good table, a file without a job and a cancelled dialog. The first two
// bring one message each, the last none.
TEST_F(MainWindowTest, ImportRefillsTheListAndAsksForARestart) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  const QByteArray before = ReadFile(QStringLiteral("Backup.rtm"));
  const QString good =
      WriteFile(QStringLiteral("in/good.rtm"), WriteJobTable({Job("X"), Job("Y")}));
  const QString junk = WriteFile(QStringLiteral("in/notes.rtm"), "not a job\r\n");
  QString chosen;
  // The hook stands in for the file dialog and returns the current value of chosen; an empty path
  // means cancelled.
  win.ChooseImportFile() = [&](QWidget*) { return chosen; };
  EXPECT_CALL(*prompter, ShowMessage(QStringLiteral("請重新啟動本軟體以檢查相關備份設定的完整性。"),
                                     MsgIcon::Information));
  EXPECT_CALL(*prompter, ShowMessage(test::QContains(QStringLiteral("沒有任何備份排程")),
                                     MsgIcon::Information));

  chosen = good;
  win.Action("tbrButton", 8)->trigger();
  EXPECT_EQ(win.JobRows(), 2);
  EXPECT_EQ(win.JobCell(0, 0), QStringLiteral("X"));
  EXPECT_TRUE(win.SchedulerTimer()->isActive());
  // The table it replaced stays beside it.
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm.bak")), before);

  // A file without a job is refused: the list and the file stay.
  const QByteArray imported = ReadFile(QStringLiteral("Backup.rtm"));
  chosen = junk;
  win.Action("tbrButton", 8)->trigger();
  EXPECT_EQ(win.JobRows(), 2);
  EXPECT_EQ(data.JobTable.size(), 2u);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), imported);
  // A refused import must not touch the backup either, or the table from before the first import
  // would be lost.
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm.bak")), before);

  chosen.clear();  // cancelled
  win.Action("tbrButton", 8)->trigger();
}

// The exported file must match the job table byte for byte. An empty folder means the dialog was
// cancelled, which gives a beep and no message.
TEST_F(MainWindowTest, ExportCopiesTheFileOrBeeps) {
  WriteJobs({Job("A")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  QDir().mkpath(Path(QStringLiteral("export")));
  QString folder = Path(QStringLiteral("export"));
  win.ChooseExportFolder() = [&](QWidget*) { return folder; };
  win.Action("tbrButton", 7)->trigger();
  EXPECT_EQ(ReadFile(QStringLiteral("export/Backup.rtm")), ReadFile(QStringLiteral("Backup.rtm")));
  EXPECT_CALL(*prompter, Beep(kBeepInformation));
  folder.clear();
  win.Action("tbrButton", 7)->trigger();
}

// The scheduler is off while the shortcut window is open and afterwards returns to its earlier
// state: on if it was on, off if it was off.
TEST_F(MainWindowTest, ExclusionEditorAndShortcutWindowStopTheSchedulerMeanwhile) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  int shown = 0;
  win.ShowShortcutWindow() = [&](ui::FrmMain* owner) {
    // This runs while the window counts as open, the one moment at which the stopped timer can be
    // seen.
    EXPECT_FALSE(ui::MainWindowProbe(*owner).SchedulerTimer()->isActive());
    ++shown;
  };
  w.SetSchedulerEnabled(true);
  win.Action("mnuShortcut")->trigger();
  EXPECT_TRUE(win.SchedulerTimer()->isActive());
  w.SetSchedulerEnabled(false);
  win.Action("mnuShortcut")->trigger();
  EXPECT_FALSE(win.SchedulerTimer()->isActive());
  EXPECT_EQ(shown, 2);

  win.ShowExclusionEditor() = [&](ui::FrmMain*) { ++shown; };
  // The exclusion editor's menu item is disabled until exclusions are switched on, so this has to
  // come first.
  win.Action("mnuExcEnabled")->trigger();
  win.Action("mnuExc")->trigger();
  EXPECT_EQ(shown, 3);
}

// Down to 1024×768 and below every toolbar button stays on the toolbar, none behind an
// overflow; every command is in a menu too: the exit in the program menu, the toolbar's
// commands in the tray icon's.
TEST_F(MainWindowTest, EveryCommandStaysReachableInANarrowWindow) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  QToolBar* const toolbar = win.Find<QToolBar>("picToolbar");
  QMenu* const trayMenu = win.Find<QMenu>("mnuTray");
  w.show();
  // Without this the window's own minimum could stop it from reaching 600, and the width check
  // below would end the test.
  w.setMinimumSize(0, 0);
  for (const int width : {1600, 1024, 800, 600}) {
    SCOPED_TRACE(width);
    w.resize(width, 768);
    // Sent twice because handling the layout events of the resize can post further ones.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(w.width(), width);
    for (int p = 1; p <= 11; ++p) {
      QAction* a = win.Action("tbrButton", p);
      if (a->isSeparator()) continue;
      const QWidget* b = toolbar->widgetForAction(a);
      ASSERT_NE(b, nullptr) << p;
      EXPECT_TRUE(b->isVisible()) << p;
      // A button's geometry is given in the toolbar's coordinates, so lying inside its rectangle
      // means it is not cut off at the edge.
      EXPECT_TRUE(toolbar->rect().contains(b->geometry())) << p;
      // At narrow widths the captions may be gone, so the tip has to tell what the button does.
      EXPECT_FALSE(b->toolTip().isEmpty()) << p;
    }
    // This is the name Qt itself gives the overflow button. It need not exist, and if it does it
    // must stay hidden.
    if (const auto* more = toolbar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
      EXPECT_FALSE(more->isVisible());
    }
  }
  // Wide again, the captions come back beside the icons.
  w.resize(1600, 768);
  EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

  EXPECT_TRUE(win.Find<QMenu>("MnuSet")->actions().contains(win.Action("tbrButton", 11)));
  const QList<QAction*> tray = trayMenu->actions();
  // The toolbar positions that carry a command of their own; the menus of 5 and 10 are looked for
  // separately below.
  for (const int p : {1, 3, 4, 7, 8, 11})
    EXPECT_TRUE(tray.contains(win.Action("tbrButton", p))) << p;
  EXPECT_TRUE(tray.contains(win.Find<QMenu>("MnuSet")->menuAction()));
  EXPECT_TRUE(tray.contains(win.Find<QMenu>("mnuHelp")->menuAction()));
  EXPECT_EQ(win.Find<QSystemTrayIcon>("cTIcon")->contextMenu(), trayMenu);

  // While the toolbar cannot be used (a run under way, the editor open), neither can the
  // tray's copies of its commands; they come back with it.
  toolbar->setEnabled(false);
  // The tray menu is refilled when it is about to open, so the signal is sent by hand to see the
  // effect of the toolbar's state.
  Q_EMIT trayMenu->aboutToShow();
  ASSERT_EQ(trayMenu->actions().size(), 1);
  // One entry stays, to show the main window, so that the user can still get back to it.
  EXPECT_EQ(trayMenu->actions().front()->text(), QStringLiteral("顯示主視窗"));
  toolbar->setEnabled(true);
  Q_EMIT trayMenu->aboutToShow();
  EXPECT_TRUE(trayMenu->actions().contains(win.Action("tbrButton", 11)));
}

}  // namespace
}  // namespace qv
