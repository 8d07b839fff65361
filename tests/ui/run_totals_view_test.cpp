// The run as a whole in the main window: the progress panel's line and the tray icon's
// tooltip, at most a few times a second, cleared when the run ends.
#include <QLabel>
#include <QSystemTrayIcon>

#include "main_window_fixture.h"
#include "ui/controls/list_panel.h"
#include "ui/progress_receiver.h"

namespace qv {
namespace {

using test::MainWindowTest;
using ::testing::_;
using ::testing::Return;

constexpr qint64 kMiB = 1024 * 1024;

TEST_F(MainWindowTest, TheRunsFiguresShowInThePanelAndTheTrayTipUntilTheRunEnds) {
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  const QLabel* totals = win.Find<QLabel>("lblRunTotals");
  const QSystemTrayIcon* tray = win.Find<QSystemTrayIcon>("cTIcon");
  const QString idleTip = tray->toolTip();
  const QDateTime start = clock->Get();
  const auto at = [&](qint64 ms) { clock->Set(start.addMSecs(ms)); };
  ui::MainProgressSink sink(&w);
  sink.SetJobName(QStringLiteral("Docs"));
  sink.ShowProgressPanel(true);

  // Within the first second: no rate and no time left yet.
  sink.ShowRunTotals({10, 1, 1536});
  sink.Flush();  // what the next frame shows
  EXPECT_EQ(totals->text(), QStringLiteral("檔案 1／10（目前已知）　1.50 KB"));
  EXPECT_EQ(tray->toolTip(), QStringLiteral("「Docs」備份中\n檔案 1／10（目前已知）　1.50 KB"));
  // Files told of soon after change nothing on the screen.
  at(100);
  sink.ShowRunTotals({10, 2, 3072});
  sink.Flush();
  EXPECT_EQ(totals->text(), QStringLiteral("檔案 1／10（目前已知）　1.50 KB"));

  // After two seconds: 80 MB in 2 s, 934 files left at 300 files in 2 s.
  at(2000);
  sink.ShowRunTotals({1234, 300, 80 * kMiB});
  sink.Flush();
  const QString line =
      QStringLiteral("檔案 300／1,234（目前已知）　80.00 MB　每秒 40.00 MB　剩餘約 0:07");
  EXPECT_EQ(totals->text(), line);
  EXPECT_EQ(tray->toolTip(), QStringLiteral("「Docs」備份中\n") + line);
  // A large file being copied counts with its bytes so far.
  at(2300);
  sink.FileCopyProgress(10 * kMiB, 5 * kMiB, 0, 0, 0, kMiB);
  sink.Flush();
  EXPECT_THAT(totals->text(),
              test::QContains(QStringLiteral("檔案 300／1,234（目前已知）　85.00 MB")));
  // A file under way that the walk's count has not taken in yet is one of those known, and
  // its bytes left take time: 5 MB at 85 MB in 2.5 s.
  at(2500);
  sink.ShowRunTotals({301, 301, 85 * kMiB});
  at(2800);
  sink.FileCopyProgress(10 * kMiB, 5 * kMiB, 0, 0, 0, kMiB);
  sink.Flush();
  EXPECT_THAT(totals->text(), test::QContains(QStringLiteral("檔案 301／302（目前已知）")));
  EXPECT_THAT(totals->text(), test::QContains(QStringLiteral("剩餘約 0:01")));

  // The run ends: the line goes and the tooltip is what it was.
  sink.ShowProgressPanel(false);
  EXPECT_EQ(totals->text(), QString());
  EXPECT_EQ(tray->toolTip(), idleTip);
}

TEST_F(MainWindowTest, ARealRunEndsWithItsFiguresCleared) {
  WriteFile(QStringLiteral("src/a.txt"), QByteArray(200000, 'a'));
  WriteFile(QStringLiteral("src/sub/b.txt"), "bravo");
  WriteJobs({Job("Real")});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  const QLabel* totals = win.Find<QLabel>("lblRunTotals");
  const QSystemTrayIcon* tray = win.Find<QSystemTrayIcon>("cTIcon");
  const QString idleTip = tray->toolTip();
  win.RunJobHook() = nullptr;  // the real run driver
  ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
  win.JobList()->SelectRow(0);
  win.Action("mnuJobNow")->trigger();
  EXPECT_EQ(ReadFile(QStringLiteral("out/Real/a.txt")).size(), 200000);
  EXPECT_EQ(totals->text(), QString());
  EXPECT_EQ(tray->toolTip(), idleTip);
}

}  // namespace
}  // namespace qv
