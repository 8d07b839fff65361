// The program started as a shortcut would start it, without a display.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <memory>

#include "app/lock_holder.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "support/file_size_limit.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/run_control.h"
#include "util/text_codec.h"

namespace qv {
namespace {

// What one run of the program left behind. A status of -1 means that it gave no exit code of its
// own: it was ended by a signal, or never got as far as ending in time.
struct Outcome {
  int status = -1;
  QString out;
  QString err;
};

// Each test gets two fresh folders: home_, given to the program as QUORVANE_HOME, holds the job
// table Backup.rtm and the Log folder; work_ holds sources, destinations and the XDG folders. A
// test lays out files with MakeFile, stores jobs with WriteJobs, starts the real program with Run,
// and then judges it from outside by its status, its two streams and what is on disk. MakeFile and
// WriteJobs have to come before Run, as the program reads the table in its own process.
class HeadlessRunTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps googletest from running the test body, so no test goes on with an
  // empty path as its folder.
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(work_.isValid());
  }

  QString Home() const { return home_.path(); }
  QString Work(const QString& relative) const { return work_.path() + QLatin1Char('/') + relative; }

  // Creates the parent folders and replaces a file that is already there. The file is closed when
  // the helper returns, so a program started next sees all the bytes. A failed ASSERT leaves this
  // helper, not the test that called it.
  void MakeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // A file that cannot be opened reads as empty. That lets a test poll a file that may not exist
  // yet, but it also means that an empty result does not prove the file is there.
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // A full-tree job that has been due since 1 January 2020, 01:00, so a run has to move NextRun
  // forward. With CreateSourceFolder set, the source folder's own name is kept below the
  // destination: "src/" to "dst/" puts a.txt at dst/src/a.txt, the path the tests look for.
  BackupJob Job(const QString& name, const QString& source, const QString& destination) {
    BackupJob job;
    job.Active = true;
    job.Name = name;
    job.Source.Path = source;
    job.Destination.Path = destination;
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.CreateSourceFolder = true;
    job.EveryDays = 1;
    job.NextRun = ToDateValue(QDate(2020, 1, 1), QTime(1, 0));
    return job;
  }

  // Replaces the whole table. Tests that use ReadJobs rely on the jobs coming back in the order
  // given here.
  void WriteJobs(const std::vector<BackupJob>& jobs) {
    MakeFile(Home() + QStringLiteral("/Backup.rtm"), WriteJobTable(jobs));
  }

  // Uses EXPECT because ASSERT needs a function that returns void. If the file cannot be opened
  // the list is read from no bytes, so callers check its size before they index it.
  std::vector<BackupJob> ReadJobs() {
    QFile f(Home() + QStringLiteral("/Backup.rtm"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<BackupJob> jobs;
    ReadJobTable(f.readAll(), jobs, true);  // no overdue handling while reading back
    return jobs;
  }

  // Starts from the caller's environment but takes out the display variables, so a test gives the
  // same result on a desktop and on a build machine. The home and XDG folders point into the
  // temporary folders, which keeps a developer's own settings out of the run and untouched by it.
  QProcessEnvironment Environment(bool offscreenWithDisplay) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (offscreenWithDisplay) {
      // The program sees a display variable, while Qt's offscreen platform puts no real window on
      // a screen.
      env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.insert(QStringLiteral("QUORVANE_HOME"), Home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Work(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Work(QStringLiteral("data")));
    // A UTF-8 locale, since Run decodes both streams as UTF-8 and the tests compare Chinese text.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
  }

  // Starts the program without waiting for it, for tests that act while it runs. The arguments go
  // over as a list with no shell in between, so a job name with spaces or parentheses arrives as
  // one argument.
  void Start(QProcess& process, const QStringList& arguments,
             bool offscreenWithDisplay = false) const {
    process.setProcessEnvironment(Environment(offscreenWithDisplay));
    process.setWorkingDirectory(work_.path());
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane"),
                  arguments);
  }

  // Waits up to two minutes, then kills the program and reaps it. The failure is recorded without
  // ending the test, and the outcome keeps its status of -1, so a later check for a real exit code
  // fails too. A program that could not be started takes the same path.
  Outcome Run(const QStringList& arguments, bool offscreenWithDisplay = false) {
    QProcess process;
    Start(process, arguments, offscreenWithDisplay);
    Outcome outcome;
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "the program did not end";
      return outcome;
    }
    // exitCode() means something only after a normal exit, so an end by a signal is turned into -1
    // and cannot pass for a status of 0.
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
  }

  // File names without their folder. The index RADove.log is not matched by *.txt, so the count is
  // that of the run logs; a missing Log folder gives an empty list.
  QStringList RunLogs() const {
    return QDir(Home() + QStringLiteral("/Log")).entryList({QStringLiteral("*.txt")}, QDir::Files);
  }
  // Counts line ends, one CR LF for each row. A missing index gives -1 and so differs from an
  // index without rows.
  int IndexRows() const {
    QFile f(Home() + QStringLiteral("/Log/RADove.log"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(f.readAll().count("\r\n"));
  }

  // Both folders are deleted with their contents when the fixture is destroyed, which needs them
  // to be writable at that point.
  QTemporaryDir home_;
  QTemporaryDir work_;
};

// Three files at three depths show that subfolders are followed. Their sizes of 5, 4 and 3000
// bytes differ, so a mix-up between the copies would show.
TEST_F(HeadlessRunTest, RunsTheNamedJobAndSavesEverything) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  MakeFile(Work(QStringLiteral("src/sub/b.txt")), "beta");
  MakeFile(Work(QStringLiteral("src/sub/deeper/c.bin")), QByteArray(3000, 'c'));
  QDir().mkpath(Work(QStringLiteral("dst")));
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});

