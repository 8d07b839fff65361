// quorvane --service as systemd would start it: no display, a data folder of its own, stopped
// by SIGTERM.
#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <memory>

#include "app/lock_holder.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "model/next_run.h"
#include "support/file_size_limit.h"
#include "support/private_bus.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/date_value.h"
#include "util/locale_text.h"

namespace qv {
namespace {

constexpr int kDeadlineMs = 60000;

// Polls done until it holds or the deadline passes.
template <typename Done>
bool Eventually(const Done& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > kDeadlineMs) return false;
    QThread::msleep(20);
  }
  return true;
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(work_.isValid());
  }
  void TearDown() override {
    for (auto& service : services_) {
      if (service->state() == QProcess::NotRunning) continue;
      service->kill();
      service->waitForFinished();
    }
  }

  QString Home(const QString& name = {}) const { return home_.path() + QLatin1Char('/') + name; }
  QString Work(const QString& relative) const { return work_.path() + QLatin1Char('/') + relative; }

  static void MakeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // A daily copy job of Work(name + "/src/") into Work(name + "/dst/"), due at nextRun.
  BackupJob Job(const QString& name, DateValue nextRun, bool active = true) {
    BackupJob job;
    job.Active = active;
    job.Name = name;
    job.Source.Path = Work(name + QStringLiteral("/src/"));
    job.Destination.Path = Work(name + QStringLiteral("/dst/"));
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.CreateSourceFolder = true;
    job.EveryDays = 1;
    job.NextRun = nextRun;
    MakeFile(job.Source.Path + QStringLiteral("a.txt"), "alpha");
    MakeFile(job.Source.Path + QStringLiteral("sub/b.txt"), "beta");
    return job;
  }
  bool Copied(const QString& name) const {
    return QFile::exists(Work(name + QStringLiteral("/dst/src/sub/b.txt")));
  }

  // Written in place, as an editor or a copy would: the service must see the change all the
  // same.
  void WriteJobs(const std::vector<BackupJob>& jobs) {
    MakeFile(Home(QStringLiteral("Backup.rtm")), WriteJobTable(jobs));
  }
  std::vector<BackupJob> ReadJobs() const {
    std::vector<BackupJob> jobs;
    ReadJobTable(ReadBytes(Home(QStringLiteral("Backup.rtm"))), jobs, true);
    return jobs;
  }

  // Starts a service; its standard error stream goes to Work(errName). fileLimitKib: its files
  // may not grow beyond that many KiB (none when 0).
  QProcess& Start(const QString& errName = QStringLiteral("service.err"), int fileLimitKib = 0) {
    services_.push_back(std::make_unique<QProcess>());
    QProcess& process = *services_.back();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A display is there: the service needs none and must not become the window.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVANE_HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Work(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Work(QStringLiteral("data")));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The session bus of the test (none unless it set one up), never the developer's own.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               busAddress_.isEmpty() ? QStringLiteral("unix:path=/nonexistent/quorvane-test-bus")
                                     : busAddress_);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work_.path());
    process.setStandardErrorFile(Work(errName));
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane");
    if (fileLimitKib > 0)
      process.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"), QString::fromLatin1(test::kLimitedFilesScript),
                     QString::number(fileLimitKib), program, QStringLiteral("--service")});
    else
      process.start(program, {QStringLiteral("--service")});
    EXPECT_TRUE(process.waitForStarted(30000));
    return process;
  }
  QString Errors(const QString& errName = QStringLiteral("service.err")) const {
    return QString::fromUtf8(ReadBytes(Work(errName)));
  }
  bool Said(const QString& text) const { return Errors().contains(text); }

  // SIGTERM, then the exit status of a normal end (-1 for any other end).
  static int Stop(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(kDeadlineMs)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // Holds the data folder's lock as another instance would, once the service has let it go;
  // nothing when it never does.
  std::unique_ptr<test::LockHolder> HoldFolder() const {
    std::unique_ptr<test::LockHolder> holder;
    const bool locked = Eventually([&] {
      holder = std::make_unique<test::LockHolder>(home_.path());
      return holder->Locked();
    });
    if (!locked) holder.reset();
    return holder;
  }

  // Entries of the data folder other than the program's own files: temporaries of saves.
  QStringList Strays() const {
    QStringList entries =
        QDir(home_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const char* own : {"Backup.rtm", "Exc.txt", "FileType.txt", "Log", "Service.lock"})
      entries.removeAll(QString::fromLatin1(own));
    entries += QDir(Home(QStringLiteral("Log")))
                   .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    return entries;
  }

  QTemporaryDir home_;
  QTemporaryDir work_;
  QString busAddress_;
  std::vector<std::unique_ptr<QProcess>> services_;
};

