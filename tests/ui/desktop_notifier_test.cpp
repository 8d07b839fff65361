// Runs nobody watches tell the desktop how they ended, through a notification service on the
// session bus (here a small fake one on a private bus of the test's own).
#include "ui/desktop_notifier.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>

#include "main_window_fixture.h"
#include "support/file_size_limit.h"
#include "support/private_bus.h"
#include "util/sys_error.h"

namespace qv::ui {
namespace {

class DesktopNotifierTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (!bus_.Start()) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(bus_.Offer(fake_));
  }
  // Loads the window with a job that copies and one that fails a file, both due now.
  FrmMain& LoadDueJobs() {
    WriteFile(QStringLiteral("src/a.txt"), "alpha");
    WriteFile(QStringLiteral("bad/b.txt"), "bravo");
    // A folder in the destination where a file of the source goes: that file fails.
    WriteFile(QStringLiteral("out/Bad/b.txt/inside.txt"), "inside");
    BackupJob bad = Job(QStringLiteral("Bad"), true, At(10, 0));
    bad.Source.Path = Path(QStringLiteral("bad/"));
    WriteJobs({Job(QStringLiteral("Good"), true, At(10, 0)), bad});
    data.jobFile.StartedFromCommandLine = true;  // loaded without the overdue prompt
    FrmMain& w = Load();
    MainWindowProbe win(w);
    data.jobFile.StartedFromCommandLine = false;
    win.RunJobHook() = {};  // real runs, with their logs
    w.UseNotificationBus(bus_.Connect(QStringLiteral("qv-window")));
    return w;
  }
  void Tick(FrmMain& w, int wanted) {
    MainWindowProbe(w).SchedulerTick();
    QTRY_COMPARE(fake_.shown.size(), wanted);
    QTest::qWait(50);
    EXPECT_EQ(fake_.shown.size(), wanted);
  }

  test::FakeNotifications fake_;  // outlives the bus that offers it
  test::PrivateBus bus_;
};

TEST_F(DesktopNotifierTest, AFailedRunIsAlwaysToldAndItsLogOpensOnAClick) {
  FrmMain& w = LoadDueJobs();
  MainWindowProbe win(w);
  QStringList opened;
  win.OpenLogHook() = [&](FrmMain*, const QString& path) { opened << path; };
  Tick(w, 1);  // the run that went well says nothing by default
  const test::ShownNotice& failed = fake_.shown[0];
  EXPECT_EQ(failed.app, QStringLiteral("Quorvane"));
  EXPECT_EQ(failed.summary, QStringLiteral("備份失敗：Bad"));
  EXPECT_TRUE(failed.body.contains(QStringLiteral("失敗 1 個")));
  EXPECT_EQ(failed.urgency, 2);
  EXPECT_EQ(failed.timeout, 0);  // stays until closed
  ASSERT_EQ(failed.actions.size(), 2);
  EXPECT_EQ(failed.actions[0], QStringLiteral("default"));

  EXPECT_TRUE(failed.body.endsWith(QStringLiteral("\n按一下可開啟日誌檔。")));

  // A click on another notification opens nothing; a click on this one opens the run's log.
  bus_.Emit(QStringLiteral("ActionInvoked"), {uint(99), QStringLiteral("default")});
  bus_.Emit(QStringLiteral("ActionInvoked"),
            {test::FakeNotifications::kFirstId, QStringLiteral("default")});
  QTRY_COMPARE(opened.size(), 1);
  ASSERT_FALSE(data.logs.Rows().empty());
  EXPECT_EQ(opened[0], data.logs.Rows().back().fields[7]);
  EXPECT_TRUE(QFile::exists(opened[0]));
  bus_.Emit(QStringLiteral("ActionInvoked"),
            {test::FakeNotifications::kFirstId, QStringLiteral("default")});
  QTest::qWait(100);
  EXPECT_EQ(opened.size(), 1);  // once taken, a notification is done
}

TEST_F(DesktopNotifierTest, RunsThatWentWellAreToldWhenTheUserAsks) {
  FrmMain& w = LoadDueJobs();
  MainWindowProbe win(w);
  win.Action("mnuNotifySuccess")->trigger();
  EXPECT_EQ(Stored(QStringLiteral("NotifySuccess")), QStringLiteral("True"));
  Tick(w, 2);
  EXPECT_EQ(fake_.shown[0].summary, QStringLiteral("備份完成：Good"));
  EXPECT_EQ(fake_.shown[0].urgency, 1);
  EXPECT_EQ(fake_.shown[1].summary, QStringLiteral("備份失敗：Bad"));
}

// A run whose log could not be written (files limited as a full disk limits them) is told
// even when it went well, with the system's reason and the log's path; nothing to click.
TEST_F(DesktopNotifierTest, ARunWhoseLogCouldNotBeWrittenIsTold) {
  for (int i = 0; i < 100; ++i) WriteFile(QStringLiteral("src/file-%1.txt").arg(i), "x");
  FrmMain& w = LoadDueJobs();
  {
    test::FileSizeLimit limit(8192);
    Tick(w, 2);
  }
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/Good/file-99.txt"))));
  const test::ShownNotice& good = fake_.shown[0];
  EXPECT_EQ(good.summary, QStringLiteral("備份完成：Good"));
  EXPECT_EQ(good.urgency, 2);
  EXPECT_TRUE(good.actions.isEmpty());
  const QString failure = data.runLog.FailureText();
  ASSERT_FALSE(failure.isEmpty());
  EXPECT_TRUE(failure.contains(SysError::Of(EFBIG).text()));
  EXPECT_TRUE(good.body.endsWith(QLatin1Char('\n') + failure)) << good.body.toStdString();
  EXPECT_TRUE(fake_.shown[1].body.endsWith(QLatin1Char('\n') + failure));
}

}  // namespace
}  // namespace qv::ui