  // One second before now, so that a LastRun cut down to its whole second still passes the
  // comparison below.
  const DateValue before = ToDateValue(QDateTime::currentDateTime().addSecs(-1));
  // The name is matched without regard to case.
  const Outcome outcome = Run({QStringLiteral("job a")});
  ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();

  EXPECT_EQ(outcome.out.trimmed(),
            QStringLiteral("「Job A」備份完成：已複製 3、未變更 0、失敗 0、排除 0"));
  const QString copied = Work(QStringLiteral("dst/src/"));
  EXPECT_EQ(QFile(copied + QStringLiteral("a.txt")).size(), 5);
  EXPECT_EQ(QFile(copied + QStringLiteral("sub/b.txt")).size(), 4);
  EXPECT_EQ(QFile(copied + QStringLiteral("sub/deeper/c.bin")).size(), 3000);

  const std::vector<BackupJob> jobs = ReadJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_GE(jobs[0].LastRun, before);
  // The job was stored with a NextRun in 2020; a value later than LastRun shows that the run
  // scheduled the next one and that the table was saved.
  EXPECT_GT(jobs[0].NextRun, jobs[0].LastRun);
  EXPECT_EQ(RunLogs().size(), 1);
  EXPECT_EQ(IndexRows(), 1);
}

// --dry-run lists what a run would do and changes nothing: no copy, no log, the job table
// byte for byte; --verify compares the backup a run made, and a name that matches no job is
// status 2.
TEST_F(HeadlessRunTest, DryRunChangesNothingAndVerifyTellsByItsStatus) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});
  // The bytes are taken before the first run, so that even a rewrite with equal jobs but other
  // bytes would be noticed.
  const QByteArray table = ReadBytes(Home() + QStringLiteral("/Backup.rtm"));

  const Outcome preview = Run({QStringLiteral("--dry-run"), QStringLiteral("job a")});
  EXPECT_EQ(preview.status, 0) << preview.err.toStdString();
  EXPECT_TRUE(preview.out.contains(QStringLiteral("複製：") + Work(QStringLiteral("src/a.txt"))))
      << preview.out.toStdString();
  EXPECT_TRUE(preview.out.contains(QStringLiteral("將複製的檔案：1 個")));
  // The destination folder was never made by the test, so a dry run that only prepared the folder
  // would be caught here.
  EXPECT_FALSE(QFileInfo::exists(Work(QStringLiteral("dst"))));
  EXPECT_TRUE(RunLogs().isEmpty());
  EXPECT_EQ(ReadBytes(Home() + QStringLiteral("/Backup.rtm")), table);

  EXPECT_EQ(Run({QStringLiteral("--verify"), QStringLiteral("Job A")}).status, 1);  // no backup
  ASSERT_EQ(Run({QStringLiteral("Job A")}).status, 0);
  const Outcome verified = Run({QStringLiteral("--verify"), QStringLiteral("Job A")});
  EXPECT_EQ(verified.status, 0) << verified.out.toStdString();
  // Only the case of the last letter changes and the length stays 5, so a comparison by size alone
  // would miss the difference.
  MakeFile(Work(QStringLiteral("dst/src/a.txt")), "alphA");
  const Outcome differs = Run({QStringLiteral("--verify"), QStringLiteral("Job A")});
  EXPECT_EQ(differs.status, 1);
  EXPECT_TRUE(differs.out.contains(QStringLiteral("不同：") + Work(QStringLiteral("src/a.txt"))));
  EXPECT_EQ(Run({QStringLiteral("--dry-run"), QStringLiteral("Nobody")}).status, 2);
  // With no job name there is nothing to compare, which counts as a usage error and not as a
  // difference.
  EXPECT_EQ(Run({QStringLiteral("--verify")}).status, 2);
}