// Due jobs run, overdue ones at once; inactive overdue ones only move on; a job table
// rewritten meanwhile is read again; SIGTERM while idle ends the service at once.
TEST_F(ServiceTest, RunsDueJobsAndReadsTheJobTableAgainWhenItChanges) {
  const DateValue started = ToDateValue(QDateTime::currentDateTime().addSecs(-1));
  WriteJobs({Job(QStringLiteral("Soon"), ToDateValue(QDateTime::currentDateTime().addSecs(3)))});
  QProcess& service = Start();

  ASSERT_TRUE(Eventually([&] { return Said(QStringLiteral("「Soon」備份完成")); }))
      << Errors().toStdString();
  EXPECT_TRUE(Copied(QStringLiteral("Soon")));
  EXPECT_TRUE(
      Said(QStringLiteral("「Soon」開始備份\n「Soon」備份完成：已複製 2、未變更 0、失敗 0")))
      << Errors().toStdString();

  // Rewritten as another instance would: under the folder's lock, once the tick is over.
  std::unique_ptr<test::LockHolder> holder = HoldFolder();
  ASSERT_TRUE(holder);
  std::vector<BackupJob> jobs = ReadJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_GE(jobs[0].LastRun, started);
  EXPECT_GT(jobs[0].NextRun, ToDateValue(QDateTime::currentDateTime()));
  const DateValue longAgo = ToDateValue(QDate(2020, 1, 1), QTime(1, 0));
  jobs.push_back(Job(QStringLiteral("Missed"), longAgo));
  jobs.push_back(Job(QStringLiteral("Off"), longAgo, /*active=*/false));
  WriteJobs(jobs);
  holder.reset();
  ASSERT_TRUE(Eventually([&] { return Said(QStringLiteral("「Missed」備份完成")); }))
      << Errors().toStdString();
  EXPECT_TRUE(Said(QStringLiteral("備份排程已重新載入（3 個）")));
  EXPECT_TRUE(Copied(QStringLiteral("Missed")));
  EXPECT_FALSE(Copied(QStringLiteral("Off")));
  ASSERT_TRUE(HoldFolder());  // the tick's last save is done
  jobs = ReadJobs();
  ASSERT_EQ(jobs.size(), 3u);
  for (const BackupJob& job : jobs)
    EXPECT_GT(job.NextRun, ToDateValue(QDateTime::currentDateTime())) << job.Name.toStdString();
  EXPECT_EQ(jobs[2].LastRun, 0);
  EXPECT_EQ(Errors().count(QStringLiteral("開始備份")), 2) << Errors().toStdString();

  EXPECT_EQ(Stop(service), 0);
  EXPECT_TRUE(Errors().endsWith(QStringLiteral("Quorvane 排程服務已結束。\n")))
      << Errors().toStdString();
  EXPECT_FALSE(Said(QStringLiteral("正在結束目前的備份"))) << "no run was under way";
  EXPECT_EQ(Strays(), QStringList());
}

// The service takes the folder only for a tick with due jobs: while another instance holds it
// nothing runs, and once that one is gone the job runs. A second service never starts.
// The service loads the job table as the window does: an inactive overdue job moves to its
// next slot, where a refused day does not count for it, and the move is saved.
TEST_F(ServiceTest, InactiveOverdueJobsMoveOnAsTheWindowMovesThem) {
  const DateValue missed = ToDateValue(QDate(2020, 1, 1), QTime(1, 0));
  BackupJob off = Job(QStringLiteral("Off"), missed, /*active=*/false);
  const DateValue next = ScheduleNextRun(off);
  // The day of that slot is refused: the tick would move the job past it.
  off.RefusedDays = 1 << WeekdaySundayFirst(DatePart(next));
  ASSERT_EQ(ScheduleNextRun(off), next);
  ASSERT_GT(AdvanceNextRun(off), next);
  WriteJobs({off});
  QProcess& service = Start();
  std::vector<BackupJob> jobs;
  ASSERT_TRUE(Eventually([&] {
    jobs = ReadJobs();
    return jobs.size() == 1 && jobs[0].NextRun != missed;
  })) << Errors().toStdString();
  EXPECT_EQ(jobs[0].NextRun, next);
  EXPECT_FALSE(Copied(QStringLiteral("Off")));
  EXPECT_EQ(Stop(service), 0);
}

