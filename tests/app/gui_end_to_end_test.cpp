// The real program on a real X display (Xvfb): a job due a few seconds after start-up runs
// by itself and its next run is saved; later starts are answered by the running window.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "app/gui_start.h"
#include "app/headless_run.h"
#include "lock_holder.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/date_value.h"
#include "util/run_control.h"

namespace qv {
namespace {

// An Xvfb server on a display number it picks itself (so that servers started side by side
// by parallel tests never share one), stopped with the object.
class Xvfb {
 public:
  // Returns true only once the server has written its display number, so that a program started
  // afterwards finds it ready. False when Xvfb is not found, does not start within 5 s, or gives
  // no number in about 20 s.
  bool Start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) return false;
    // -displayfd: the server takes the first free number and writes it once it is ready.
    process_.start(program,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!process_.waitForStarted(5000)) return false;
    QElapsedTimer waited;
    waited.start();
    // Waits in slices of at most 500 ms and tests the state between them, so that a server that
    // exits early ends the wait long before the 20 s are up.
    while (!process_.canReadLine() && waited.elapsed() < 20000 &&
           process_.state() == QProcess::Running)
      process_.waitForReadyRead(500);
    // A line "99" gives the display ":99".
    const QByteArray number = process_.readLine().trimmed();
    if (number.isEmpty()) return false;
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
  }
  // Asks the server to end and kills it only after 5 s. The last wait lets a killed process be
  // collected before the QProcess goes away.
  ~Xvfb() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(5000)) process_.kill();
      process_.waitForFinished(2000);
    }
  }
  QString Display() const { return display_; }

 private:
  QProcess process_;
  QString display_;
};

// Runs the built program as a process of its own, with the test's folder as its home, and judges
// it by exit codes and the files it leaves. Each test has its own X server, which outlives the
// processes started in the test body.
class GuiEndToEndTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    program_ = QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane");
    ASSERT_TRUE(QFileInfo(program_).isExecutable()) << program_.toStdString();
    if (!xvfb_.Start()) GTEST_SKIP() << "Xvfb is not installed";
  }
  // Starts from the caller's environment and replaces what would tie the program to the user's
  // desktop, settings or locale. Needs a started xvfb_, whose display it passes on.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited value such as "offscreen" would keep Qt off the X server.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), xvfb_.Display());
    env.insert(QStringLiteral("QUORVANE_HOME"), Home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral(".run")));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // This address leads to no bus, so the program cannot reach the one of the desktop session.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/quorvane-test-bus"));
    QDir().mkpath(Path(QStringLiteral(".run")));
    // The XDG rules want the runtime folder open to its owner alone, which mkpath does not see to.
    QFile::setPermissions(Path(QStringLiteral(".run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
  }
  // Parses the file anew at each call, so that polling sees what the running program saved last.
  std::vector<BackupJob> StoredJobs() const {
    std::vector<BackupJob> table;
    ReadJobTable(ReadFile(QStringLiteral("Backup.rtm")), table, true);  // read as stored
    return table;
  }
  static void Stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) p.kill();
    p.waitForFinished(2000);
  }

  Xvfb xvfb_;
  QString program_;
};

TEST_F(GuiEndToEndTest, AJobDueSoonAfterStartUpRunsByItselfAndItsNextRunIsSaved) {
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  WriteFile(QStringLiteral("src/sub/b.txt"), "bravo");
  BackupJob job;
  job.Name = QStringLiteral("Soon");
  job.Active = true;
  job.Source.Path = Path(QStringLiteral("src/"));
  job.Destination.Path = Path(QStringLiteral("out/"));
  job.FileTypes = QStringLiteral("*.*");
  job.SubFolders = true;
  job.EveryMinutes = 10;
  const QDateTime due = Now().addSecs(4);  // the real clock: the program runs on its own
  job.NextRun = RoundToSecond(ToDateValue(due));
  WriteFile(QStringLiteral("Backup.rtm"), WriteJobTable({job}));
  // Read back from the table, so that later comparisons start from the value the program reads,
  // after its trip through text.
  const DateValue dueValue = StoredJobs().at(0).NextRun;

  QProcess app;
  app.setProcessEnvironment(Environment());
  app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  app.start(program_, {});
  ASSERT_TRUE(app.waitForStarted(5000));

  QElapsedTimer waited;
  waited.start();
  bool saved = false;
  while (waited.elapsed() < 40000 && app.state() == QProcess::Running) {
    const std::vector<BackupJob> stored = StoredJobs();
    // Both dates must have moved: LastRun shows that the run was recorded, NextRun that the
    // schedule went on. An empty table just means another try.
    if (!stored.empty() && stored[0].LastRun > 0 && stored[0].NextRun > dueValue) {
      saved = true;
      break;
    }
    QThread::msleep(200);
  }
  EXPECT_EQ(app.state(), QProcess::Running) << "the program ended by itself";
  ASSERT_TRUE(saved) << "the due job did not run within 40 s";

  const BackupJob stored = StoredJobs().at(0);
  // A DateValue counts days, so ten minutes are 10/1440 and the tolerance of 1/86400 is one
  // second: due at 12:00:04, next due at 12:10:04.
  EXPECT_NEAR(stored.NextRun, dueValue + 10.0 / 1440.0, 1.0 / 86400.0);
  EXPECT_GE(stored.LastRun, dueValue);
  EXPECT_EQ(ReadFile(QStringLiteral("out/a.txt")), "alpha");
  EXPECT_EQ(ReadFile(QStringLiteral("out/sub/b.txt")), "bravo");
  // Each run adds one row ending in CR LF, so counting line ends counts runs.
  EXPECT_EQ(ReadFile(QStringLiteral("Log/RADove.log")).count("\r\n"), 1);

  // Later starts while this one runs: without names the window answers, with names it runs
  // them itself; names it does not know are told.
  const auto start = [&](const QStringList& arguments) {
    QProcess later;
    later.setProcessEnvironment(Environment());
    later.start(program_, arguments);
    EXPECT_TRUE(later.waitForFinished(15000));
    return later.exitCode();
  };
  // Kept to show that neither the start without names nor the one with an unknown name changes the
  // table.
  const QByteArray table = ReadFile(QStringLiteral("Backup.rtm"));
  EXPECT_EQ(start({}), 0);
  EXPECT_EQ(start({QStringLiteral("Nobody")}), kExitUnknownName);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), table);
  WriteFile(QStringLiteral("src/c.txt"), "charlie");
  // The job is stored as "Soon", so this also shows that names are matched without regard to case.
  // c.txt is new since the first run; its copy can only come from this one.
  EXPECT_EQ(start({QStringLiteral("soon")}), 0);
  const auto logRows = [&] { return ReadFile(QStringLiteral("Log/RADove.log")).count("\r\n"); };
  // The row gets up to 20 s to appear, as the end of the start is not taken as proof that it is
  // written.
  waited.restart();
  while (waited.elapsed() < 20000 && logRows() < 2) QThread::msleep(100);
  EXPECT_EQ(logRows(), 2);
  EXPECT_EQ(ReadFile(QStringLiteral("out/c.txt")), "charlie");
  EXPECT_EQ(app.state(), QProcess::Running);
  Stop(app);
}