// Three statuses are told apart: 0 when the jobs succeed, 1 when a job fails, 2 when a name
// matches no job.
TEST_F(HeadlessRunTest, ExitStatusTellsWhatHappened) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  WriteJobs(
      {Job(QStringLiteral("Good"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/"))),
       Job(QStringLiteral("每日 備份 (A)"), Work(QStringLiteral("src/")),
           Work(QStringLiteral("dst2/"))),
       Job(QStringLiteral("Gone"), Work(QStringLiteral("missing/")),
           Work(QStringLiteral("dst3/")))});

  // The name has a space, parentheses and characters outside ASCII, and must still match as a
  // single argument.
  const Outcome quoted = Run({QStringLiteral("每日 備份 (A)")});
  EXPECT_EQ(quoted.status, 0) << quoted.err.toStdString();
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst2/src/a.txt"))));

  const Outcome failed = Run({QStringLiteral("Gone")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.out.contains(QStringLiteral("「Gone」備份中斷：已複製 0、未變更 0、失敗 1")))
      << failed.out.toStdString();

  // An unknown name between two known ones: both known jobs still run.
  const Outcome unknown =
      Run({QStringLiteral("Good"), QStringLiteral("Nobody"), QStringLiteral("每日 備份 (A)")});
  // The unknown name decides the status although both known jobs succeeded.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(unknown.err.contains(QStringLiteral("「Nobody」"))) << unknown.err.toStdString();
  EXPECT_EQ(unknown.out.count(QStringLiteral("備份完成")), 2) << unknown.out.toStdString();
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst/src/a.txt"))));
  // The total is one for the first run, one for Gone and two for the last call; Nobody adds
  // nothing. The equal number of log files shows that runs close together do not share a file
  // name.
  EXPECT_EQ(IndexRows(), 4);  // a missing source leaves a short log and its row
  EXPECT_EQ(RunLogs().size(), 4);
}

// "--" ends the options: what follows are names, even those that look like options, and
// "--" itself names nothing.
TEST_F(HeadlessRunTest, ADoubleDashEndsTheOptions) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  WriteJobs(
      {Job(QStringLiteral("--service"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/"))),
       Job(QStringLiteral("--"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst2/")))});
  const Outcome service = Run({QStringLiteral("--"), QStringLiteral("--service")});
  EXPECT_EQ(service.status, 0) << service.err.toStdString();
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst/src/a.txt"))));
  // The first "--" ends the options, and the second is then looked up as the name of a job.
  const Outcome dashes = Run({QStringLiteral("--"), QStringLiteral("--")});
  EXPECT_EQ(dashes.status, 0) << dashes.err.toStdString();
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst2/src/a.txt"))));
  // Options given before "--" stay in force, here together with a name that looks like an option.
  EXPECT_EQ(
      Run({QStringLiteral("--dry-run"), QStringLiteral("--"), QStringLiteral("--service")}).status,
      0);
  // No job is called "--help", so the result is the 2 of an unknown name and not the 0 that the
  // help text gives.
  EXPECT_EQ(Run({QStringLiteral("--"), QStringLiteral("--help")}).status, 2);
}

// An unknown option is an error that points at --help and runs nothing; after "--" the same
// word is a job name. --version and the advice without a display change nothing either.
TEST_F(HeadlessRunTest, UnknownOptionsVersionAndNoArguments) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  WriteJobs(
      {Job(QStringLiteral("-x"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});
  const Outcome unknown = Run({QStringLiteral("-x")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(unknown.err.contains(QStringLiteral("-x")) && unknown.err.contains("--help"))
      << unknown.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Work(QStringLiteral("dst"))));
  EXPECT_FALSE(QDir(Home() + QStringLiteral("/Log")).exists());

  const Outcome version = Run({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  // Only the major version is fixed, so a new minor version does not break the test.
  EXPECT_TRUE(version.out.startsWith(QStringLiteral("Quorvane 2."))) << version.out.toStdString();

  // Even with --quiet the result line goes to standard output; standard error has to stay empty.
  const Outcome quiet =
      Run({QStringLiteral("--quiet"), QStringLiteral("--"), QStringLiteral("-x")});
  EXPECT_EQ(quiet.status, 0) << quiet.err.toStdString();
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst/src/a.txt"))));
  EXPECT_TRUE(quiet.out.contains(QStringLiteral("「-x」備份完成"))) << quiet.out.toStdString();
  EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
}

// --list shows every job with its mode, folders, next run and latest result, and changes
// nothing: no log folder, the job table byte for byte.
TEST_F(HeadlessRunTest, ListShowsEveryJobAndChangesNothing) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  BackupJob mirror =
      Job(QStringLiteral("Mirror"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst2/")));
  // The second job differs from Job A in its mode and in being inactive, so the listing has to
  // tell the two apart.
  SetBackupMode(mirror, BackupMode::Mirror);
  mirror.Active = false;
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/"))),
       mirror});
  const QByteArray table = ReadBytes(Home() + QStringLiteral("/Backup.rtm"));
  const Outcome before = Run({QStringLiteral("--list")});
  EXPECT_EQ(before.status, 0) << before.err.toStdString();
  EXPECT_FALSE(QDir(Home() + QStringLiteral("/Log")).exists());
  EXPECT_EQ(ReadBytes(Home() + QStringLiteral("/Backup.rtm")), table);
  EXPECT_TRUE(before.out.contains(QStringLiteral("「Job A」完整備份"))) << before.out.toStdString();
  EXPECT_TRUE(before.out.contains(QStringLiteral("「Mirror」同步備份")));
  EXPECT_TRUE(before.out.contains(QStringLiteral("來源資料夾：") + Work(QStringLiteral("src/"))));
  EXPECT_TRUE(before.out.contains(QStringLiteral("目的資料夾：") + Work(QStringLiteral("dst2/"))));
  EXPECT_TRUE(before.out.contains(QStringLiteral("未啟用")));
  // Two matches, one for each job, as neither has run yet.
  EXPECT_EQ(before.out.count(QStringLiteral("上次結果　：尚未執行")), 2)
      << before.out.toStdString();

  ASSERT_EQ(Run({QStringLiteral("Job A")}).status, 0);
  const Outcome after = Run({QStringLiteral("--list")});
  const qsizetype at = after.out.indexOf(QStringLiteral("「Job A」"));
  // Cuts out the part from Job A up to Mirror, so that text belonging to Mirror cannot satisfy the
  // checks on Job A. This relies on the list keeping the order of the table.
  const QString jobA = after.out.mid(at, after.out.indexOf(QStringLiteral("「Mirror」")) - at);
  EXPECT_TRUE(jobA.contains(QStringLiteral("上次結果　：備份完成（"))) << jobA.toStdString();
  EXPECT_TRUE(jobA.contains(QStringLiteral("已複製 1、未變更 0、失敗 0"))) << jobA.toStdString();
  EXPECT_FALSE(jobA.contains(QStringLiteral("已過時"))) << jobA.toStdString();
  // Mirror is the one job left without a result.
  EXPECT_EQ(after.out.count(QStringLiteral("尚未執行")), 1) << after.out.toStdString();
}

// A run log that cannot be written (here: files limited to 4 KiB, as a full disk would
// refuse them) is said on the standard error stream, with the system's reason and the path.
TEST_F(HeadlessRunTest, ARunLogThatCannotBeWrittenIsSaid) {
  // The limit counts for each file on its own: the one-byte copies stay far below it, while the
  // log of a hundred files has to run into it.
  for (int i = 0; i < 100; ++i) MakeFile(Work(QStringLiteral("src/file-%1.txt").arg(i)), "x");
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});
  QProcess process;
  process.setProcessEnvironment(Environment(false));
  process.setWorkingDirectory(work_.path());
  // After "bash -c script" the next word becomes $0, so the script gets the limit of 4 as $0, the
  // program as $1 and the job name as $2.
  process.start(
      QStringLiteral("bash"),
      {QStringLiteral("-c"), QString::fromLatin1(test::kLimitedFilesScript), QStringLiteral("4"),
       QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane"),
       QStringLiteral("Job A")});
  ASSERT_TRUE(process.waitForFinished(120000));
  const QString err = QString::fromUtf8(process.readAllStandardError());
  // The limit hits the log and must not keep the files themselves from being copied.
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst/src/file-99.txt"))));
  ASSERT_EQ(RunLogs().size(), 1);
  const QString log = Home() + QStringLiteral("/Log/") + RunLogs()[0];
  // At most 4096 bytes, the 4 KiB limit, so the log really was cut short.
  EXPECT_LT(QFileInfo(log).size(), 4097);
  const qsizetype at = err.indexOf(QStringLiteral("無法寫入執行日誌"));
  ASSERT_GE(at, 0) << err.toStdString();
  const QString line = err.mid(at, err.indexOf(QLatin1Char('\n'), at) - at);
  // EFBIG is the error a write gives at a file size limit. The expected text is built from the
  // constant, not from a number written out here.
  EXPECT_TRUE(line.contains(QStringLiteral("錯誤：%1 - ").arg(EFBIG))) << line.toStdString();
  EXPECT_TRUE(line.endsWith(log)) << line.toStdString();
}

// A compressed run that writes no archive fails: in its line and in the exit status. So
// does one without the archiver, which moves the job on to its next time all the same.
TEST_F(HeadlessRunTest, ACompressedRunWithoutAnArchiveFails) {
  if (QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty() &&
      QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty())
    GTEST_SKIP() << "no 7-Zip program";
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  MakeFile(Work(QStringLiteral("file")), "a file where a folder should be");
  // Differs from Job() in being compressed and in taking its own file pattern, so each case below
  // needs just its cause of failure.
  auto compressed = [&](const QString& name, const QString& destination, const QString& types) {
    BackupJob job = Job(name, Work(QStringLiteral("src/")), destination);
    job.Compressed = true;
    job.FileTypes = types;
    return job;
  };
  // UnderFile wants a folder below a regular file, which cannot be created. NoFile has a pattern
  // that a.txt does not match, so there is nothing to pack. Good is the control that shows the
  // archiver itself works.
  WriteJobs({compressed(QStringLiteral("UnderFile"), Work(QStringLiteral("file/dst/")), "*.*"),
             compressed(QStringLiteral("NoFile"), Work(QStringLiteral("dst/")), "*.none"),
             compressed(QStringLiteral("Good"), Work(QStringLiteral("dst/")), "*.*")});
  for (const QString& name : {QStringLiteral("UnderFile"), QStringLiteral("NoFile")}) {
    const Outcome outcome = Run({name});
    EXPECT_EQ(outcome.status, 1) << name.toStdString() << outcome.out.toStdString();
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("失敗 1"))) << outcome.out.toStdString();
  }
  const Outcome good = Run({QStringLiteral("Good")});
  EXPECT_EQ(good.status, 0) << good.out.toStdString() << good.err.toStdString();
  EXPECT_TRUE(good.out.contains(QStringLiteral("失敗 0"))) << good.out.toStdString();

  QProcess process;
  QProcessEnvironment env = Environment(false);
  // PATH names a folder that does not exist, so no archiver can be found through it. The program
  // itself is started by its path and does not need PATH.
  env.insert(QStringLiteral("PATH"), Work(QStringLiteral("nothing")));
  process.setProcessEnvironment(env);
  process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane"),
                {QStringLiteral("Good")});
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_TRUE(
      QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("失敗 1")));
  const std::vector<BackupJob> jobs = ReadJobs();
  ASSERT_EQ(jobs.size(), 3u);
  // Index 2 is Good, the third job written.
  EXPECT_GT(jobs[2].NextRun, ToDateValue(QDateTime::currentDateTime()));
}

// A script, cron or a service manager stops the run with a signal while a large file is
// copied, the standard error stream being a file: the copy stops at the next block, the
// previous copy is back, the log tells of the stop and the status is 1.
// A second signal while the run stops does not end it half-way either.
TEST_F(HeadlessRunTest, ASignalStopsTheCopyOfALargeFile) {
  // 4 x 2^30 bytes, or 4 GiB: large enough for the copy to be still under way when the signal
  // arrives.
  constexpr qint64 kSourceSize = qint64(4) << 30;  // sparse: reading it costs no disk
  // 4 MiB written counts as proof that the copy has begun, as the program's small files do not
  // come near that amount.
  constexpr qint64 kStartedSize = qint64(4) << 20;
  const QByteArray previous("the previous copy\n");
  struct Case {
    int signal;
    int signals;
    bool hadPrevious;
  };
  // Each signal is sent once and twice. The SIGTERM cases start with a previous copy in place, the
  // SIGINT cases without one.
  const Case cases[] = {
      {SIGTERM, 1, true}, {SIGINT, 1, false}, {SIGTERM, 2, true}, {SIGINT, 2, false}};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << c.signal << " sent " << c.signals
                                    << " times, previous copy " << c.hadPrevious);
    // Big1 to Big4: each case has its own folders and job, so nothing left from one can affect the
    // next.
    const QString name = QStringLiteral("Big%1").arg(++number);
    const QString source = Work(name + QStringLiteral("/src/"));
    const QString copy = Work(name + QStringLiteral("/dst/src/huge.bin"));
    ASSERT_TRUE(QDir().mkpath(source));
    {
      QFile huge(source + QStringLiteral("huge.bin"));
      ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
      // Growing an empty file by resize writes no data, which is what makes it sparse. The block
      // closes the file before the program reads it.
      ASSERT_TRUE(huge.resize(kSourceSize));
    }
    if (c.hadPrevious) MakeFile(copy, previous);
    // Without a previous copy nothing has created this folder yet, and the checks below list it.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    WriteJobs({Job(name, source, Work(name + QStringLiteral("/dst/")))});
    // The cases share one home folder and their logs add up, so the log of this run is found later
    // by taking these away.
    const QStringList logsBefore = RunLogs();

    QProcess process;
    const QString errors = Work(name + QStringLiteral("/stderr.txt"));
    // A file can be read again and again while the program runs, which the wait for its message
    // below needs.
    process.setStandardErrorFile(errors);
    Start(process, {name});
    ASSERT_TRUE(process.waitForStarted(30000));
    // The copy is written under a partial-copy name beside the file, or as a file without a
    // name, until it is complete: what the program wrote is read from its I/O counters.
    const QString folder = QFileInfo(copy).absolutePath();
    // Progress is the larger of two measures: the biggest file in the destination folder, hidden
    // ones included, and the "wchar" counter of the process, the bytes it passed to write calls.
    // The prefix "wchar: " is 7 characters long, hence mid(7). Once the process has ended, file
    // sizes alone count.
    auto written = [&] {
      qint64 most = 0;
      for (const QFileInfo& f :
           QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        most = qMax(most, f.size());
      QFile io(QStringLiteral("/proc/%1/io").arg(process.processId()));
      if (process.state() == QProcess::Running && io.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : io.readAll().split('\n'))
          if (line.startsWith("wchar: ")) most = qMax(most, line.mid(7).trimmed().toLongLong());
      }
      return most;
    };
    QElapsedTimer waited;
    waited.start();
    // The work is in the condition: waitForFinished(2) both paces the polling at about 2 ms and
    // ends the loop if the program exits early.
    while (written() < kStartedSize && waited.elapsed() < 120000 && !process.waitForFinished(2)) {
    }
    // Had the copy ended already, the signal would interrupt nothing and the checks below would
    // prove nothing.
    ASSERT_EQ(process.state(), QProcess::Running) << "the copy should still be under way";
    ASSERT_GE(written(), kStartedSize) << "the copy did not start";
    const pid_t pid = static_cast<pid_t>(process.processId());
    ASSERT_EQ(::kill(pid, c.signal), 0);
    if (c.signals > 1) {
      // The second signal once the first was taken (two pending signals are one), while the
      // run is stopping.
      waited.restart();
      // Waits until the program has written that it received the stop request, for at most a
      // minute, or until it ends.
      while (!ReadBytes(errors).contains("已收到中斷要求") && waited.elapsed() < 60000 &&
             !process.waitForFinished(1)) {
      }
      // Still running: not yet reaped, so the id is still the program's.
      if (process.state() == QProcess::Running) ::kill(pid, c.signal);
    }

    // The largest the copy grew to after the signal: it must stop near where it was.
    qint64 largest = 0;
    waited.restart();
    // Keeps sampling until the program ends, for at most five minutes.
    while (!process.waitForFinished(2) && waited.elapsed() < 300000)
      largest = qMax(largest, written());
    // The program is killed and reaped before FAIL leaves the test, so it does not go on writing
    // into folders that are about to be deleted.
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
      FAIL() << "the program did not end";
    }
    // 1 GiB, a quarter of the source. A copy that ignored the signal would pass this on its way to
    // 4 GiB, while one that stops at the next block stays near the 4 MiB where it was hit.
    EXPECT_LT(largest, kSourceSize / 4);
    // Tells a handled signal from a deadly one: QProcess reports CrashExit when a signal ends the
    // process.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << "the signal ended the program";
    EXPECT_EQ(process.exitCode(), 1);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("「%1」備份中斷：已複製 0").arg(name)))
        << out.toStdString();

    // The previous copy is intact; without one nothing is left under the name.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    if (c.hadPrevious) {
      EXPECT_EQ(ReadBytes(copy), previous);
      EXPECT_EQ(left, QStringList{QStringLiteral("huge.bin")});
    } else {
      EXPECT_TRUE(left.isEmpty()) << left.join(" ").toStdString();
    }

    QStringList logs = RunLogs();
    for (const QString& old : logsBefore) logs.removeOne(old);
    // An interrupted run still leaves exactly one log.
    ASSERT_EQ(logs.size(), 1);
    const QStringList lines = test::ReadRunLogLines(Home() + QStringLiteral("/Log/") + logs[0]);
    EXPECT_TRUE(lines.contains(QStringLiteral("備份執行狀態　　　：備份中斷")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ReadBytes(errors).contains("已收到中斷要求"));

    // Clears this case's files, the huge source among them, before the next case makes its own.
    QDir(Work(name)).removeRecursively();
  }
}

