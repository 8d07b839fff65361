// The whole-file writer against what users leave in its way: read-only files, symbolic
// links, and the temporary files of saves cut short by a kill.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>
#include <vector>

#include "archive/compress_list.h"
#include "model/autostart.h"
#include "model/job_options.h"
#include "model/job_settings.h"
#include "model/job_transfer.h"
#include "model/options.h"
#include "model/run_record.h"
#include "platform/data_folder.h"
#include "platform/instance_lock.h"
#include "platform/service_unit.h"
#include "rules/exclusions.h"
#include "rules/file_types.h"
#include "support/test_env.h"

namespace qv {
namespace {

class WholeFileWriteTest : public test::DataFolderTest {
 protected:
  // The names in a folder below the data folder (the data folder itself by default), sorted.
  QStringList Entries(const QString& relative = QString()) const {
    QStringList names =
        QDir(relative.isEmpty() ? Home() : Path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
  }
  static mode_t Mode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

TEST_F(WholeFileWriteTest, AReadOnlyFileIsAFailedSave) {
  for (const bool ownerOnly : {false, true}) {
    const QString p = WriteFile(QStringLiteral("Backup.rtm"), "jobs");
    ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
    EXPECT_EQ(WriteFileAtomically(p, "nothing", ownerOnly), EACCES) << ownerOnly;
    EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), QByteArray("jobs"));
    EXPECT_EQ(Mode(p), 0444u);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("Backup.rtm")});  // no temporary left
    ::chmod(QFile::encodeName(p).constData(), 0644);
  }
}

TEST_F(WholeFileWriteTest, ALinkIsWrittenThroughToTheEndOfItsChain) {
  const QString real = WriteFile(QStringLiteral("real/Backup.rtm"), "old");
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
  // Backup.rtm -> hop (relative) -> real/Backup.rtm (absolute)
  ASSERT_TRUE(QFile::link(real, Path(QStringLiteral("hop"))));
  ASSERT_EQ(::symlink("hop", QFile::encodeName(Path(QStringLiteral("Backup.rtm"))).constData()), 0);

  ASSERT_EQ(WriteFileAtomically(Path(QStringLiteral("Backup.rtm")), "new"), 0);
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("Backup.rtm"))).isSymLink());
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("hop"))).isSymLink());
  EXPECT_EQ(ReadFile(QStringLiteral("real/Backup.rtm")), QByteArray("new"));
  EXPECT_EQ(Mode(real), 0640u);  // the target keeps its mode
  EXPECT_EQ(Entries(QStringLiteral("real")), QStringList{QStringLiteral("Backup.rtm")});

  ASSERT_EQ(WriteFileAtomically(Path(QStringLiteral("Backup.rtm")), "private", true), 0);
  EXPECT_EQ(ReadFile(QStringLiteral("real/Backup.rtm")), QByteArray("private"));
  EXPECT_EQ(Mode(real), 0600u);

  // A read-only target refuses through the link too.
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0400), 0);
  EXPECT_EQ(WriteFileAtomically(Path(QStringLiteral("Backup.rtm")), "refused"), EACCES);
  EXPECT_EQ(ReadFile(QStringLiteral("real/Backup.rtm")), QByteArray("private"));
  ::chmod(QFile::encodeName(real).constData(), 0600);

  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("Backup.rtm"), QStringLiteral("hop"),
                                    QStringLiteral("real")}));  // no temporary left
}

TEST_F(WholeFileWriteTest, DanglingAndLoopingLinks) {
  // A link to a file not there yet creates that file and keeps the link.
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("real"))));
  ASSERT_EQ(
      ::symlink("real/later.txt", QFile::encodeName(Path(QStringLiteral("a.txt"))).constData()), 0);
  ASSERT_EQ(WriteFileAtomically(Path(QStringLiteral("a.txt")), "made"), 0);
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("a.txt"))).isSymLink());
  EXPECT_EQ(ReadFile(QStringLiteral("real/later.txt")), QByteArray("made"));

  // A chain that never ends is refused and changes nothing.
  ASSERT_EQ(::symlink("loop2", QFile::encodeName(Path(QStringLiteral("loop1"))).constData()), 0);
  ASSERT_EQ(::symlink("loop1", QFile::encodeName(Path(QStringLiteral("loop2"))).constData()), 0);
  EXPECT_EQ(WriteFileAtomically(Path(QStringLiteral("loop1")), "x"), ELOOP);
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("loop1"))).isSymLink());
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("loop2"))).isSymLink());
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("loop1"),
                                    QStringLiteral("loop2"), QStringLiteral("real")}));
}