// A window started with job names ends after them with the status a run without a display
// gives; "--" ends the options, so that a job may be named like one.
TEST_F(GuiEndToEndTest, AWindowStartedWithNamesEndsWithTheStatusOfItsRuns) {
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  // The next run lies a day ahead, so that no job comes due during the test and only the names
  // given start one.
  const auto job = [&](const QString& name, const QString& source, const QString& destination) {
    BackupJob j;
    j.Name = name;
    j.Active = true;
    j.Source.Path = Path(source);
    j.Destination.Path = Path(destination);
    j.FileTypes = QStringLiteral("*.*");
    j.SubFolders = true;
    j.EveryDays = 1;
    j.NextRun = ToDateValue(Now().addDays(1));
    return j;
  };
  // "Gone" has a source folder that is never made, so its run must fail.
  WriteFile(
      QStringLiteral("Backup.rtm"),
      WriteJobTable(
          {job(QStringLiteral("Good"), QStringLiteral("src/"), QStringLiteral("out/")),
           job(QStringLiteral("Gone"), QStringLiteral("missing/"), QStringLiteral("out2/")),
           job(QStringLiteral("--service"), QStringLiteral("src/"), QStringLiteral("out3/"))}));
  struct Case {
    QStringList arguments;
    int status;
  } cases[] = {
      {{QStringLiteral("Nobody")}, kExitUnknownName},
      {{QStringLiteral("Good"), QStringLiteral("Nobody")}, kExitUnknownName},
      {{QStringLiteral("Gone")}, kExitFailures},
      {{QStringLiteral("Good")}, kExitOk},
      {{QStringLiteral("--"), QStringLiteral("--service")}, kExitOk},
  };
  for (const Case& c : cases) {
    QProcess run;
    run.setProcessEnvironment(Environment());
    run.start(program_, c.arguments);
    ASSERT_TRUE(run.waitForFinished(60000)) << c.arguments.join(u' ').toStdString();
    // An exit code means something only after a normal exit, so a crash is told apart first.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), c.status)
        << c.arguments.join(u' ').toStdString() << run.readAllStandardError().constData();
  }
  // The copy in out3 shows that "--service" after "--" ran as a job and was not taken as an
  // option.
  EXPECT_EQ(ReadFile(QStringLiteral("out/a.txt")), "alpha");
  EXPECT_EQ(ReadFile(QStringLiteral("out3/a.txt")), "alpha");
}

// The holder has the data folder locked before the program starts and keeps it until the test
// ends, so the start must give up with its own exit code instead of opening a window.
TEST_F(GuiEndToEndTest, AStartWhileARunWithoutAWindowHoldsTheFolderEndsAtOnce) {
  WriteFile(QStringLiteral("Backup.rtm"), WriteJobTable({}));
  test::LockHolder holder(Home());
  // Without the lock in place, the exit code below would prove nothing.
  ASSERT_TRUE(holder.Locked());
  QProcess second;
  second.setProcessEnvironment(Environment());
  second.start(program_, {});
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitCode(), kGuiExitLocked);
  EXPECT_TRUE(second.readAllStandardError().contains("Quorvane"));
}

}  // namespace
}  // namespace qv