TEST_F(HeadlessRunTest, AnotherInstanceKeepsTheDataFolder) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});
  const QByteArray table = ReadBytes(Home() + QStringLiteral("/Backup.rtm"));
  // Held by pointer so that the test can end the other instance half-way through with reset().
  auto other = std::make_unique<test::LockHolder>(Home());
  ASSERT_TRUE(other->Locked());

  // Runs with a display set, to show that the refusal for a named job still goes to standard error
  // with status 3.
  const Outcome outcome = Run({QStringLiteral("Job A")}, /*offscreenWithDisplay=*/true);
  EXPECT_EQ(outcome.status, 3);
  // One line end: the refusal is a single line.
  EXPECT_EQ(outcome.err.count(QLatin1Char('\n')), 1) << outcome.err.toStdString();
  EXPECT_FALSE(QFile::exists(Work(QStringLiteral("dst/src/a.txt"))));
  EXPECT_FALSE(QDir(Home() + QStringLiteral("/Log")).exists());
  EXPECT_EQ(ReadBytes(Home() + QStringLiteral("/Backup.rtm")), table);

  other.reset();  // killed: the kernel drops its lock
  EXPECT_EQ(Run({QStringLiteral("Job A")}).status, 0);
}

// What counts is the lock itself, not whether the file exists. The first round meets the empty
// file left behind, the second whatever the first run left.
TEST_F(HeadlessRunTest, ALockFileLeftByAKillNeverBlocks) {
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});
  MakeFile(Home() + QStringLiteral("/.quorvane.lock"), {});  // created, never written
  for (int run = 0; run < 2; ++run) {
    const Outcome outcome = Run({QStringLiteral("Job A")});
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
  }
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst/src/a.txt"))));
}