// The service runs without LANG; a table an earlier version wrote under en_US keeps its
// dates there: the job is not taken as due, and the next save keeps its time.
TEST_F(ServiceTest, ATableWrittenUnderAnotherLocaleKeepsItsDates) {
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
  const DateValue later = ToDateValue(QDate(2030, 12, 25), QTime(13, 0));
  QByteArray table =
      WriteJobTable({Job(QStringLiteral("Soon"), ToDateValue(QDateTime::currentDateTime())),
                     Job(QStringLiteral("US"), later)});
  ASSERT_EQ(table.count(GeneralDateText(later).toUtf8()), 1);
  table.replace(GeneralDateText(later).toUtf8(), "12/25/2030 1:00:00 PM");
  MakeFile(Home(QStringLiteral("Backup.rtm")), table);
  QProcess& service = Start();
  ASSERT_TRUE(Eventually([&] { return Said(QStringLiteral("「Soon」備份完成")); }))
      << Errors().toStdString();
  ASSERT_TRUE(HoldFolder());  // the tick's save is done
  const std::vector<BackupJob> jobs = ReadJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].NextRun, later);
  EXPECT_FALSE(Copied(QStringLiteral("US")));
  EXPECT_FALSE(Said(QStringLiteral("「US」")));
  EXPECT_EQ(Stop(service), 0);
}

TEST_F(ServiceTest, LeavesTheFolderToItsHolderAndNeverRunsTwice) {
  WriteJobs({Job(QStringLiteral("Due"), ToDateValue(QDate(2020, 1, 1), QTime(1, 0)))});
  const QByteArray table = ReadBytes(Home(QStringLiteral("Backup.rtm")));
  test::LockHolder holder(home_.path());
  ASSERT_TRUE(holder.Locked());
  QProcess& service = Start();
  ASSERT_TRUE(Eventually([&] { return Said(QStringLiteral("另一個 Quorvane 正在使用資料夾")); }))
      << Errors().toStdString();
  EXPECT_FALSE(Copied(QStringLiteral("Due")));
  EXPECT_EQ(ReadBytes(Home(QStringLiteral("Backup.rtm"))), table);

  QProcess& second = Start(QStringLiteral("second.err"));
  ASSERT_TRUE(second.waitForFinished(kDeadlineMs));
  EXPECT_EQ(second.exitCode(), 3);
  EXPECT_EQ(Errors(QStringLiteral("second.err")).count(QLatin1Char('\n')), 1)
      << Errors(QStringLiteral("second.err")).toStdString();

  holder.Kill();
  ASSERT_TRUE(Eventually([&] { return Said(QStringLiteral("「Due」備份完成")); }))
      << Errors().toStdString();
  EXPECT_TRUE(Copied(QStringLiteral("Due")));
  EXPECT_GT(ReadJobs()[0].LastRun, 0);
  EXPECT_EQ(Stop(service), 0);
}

// SIGTERM during a run stops it as the cancel button does: the copy under way is undone, the
// log says so, the job table holds the run, and the service ends with status 0.
TEST_F(ServiceTest, ASignalDuringARunStopsItAndSavesItsResults) {
  BackupJob job = Job(QStringLiteral("Big"), ToDateValue(QDate(2020, 1, 1), QTime(1, 0)));
  {
    QFile huge(job.Source.Path + QStringLiteral("huge.bin"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(4) << 30));  // sparse: reading it costs no disk
  }
  WriteJobs({job});
  QProcess& service = Start();
  ASSERT_TRUE(Eventually([&] { return Said(QStringLiteral("「Big」開始備份")); }))
      << Errors().toStdString();
  EXPECT_EQ(Stop(service), 0);
  EXPECT_TRUE(Said(QStringLiteral("「Big」備份中斷"))) << Errors().toStdString();
  EXPECT_TRUE(Said(QStringLiteral("正在結束目前的備份")));

  EXPECT_GT(ReadJobs()[0].LastRun, 0);
  const QStringList logs =
      QDir(Home(QStringLiteral("Log"))).entryList({QStringLiteral("*.txt")}, QDir::Files);
  ASSERT_EQ(logs.size(), 1);
  EXPECT_TRUE(test::ReadRunLogLines(Home(QStringLiteral("Log/")) + logs[0])
                  .contains(QStringLiteral("備份執行狀態　　　：備份中斷")));
  EXPECT_FALSE(QFile::exists(Work(QStringLiteral("Big/dst/src/huge.bin"))));
  const QStringList partial = QDir(Work(QStringLiteral("Big/dst/src")))
                                  .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  EXPECT_EQ(partial, QStringList());
  EXPECT_EQ(Strays(), QStringList());
}