TEST_F(WholeFileWriteTest, LeftoverTemporariesOfASaveAreRemovedAndNothingElse) {
  // The name a real save gives its temporary file, caught while the save waits for the disk.
  const QString target = Path(QStringLiteral("Backup.rtm"));
  QString seen;
  SetSaveHook([&] {
    for (const QString& name : Entries())
      if (name != QStringLiteral("Backup.rtm")) seen = name;
  });
  ASSERT_EQ(WriteFileAtomically(target, "jobs", true), 0);
  SetSaveHook({});
  ASSERT_FALSE(seen.isEmpty());

  const QStringList leftovers = {seen, QStringLiteral(".Backup.rtm.0a1b2c3d.tmp"),
                                 QStringLiteral(".Backup.rtm.00000000.tmp")};
  const QStringList kept = {
      QStringLiteral(".Backup.rtm.0A1B2C3D.tmp"),      // not the writer's digits
      QStringLiteral(".Backup.rtm.123.tmp"),           // too short
      QStringLiteral(".Backup.rtm.0a1b2c3d.tmp.bak"),  // more after the name
      QStringLiteral("Backup.rtm.0a1b2c3d.tmp"),       // no leading dot
      QStringLiteral(".Exc.txt.0a1b2c3d.tmp"),         // another file's
      QStringLiteral(".backup.rtm.0a1b2c3d.tmp"),      // names compare exactly
  };
  for (const QString& name : leftovers + kept) WriteFile(name, "secret");
  // A link and a folder under a matching name stay, and so does the file the link names.
  WriteFile(QStringLiteral("mine.txt"), "user data");
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("mine.txt")),
                          Path(QStringLiteral(".Backup.rtm.11111111.tmp"))));
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral(".Backup.rtm.22222222.tmp"))));
  QStringList expected = kept;
  expected << QStringLiteral("Backup.rtm") << QStringLiteral("mine.txt")
           << QStringLiteral(".Backup.rtm.11111111.tmp")
           << QStringLiteral(".Backup.rtm.22222222.tmp");
  // Another user's file under a matching name stays (only root can make one here).
  if (::geteuid() == 0) {
    const QString foreign = WriteFile(QStringLiteral(".Backup.rtm.33333333.tmp"), "theirs");
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    expected << QStringLiteral(".Backup.rtm.33333333.tmp");
  }
  expected.sort();

  EXPECT_EQ(RemoveLeftoverTempFiles(target), leftovers.size());
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), QByteArray("jobs"));
  EXPECT_EQ(ReadFile(QStringLiteral("mine.txt")), QByteArray("user data"));
  EXPECT_EQ(RemoveLeftoverTempFiles(Path(QStringLiteral("missing/Backup.rtm"))), 0);
}

TEST_F(WholeFileWriteTest, LeftoversOfALinkedFileAreFoundBesideItsTarget) {
  WriteFile(QStringLiteral("real/jobs.rtm"), "jobs");
  ASSERT_TRUE(
      QFile::link(Path(QStringLiteral("real/jobs.rtm")), Path(QStringLiteral("Backup.rtm"))));
  WriteFile(QStringLiteral("real/.jobs.rtm.0a1b2c3d.tmp"), "secret");
  WriteFile(QStringLiteral(".Backup.rtm.0a1b2c3d.tmp"), "secret");
  WriteFile(QStringLiteral("real/.Backup.rtm.0a1b2c3d.tmp"), "not of this file");
  EXPECT_EQ(RemoveLeftoverTempFiles(Path(QStringLiteral("Backup.rtm"))), 2);
  EXPECT_EQ(Entries(QStringLiteral("real")),
            (QStringList{QStringLiteral(".Backup.rtm.0a1b2c3d.tmp"), QStringLiteral("jobs.rtm")}));
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("Backup.rtm"), QStringLiteral("real")}));
}