TEST_F(HeadlessRunTest, TheNextStartRemovesTemporariesOfSavesCutShort) {
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});
  // The names a save uses: a dot, the target's name, eight hexadecimal digits and ".tmp". One lies
  // in Log, so that folder has to be cleaned as well.
  const QStringList leftovers = {
      QStringLiteral(".Backup.rtm.0a1b2c3d.tmp"), QStringLiteral(".Backup.rtm.ffffffff.tmp"),
      QStringLiteral(".Exc.txt.12345678.tmp"), QStringLiteral("Log/.RADove.log.00c0ffee.tmp")};
  // Near misses that must survive: "mine" is not eight hexadecimal digits, and the other name
  // lacks the leading dot.
  const QStringList users = {QStringLiteral(".Backup.rtm.mine.tmp"),
                             QStringLiteral("Backup.rtm.0a1b2c3d.tmp")};
  for (const QString& name : leftovers + users) MakeFile(Home() + QLatin1Char('/') + name, "pw");
  auto exists = [&](const QString& name) {
    return QFile::exists(Home() + QLatin1Char('/') + name);
  };

  // While another instance runs, its saves may be under way: nothing is touched.
  auto other = std::make_unique<test::LockHolder>(Home());
  ASSERT_TRUE(other->Locked());
  EXPECT_EQ(Run({QStringLiteral("Job A")}).status, 3);
  for (const QString& name : leftovers) EXPECT_TRUE(exists(name)) << name.toStdString();

  other.reset();
  // The clean-up belongs to the start and not to a job, so it happens even when the name given
  // matches none.
  EXPECT_EQ(Run({QStringLiteral("Nobody")}).status, 2);
  for (const QString& name : leftovers) EXPECT_FALSE(exists(name)) << name.toStdString();
  for (const QString& name : users) EXPECT_TRUE(exists(name)) << name.toStdString();
}

