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

#include "main_window_fixture.h"

namespace qv::ui {
namespace {

struct Shown {
  QString app, icon, summary, body;
  QStringList actions;
  int urgency = -1;
  int timeout = 0;
};

// The part of the freedesktop notification service the program uses.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  QList<Shown> shown;
 public Q_SLOTS:
  uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints,
              int timeout) {
    shown.append({app, icon, summary, body, actions,
                  hints.value(QStringLiteral("urgency"), -1).toInt(), timeout});
    return static_cast<uint>(shown.size()) + 40;
  }
};

// A session bus of the test's own.
class PrivateBus {
 public:
  bool Start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) return false;
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000)) return false;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }
  QDBusConnection Connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
  }
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("qv-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("qv-window"));
    daemon_.kill();
    daemon_.waitForFinished(2000);
  }

 private:
  QProcess daemon_;
  QString address_;
};

class DesktopNotifierTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (!bus_.Start()) GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection service = bus_.Connect(QStringLiteral("qv-service"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake_,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
  }
  // Loads the window with a job that copies and one that fails a file, both due now.
  FrmMain& LoadDueJobs() {
    WriteFile(QStringLiteral("src/a.txt"), "alpha");
    WriteFile(QStringLiteral("bad/b.txt"), "bravo");
    ::mkfifo(QFile::encodeName(Path(QStringLiteral("bad/pipe"))).constData(), 0600);
    BackupJob bad = Job(QStringLiteral("Bad"), true, At(10, 0));
    bad.Source.Path = Path(QStringLiteral("bad/"));
    WriteJobs({Job(QStringLiteral("Good"), true, At(10, 0)), bad});
    data.jobFile.StartedFromCommandLine = true;  // loaded without the overdue prompt
    FrmMain& w = Load();
    data.jobFile.StartedFromCommandLine = false;
    w.RunJobHook = {};  // real runs, with their logs
    w.UseNotificationBus(bus_.Connect(QStringLiteral("qv-window")));
    return w;
  }
  void Tick(FrmMain& w, int wanted) {
    w.TimerMin_Timer();
    QTRY_COMPARE(fake_.shown.size(), wanted);
    QTest::qWait(50);
    EXPECT_EQ(fake_.shown.size(), wanted);
  }

  PrivateBus bus_;
  FakeNotifications fake_;
};

TEST_F(DesktopNotifierTest, AFailedRunIsAlwaysToldAndItsLogOpensOnAClick) {
  FrmMain& w = LoadDueJobs();
  QStringList opened;
  w.OpenLogHook = [&](FrmMain*, const QString& path) { opened << path; };
  Tick(w, 1);  // the run that went well says nothing by default
  const Shown& failed = fake_.shown[0];
  EXPECT_EQ(failed.app, QStringLiteral("Quorvane"));
  EXPECT_EQ(failed.summary, QStringLiteral("備份失敗：Bad"));
  EXPECT_TRUE(failed.body.contains(QStringLiteral("失敗 1 個")));
  EXPECT_EQ(failed.urgency, 2);
  EXPECT_EQ(failed.timeout, 0);  // stays until closed
  ASSERT_EQ(failed.actions.size(), 2);
  EXPECT_EQ(failed.actions[0], QStringLiteral("default"));

  // A click on another notification, or a closed one, opens nothing.
  QDBusConnection service = QDBusConnection(QStringLiteral("qv-service"));
  const auto emitSignal = [&](const QString& name, const QVariantList& arguments) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), name);
    signal.setArguments(arguments);
    service.send(signal);
  };
  emitSignal(QStringLiteral("ActionInvoked"), {uint(99), QStringLiteral("default")});
  emitSignal(QStringLiteral("ActionInvoked"), {uint(41), QStringLiteral("default")});
  QTRY_COMPARE(opened.size(), 1);
  ASSERT_FALSE(data.logs.Rows().empty());
  EXPECT_EQ(opened[0], data.logs.Rows().back().fields[7]);
  EXPECT_TRUE(QFile::exists(opened[0]));
  emitSignal(QStringLiteral("ActionInvoked"), {uint(41), QStringLiteral("default")});
  QTest::qWait(100);
  EXPECT_EQ(opened.size(), 1);  // once taken, a notification is done
}

TEST_F(DesktopNotifierTest, RunsThatWentWellAreToldWhenTheUserAsks) {
  FrmMain& w = LoadDueJobs();
  w.mnuNotifySuccess->trigger();
  EXPECT_EQ(Stored(QStringLiteral("NotifySuccess")), QStringLiteral("True"));
  Tick(w, 2);
  EXPECT_EQ(fake_.shown[0].summary, QStringLiteral("備份完成：Good"));
  EXPECT_EQ(fake_.shown[0].urgency, 1);
  EXPECT_EQ(fake_.shown[1].summary, QStringLiteral("備份失敗：Bad"));
}

}  // namespace
}  // namespace qv::ui

#include "desktop_notifier_test.moc"