// A run of the service that fails tells the session through the notification service, with
// its log's path; one that went well says nothing unless the user asked for it.
TEST_F(ServiceTest, AFailedRunIsToldToTheSession) {
  test::PrivateBus bus;
  if (!bus.Start()) GTEST_SKIP() << "dbus-daemon is not installed";
  test::FakeNotifications fake;
  ASSERT_TRUE(bus.Offer(fake));
  busAddress_ = bus.Address();
  const DateValue soon = ToDateValue(QDateTime::currentDateTime().addSecs(2));
  BackupJob bad = Job(QStringLiteral("Bad"), soon);
  // A folder in the destination where a file of the source goes: that file fails.
  MakeFile(bad.Source.Path + QStringLiteral("blocked.txt"), "blocked");
  MakeFile(bad.Destination.Path + QStringLiteral("src/blocked.txt/inside.txt"), "inside");
  WriteJobs({Job(QStringLiteral("Good"), soon), bad});
  QProcess& service = Start();
  const auto seen = [&](int count) {
    return Eventually([&] {
      QCoreApplication::processEvents();
      return fake.shown.size() >= count && Said(QStringLiteral("「Bad」備份完成"));
    });
  };
  ASSERT_TRUE(seen(1)) << Errors().toStdString();
  EXPECT_EQ(Stop(service), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(fake.shown.size(), 1);
  const test::ShownNotice& shown = fake.shown[0];
  EXPECT_EQ(shown.summary, QStringLiteral("備份失敗：Bad"));
  EXPECT_EQ(shown.urgency, 2);
  EXPECT_TRUE(shown.actions.isEmpty());  // nothing to click: the service has no window
  const qsizetype at = shown.body.indexOf(QStringLiteral("日誌檔："));
  ASSERT_GE(at, 0) << shown.body.toStdString();
  EXPECT_TRUE(QFile::exists(shown.body.mid(at + 4).trimmed())) << shown.body.toStdString();
}

// A run whose log could not be written (files limited as a full disk limits them) says so on
// the standard error stream and in its notification, with the system's reason and the path.
TEST_F(ServiceTest, ARunLogThatCannotBeWrittenIsSaidAndTold) {
  test::PrivateBus bus;
  if (!bus.Start()) GTEST_SKIP() << "dbus-daemon is not installed";
  test::FakeNotifications fake;
  ASSERT_TRUE(bus.Offer(fake));
  busAddress_ = bus.Address();
  BackupJob job = Job(QStringLiteral("Good"), ToDateValue(QDateTime::currentDateTime().addSecs(2)));
  for (int i = 0; i < 100; ++i)
    MakeFile(job.Source.Path + QStringLiteral("file-%1.txt").arg(i), "x");
  WriteJobs({job});
  QProcess& service = Start(QStringLiteral("service.err"), 4);
  ASSERT_TRUE(Eventually([&] {
    QCoreApplication::processEvents();
    return !fake.shown.empty() && Said(QStringLiteral("無法寫入執行日誌"));
  })) << Errors().toStdString();
  EXPECT_EQ(Stop(service), 0);
  EXPECT_TRUE(Copied(QStringLiteral("Good")));
  const QString err = Errors();
  const qsizetype at = err.indexOf(QStringLiteral("無法寫入執行日誌"));
  const QString line = err.mid(at, err.indexOf(QLatin1Char('\n'), at) - at);
  EXPECT_TRUE(line.contains(QStringLiteral("錯誤：%1 - ").arg(EFBIG))) << line.toStdString();
  EXPECT_TRUE(line.contains(Home(QStringLiteral("Log/")))) << line.toStdString();
  const test::ShownNotice& shown = fake.shown[0];
  EXPECT_EQ(shown.summary, QStringLiteral("備份完成：Good"));
  EXPECT_EQ(shown.urgency, 2);
  EXPECT_TRUE(shown.body.endsWith(QLatin1Char('\n') + line)) << shown.body.toStdString();
}

}  // namespace
}  // namespace qv