TEST_F(HeadlessRunTest, AReadOnlyDataFolderStillRunsItsJobs) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions refuse nothing to root";
  MakeFile(Work(QStringLiteral("src/a.txt")), "alpha");
  WriteJobs(
      {Job(QStringLiteral("Job A"), Work(QStringLiteral("src/")), Work(QStringLiteral("dst/")))});
  const QByteArray table = ReadBytes(Home() + QStringLiteral("/Backup.rtm"));
  // Without write permission on the folder no file can be created, renamed or deleted directly in
  // it, which rules out a new lock file, a new Log folder and a save through a temporary file.
  ASSERT_EQ(::chmod(QFile::encodeName(Home()).constData(), 0500), 0);
  // The permissions are put back straight after the run and before any check, because the
  // temporary folder cannot be emptied while it is read-only.
  const Outcome outcome = Run({QStringLiteral("Job A")});
  ::chmod(QFile::encodeName(Home()).constData(), 0700);
  // Status 3 is for a folder held by another instance; failing to create files there must not be
  // mistaken for that. Any other status is accepted.
  EXPECT_NE(outcome.status, 3) << outcome.err.toStdString();
  EXPECT_TRUE(QFile::exists(Work(QStringLiteral("dst/src/a.txt"))));
  EXPECT_EQ(ReadBytes(Home() + QStringLiteral("/Backup.rtm")), table);
}

// A table that cannot be read offers no job to match, hence status 2. The bytes must stay as they
// were, as saving an empty list over them would destroy what might still be recovered.
TEST_F(HeadlessRunTest, AnUnreadableJobTableIsKept) {
  const QByteArray garbage("not a job table\r\n\x01\x02\r\n");
  MakeFile(Home() + QStringLiteral("/Backup.rtm"), garbage);
  const Outcome outcome = Run({QStringLiteral("Job A")});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(ReadBytes(Home() + QStringLiteral("/Backup.rtm")), garbage);
}

TEST_F(HeadlessRunTest, HelpAndNoArguments) {
  const Outcome help = Run({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法："))) << help.out.toStdString();

  // Nothing was done: the status says so, and the text says how to start the window or the
  // service.
  const Outcome bare = Run({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_TRUE(bare.out.isEmpty());
  EXPECT_TRUE(bare.err.contains(QStringLiteral("DISPLAY")) &&
              bare.err.contains(QStringLiteral("--service")))
      << bare.err.toStdString();
  // The home folder began empty, so a start without work must not leave a new job table in it.
  EXPECT_FALSE(QFile::exists(Home() + QStringLiteral("/Backup.rtm")));
}

}  // namespace
}  // namespace qv