TEST_F(WholeFileWriteTest, TheTemporaryOfASaveUnderWayIsNeverTaken) {
  // A cleanup while a save waits for the disk leaves its temporary file, and the save ends well.
  const QString target = Path(QStringLiteral("Backup.rtm"));
  int removedMeanwhile = -1;
  SetSaveHook([&] {
    if (removedMeanwhile < 0) removedMeanwhile = RemoveLeftoverTempFiles(target);
  });
  EXPECT_EQ(WriteFileAtomically(target, "jobs", true), 0);
  SetSaveHook({});
  EXPECT_EQ(removedMeanwhile, 0);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), QByteArray("jobs"));

  // A temporary file held by a live writer (here another open file with the lock) stays until
  // the writer lets go; then it is a leftover.
  const QString temp = WriteFile(QStringLiteral(".Backup.rtm.0a1b2c3d.tmp"), "half");
  const int writer = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(RemoveLeftoverTempFiles(target), 0);
  EXPECT_TRUE(QFileInfo::exists(temp));
  ::close(writer);
  EXPECT_EQ(RemoveLeftoverTempFiles(target), 1);
  EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(WholeFileWriteTest, ASaveOfAnotherFileNeverWaitsForOneUnderWay) {
  // The job table's save begins while the log index's holds its temporary file: it ends at
  // once, then so does the other, and each file is whole.
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("Log"))));
  const QString index = Path(QStringLiteral("Log/RADove.log"));
  const QString jobs = Path(QStringLiteral("Backup.rtm"));
  WriteFile(QStringLiteral("Backup.rtm"), "old jobs");
  bool begun = false;
  SysError inner = SysError::Of(-1);
  SetSaveHook([&] {
    if (begun) return;
    begun = true;
    inner = WriteFileAtomically(jobs, "new jobs", true);
  });
  const SysError outer = WriteFileAtomically(index, "rows", true);
  SetSaveHook({});
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(ReadFile(QStringLiteral("Log/RADove.log")), QByteArray("rows"));
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), QByteArray("new jobs"));
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("Backup.rtm"), QStringLiteral("Log")}));
  EXPECT_EQ(Entries(QStringLiteral("Log")), QStringList{QStringLiteral("RADove.log")});
}

TEST_F(WholeFileWriteTest, SavesOfOneFileOnSeveralThreadsTakeTurns) {
  // Threads save two files over and over. A save that holds its temporary file sees no other
  // temporary of its file (the others wait for their turn), and each file ends whole, as
  // one of the saves wrote it, with no temporary left.
  const QString names[] = {QStringLiteral("Backup.rtm"), QStringLiteral("Exc.txt")};
  std::atomic<int> most[2] = {0, 0};
  thread_local int saving = -1;  // the file of the thread's save
  SetSaveHook([&] {
    const int temps = static_cast<int>(
        Entries().filter(QLatin1Char('.') + names[saving] + QLatin1Char('.')).size());
    if (temps > most[saving]) most[saving] = temps;
  });
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      saving = t % 2;
      for (int i = 0; i < 20; ++i) {
        const QByteArray text = QByteArray("save ") + QByteArray::number(t) + ' ' +
                                QByteArray::number(i) + QByteArray(4096, 'x');
        if (WriteFileAtomically(Path(names[saving]), text, true) != 0) ++failed;
      }
    });
  for (std::thread& t : threads) t.join();
  SetSaveHook({});
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(most[0].load(), 1);
  EXPECT_EQ(most[1].load(), 1);
  for (const QString& name : names) {
    const QByteArray text = ReadFile(name);
    EXPECT_TRUE(text.startsWith("save ") && text.endsWith(QByteArray(4096, 'x')))
        << name.toStdString();
  }
  EXPECT_EQ(Entries(), (QStringList{names[0], names[1]}));
}

TEST_F(WholeFileWriteTest, StartUpRemovesTheTemporariesOfEveryFileWrittenWhole) {
  // Each file the program writes whole, at the path its own writer uses.
  const QStringList files = {
      JobSettingsPath(),
      JobSettingsBackupPath(),
      ExclusionsFilePath(),
      FileTypesFilePath(),
      JobOptionsPath(),
      RunRecordPath(),
      DataFilePath(QStringLiteral("Unfinished.lst")),
      Path(QStringLiteral("Log/RADove.log")),
      DataFilePath(QStringLiteral("Quorvane.png")),
      OptionsFilePath(),
      AutostartEntryPath(),
      ServiceUnitPath(),
      CompressListPath(),
  };
  QStringList leftovers;
  QStringList kept;
  for (const QString& file : files) {
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(SavedFilePaths().contains(file)) << file.toStdString();
    const QFileInfo info(file);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString name = info.fileName();
    ASSERT_TRUE(QDir().mkpath(folder));
    // As a save killed after creating its temporary file leaves it.
    leftovers << folder + QLatin1Char('.') + name + QStringLiteral(".5e6f7a8b.tmp");
    // A user's files with names alike.
    kept << folder + QLatin1Char('.') + name + QStringLiteral(".backup.tmp")
         << folder + name + QStringLiteral(".5e6f7a8b.tmp")
         << folder + QLatin1Char('.') + name + QStringLiteral(".5e6f7a8b.tmp~")
         << folder + QStringLiteral(".notes.txt.5e6f7a8b.tmp");
  }
  for (const QString& path : leftovers + kept) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("bytes");
  }
  RemoveSaveLeftovers();
  for (const QString& path : leftovers) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

}  // namespace
}  // namespace qv
