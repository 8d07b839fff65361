// A headless run killed in the middle of a copy over an existing file: the previous file keeps
// its name and content, and the next run removes the partial copy the kill left.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "model/backup_job.h"
#include "model/job_settings.h"
#include "support/test_env.h"

namespace qv {
namespace {

class KillRecoveryTest : public ::testing::Test {
 protected:
  QString Work(const QString& relative) const { return work_.path() + QLatin1Char('/') + relative; }

  static void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QStringList PartialCopies() const {
    return QDir(Work("dst"))
        .entryList({QStringLiteral(".qv~*.part")}, QDir::Files | QDir::Hidden | QDir::System);
  }

  // Bytes the program has written so far.
  static qint64 Written(const QProcess& process) {
    QFile io(QStringLiteral("/proc/%1/io").arg(process.processId()));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
      if (line.startsWith("wchar: ")) return line.mid(7).trimmed().toLongLong();
    return 0;
  }
  void WriteJob(bool changedOnly = false) {
    BackupJob job;
    job.Active = true;
    job.ChangedOnly = changedOnly;
    job.Name = QStringLiteral("big");
    job.Source.Path = Work("src/");
    job.Destination.Path = Work("dst/");
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.EveryDays = 1;
    job.NextRun = ToDateValue(QDate(2020, 1, 1), QTime(1, 0));
    Write(home_.path() + QStringLiteral("/Backup.rtm"), WriteJobTable({job}));
  }

  // A large sparse source: reading it is quick, writing its copy takes a while.
  void MakeLargeSource() {
    Write(Work("src/big.bin"), "new");
    ASSERT_EQ(::truncate(QFile::encodeName(Work("src/big.bin")).constData(), qint64(2) << 30), 0);
  }
  // Waits until underWay says the copy is under way, then kills the run; false when the run
  // ended (or a minute passed) first.
  static bool KillWhen(QProcess& run, const std::function<bool()>& underWay) {
    QElapsedTimer waited;
    waited.start();
    bool copying = false;
    while (!(copying = underWay()) && run.state() == QProcess::Running && waited.elapsed() < 60000)
      QThread::msleep(2);
    if (!copying || run.state() != QProcess::Running) return false;
    run.kill();
    return run.waitForFinished(10000);
  }

  void Start(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUORVANE_HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Work("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Work("data"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work_.path());
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane"),
                  {QStringLiteral("big")});
    ASSERT_TRUE(process.waitForStarted());
  }

  QTemporaryDir home_;
  QTemporaryDir work_;
};

TEST_F(KillRecoveryTest, AKillDuringACopyLosesNothingAndTheNextRunCleansUp) {
  // A differential run has looked at the destination: the new copy is written under a
  // partial-copy name beside the previous file.
  WriteJob(true);
  Write(Work("dst/big.bin"), "the previous backup");
  MakeLargeSource();

  QProcess run;
  Start(run);
  ASSERT_TRUE(KillWhen(run, [&] {
    for (const QString& name : PartialCopies())
      if (QFileInfo(Work("dst/") + name).size() > (1 << 20)) return true;
    return false;
  })) << "the copy was not seen under way";

  EXPECT_EQ(Read(Work("dst/big.bin")), "the previous backup");
  ASSERT_EQ(PartialCopies().size(), 1);

  // The next run (of a smaller source) leaves only the real file.
  Write(Work("src/big.bin"), "new");
  QProcess again;
  Start(again);
  ASSERT_TRUE(again.waitForFinished(120000));
  EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
  EXPECT_EQ(Read(Work("dst/big.bin")), "new");
  EXPECT_TRUE(PartialCopies().isEmpty());
  EXPECT_FALSE(QFile::exists(home_.path() + QStringLiteral("/Unfinished.lst")));
}

TEST_F(KillRecoveryTest, AKillDuringTheCopyOfANewFileLeavesNothing) {
  // A new file, and a full run's copy over a previous file (not looked at first): neither
  // copy has a name before it is complete.
  for (const bool previous : {false, true}) {
    SCOPED_TRACE(previous);
    WriteJob();
    QDir(Work("dst")).removeRecursively();
    QDir().mkpath(Work("dst"));
    if (previous) Write(Work("dst/big.bin"), "the previous backup");
    MakeLargeSource();
    QProcess run;
    Start(run);
    ASSERT_TRUE(KillWhen(run, [&] { return Written(run) >= (qint64(64) << 20); }))
        << "the copy was not seen under way";
    const QStringList left =
        QDir(Work("dst"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, previous ? QStringList{QStringLiteral("big.bin")} : QStringList());
    if (previous) {
      EXPECT_EQ(Read(Work("dst/big.bin")), "the previous backup");
    }
  }
}

// The temporary file of a save belongs to its writer while the writer lives (it holds a lock
// on it); once the writer is killed, the next start removes it. Files of the user's with names
// alike stay.
TEST_F(KillRecoveryTest, TheTemporaryOfAKilledSaveGoesAtTheNextStart) {
  WriteJob();
  Write(Work("src/small.txt"), "small");
  const QString abandoned = home_.path() + QStringLiteral("/.RunRecord.lst.0badf00d.tmp");
  const QString settings = Work("config/.Velmora.ini.12345678.tmp");
  const QString held = home_.path() + QStringLiteral("/.Unfinished.lst.5e6f7a8b.tmp");
  const QString users = home_.path() + QStringLiteral("/.RunRecord.lst.notes.tmp");
  for (const QString& path : {abandoned, settings, held, users}) Write(path, "half a save");

  // A writer under way: a process holding the lock on its temporary file, as a save does.
  QProcess writer;
  writer.start(
      QStringLiteral("bash"),
      {QStringLiteral("-c"),
       QStringLiteral("exec 9<\"$0\" && flock -x 9 && echo locked && exec sleep 600"), held});
  ASSERT_TRUE(writer.waitForReadyRead(30000));
  ASSERT_EQ(writer.readAll().trimmed(), "locked");

  QProcess run;
  Start(run);
  ASSERT_TRUE(run.waitForFinished(120000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  EXPECT_FALSE(QFile::exists(abandoned));
  EXPECT_FALSE(QFile::exists(settings));
  EXPECT_TRUE(QFile::exists(held)) << "taken from a live writer";
  EXPECT_TRUE(QFile::exists(users));

  writer.kill();  // SIGKILL
  ASSERT_TRUE(writer.waitForFinished(10000));
  QProcess again;
  Start(again);
  ASSERT_TRUE(again.waitForFinished(120000));
  EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
  EXPECT_FALSE(QFile::exists(held));
  EXPECT_TRUE(QFile::exists(users));
}

}  // namespace
}  // namespace qv
