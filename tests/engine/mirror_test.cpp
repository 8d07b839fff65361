// Mirror runs: extra items removed (or sent to the trash) before the copy, links removed as
// links, and nothing removed when the source folder is gone or replaced during the run.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "engine/run_context.h"
#include "engine_fixture.h"
#include "run/run_driver.h"
#include "util/run_control.h"

namespace qv::test {
namespace {

// Sets the immutable flag of a file for the guard's lifetime.
struct Immutable {
  explicit Immutable(const QString& path) : path(QFile::encodeName(path)) { on = Set(true); }
  ~Immutable() {
    if (on) Set(false);
  }
  bool Set(bool value) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = value ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  QByteArray path;
  bool on = false;
};

class MirrorTest : public EngineTest {
 protected:
  // Most of these runs delete most of the destination: the guard is off.
  BackupJob& MirrorJob() {
    BackupJob& job = AddJob();
    job.Mirror = true;
    SwitchOffGuard(job);
    return job;
  }
  static QString TrashFiles() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash/files/");
  }
};

TEST_F(MirrorTest, ExtraFileIsRemovedBeforeTheCopy) {
  WriteFile(QStringLiteral("src/x.txt"), "x");
  WriteFile(QStringLiteral("dst/x.txt"), "x");
  WriteFile(QStringLiteral("dst/y.txt"), "y");
  BackupJob& job = MirrorJob();
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), QStringList{"x.txt"});
  EXPECT_EQ(job.MirrorDeletedFiles, 1);
  QStringList decisions = LinesWith(QStringLiteral("檔案 ("));
  ASSERT_EQ(decisions.size(), 2);
  EXPECT_EQ(decisions[0], QStringLiteral(": 刪除檔案 (成功)：y.txt"));
  EXPECT_EQ(decisions[1],
            QStringLiteral(": 比對檔案 (成功)：") + Path(QStringLiteral("src/x.txt")));
}

TEST_F(MirrorTest, ExtraFolderIsRemovedWithItsFiles) {
  WriteFile(QStringLiteral("src/keep.txt"), "k");
  for (int i = 0; i < 3; ++i) WriteFile(QStringLiteral("dst/old/f%1").arg(i), "o");
  // A name that is a file in the source and a folder in the destination goes too.
  WriteFile(QStringLiteral("src/n"), "file");
  WriteFile(QStringLiteral("dst/n/inner"), "i");
  BackupJob& job = MirrorJob();
  RunCounts counts = RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), (QStringList{"keep.txt", "n"}));
  EXPECT_EQ(job.MirrorDeletedFiles, 4);
  EXPECT_EQ(job.MirrorDeletedFolders, 2);
  EXPECT_EQ(counts.CntSrcFiles, 4 + 2);
  EXPECT_EQ(
      LinesWith(QStringLiteral("刪除目錄")),
      (QStringList{QStringLiteral(": 刪除目錄 (成功)：") + Path(QStringLiteral("dst/n/")),
                   QStringLiteral(": 刪除目錄 (成功)：") + Path(QStringLiteral("dst/old/"))}));
  EXPECT_EQ(job.FailedFiles, 0);
}

TEST_F(MirrorTest, RecycleSendsItemsToTheTrash) {
  WriteFile(QStringLiteral("src/keep.txt"), "k");
  for (int i = 0; i < 3; ++i) WriteFile(QStringLiteral("dst/gone/f%1").arg(i), "o");
  WriteFile(QStringLiteral("dst/extra.txt"), "e");
  MakeLink(QStringLiteral("nowhere"), QStringLiteral("dst/dangling"));
  BackupJob& job = MirrorJob();
  job.RecycleDeleted = true;
  RunCounts counts = RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), QStringList{"keep.txt"});
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/gone"))));
  EXPECT_EQ(counts.CntRecycledFiles, 5);
  EXPECT_EQ(counts.CntRecycledFolders, 1);
  EXPECT_TRUE(QFile::exists(TrashFiles() + QStringLiteral("extra.txt")));
  // A link that points nowhere goes to the trash as the link itself.
  EXPECT_TRUE(QFileInfo(TrashFiles() + QStringLiteral("dangling")).isSymLink());
  EXPECT_EQ(job.MirrorDeletedFiles, 0);
  EXPECT_EQ(LinesWith(QStringLiteral("移到資源回收筒 (成功)：")).size(), 3);
  EXPECT_EQ(job.FailedFiles, 0);
}

TEST_F(MirrorTest, LinksInTheDestinationAreRemovedNotFollowed) {
  WriteFile(QStringLiteral("src/data/precious.txt"), "p");
  WriteFile(QStringLiteral("src/a.txt"), "a");
  // Links into the source: one to a folder, one to a file, none with a counterpart.
  MakeLink(Path(QStringLiteral("src/data")), QStringLiteral("dst/extra"));
  MakeLink(Path(QStringLiteral("src/a.txt")), QStringLiteral("dst/extra.txt"));
  // A link where the source has a folder.
  MakeLink(Path(QStringLiteral("src/data")), QStringLiteral("dst/data"));
  BackupJob& job = MirrorJob();
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("src")), (QStringList{"a.txt", "data/precious.txt"}));
  EXPECT_FALSE(QFileInfo(Path(QStringLiteral("dst/extra"))).exists());
  EXPECT_FALSE(QFileInfo(Path(QStringLiteral("dst/extra.txt"))).isSymLink());
  EXPECT_FALSE(QFileInfo(Path(QStringLiteral("dst/data"))).isSymLink());
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), (QStringList{"a.txt", "data/precious.txt"}));
  EXPECT_EQ(job.FailedFiles, 0);
}

TEST_F(MirrorTest, SourceFolderGoneMidRunRemovesNothing) {
  runs.Workers = 1;  // the change comes at a given moment of a walk that takes one file at a time
  struct MidRunCase {
    const char* what;
    bool replaceWithEmptyFolder;
  };
  for (const MidRunCase c : {MidRunCase{"removed", false}, MidRunCase{"replaced", true}}) {
    SCOPED_TRACE(c.what);
    QDir(Path(QStringLiteral("src"))).removeRecursively();
    QDir(Path(QStringLiteral("dst"))).removeRecursively();
    WriteFile(QStringLiteral("src/A/big.bin"), QByteArray(4 * 65536, 'b'));
    WriteFile(QStringLiteral("src/B/one.txt"), "1");
    WriteFile(QStringLiteral("dst/B/one.txt"), "1");
    WriteFile(QStringLiteral("dst/B/two.txt"), "2");
    WriteFile(QStringLiteral("dst/B/sub/three.txt"), "3");
    BackupJob& job = MirrorJob();
    bool done = false;
    // The source's B disappears while A is being copied, as an unplugged disk would.
    sink->onProgress = [&] {
      if (done) return;
      done = true;
      if (c.replaceWithEmptyFolder) {
        QDir().mkpath(Path(QStringLiteral("src/B.new")));
        QDir().rename(Path(QStringLiteral("src/B")), Path(QStringLiteral("B.old")));
        QDir().rename(Path(QStringLiteral("src/B.new")), Path(QStringLiteral("src/B")));
      } else {
        QDir(Path(QStringLiteral("src/B"))).removeRecursively();
      }
    };
    RunJob(data, job);
    EXPECT_EQ(FilesBelow(QStringLiteral("dst/B")),
              (QStringList{"one.txt", "sub/three.txt", "two.txt"}));
    EXPECT_EQ(job.MirrorDeletedFiles, 0);
    EXPECT_EQ(job.MirrorDeletedFolders, 0);
    EXPECT_GE(job.FailedFiles, 1);
    EXPECT_EQ(LinesWith(QStringLiteral("同步刪除 (失敗)")).size(), 1);
    QDir(Path(QStringLiteral("B.old"))).removeRecursively();
    sink->onProgress = nullptr;
  }
}

TEST_F(MirrorTest, CaseDiffersMeansAnotherName) {
  WriteFile(QStringLiteral("src/readme.txt"), "r");
  WriteFile(QStringLiteral("dst/README.TXT"), "R");
  BackupJob& job = MirrorJob();
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), QStringList{"readme.txt"});
  EXPECT_EQ(LinesWith(QStringLiteral("刪除檔案 (")),
            QStringList{QStringLiteral(": 刪除檔案 (成功)：README.TXT")});
}

TEST_F(MirrorTest, UndeletableFileIsReportedAndTheRestGoesOn) {
  WriteFile(QStringLiteral("src/keep.txt"), "k");
  const QString locked = WriteFile(QStringLiteral("dst/locked/a.txt"), "a");
  WriteFile(QStringLiteral("dst/z.txt"), "z");
  // An immutable file cannot be deleted, not even by root.
  Immutable guard(locked);
  if (!guard.on) GTEST_SKIP() << "no immutable files here";
  BackupJob& job = MirrorJob();
  RunJob(data, job);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/z.txt"))));
  EXPECT_TRUE(QFile::exists(locked));
  EXPECT_EQ(job.FailedFiles, 2);  // the file and its folder
  EXPECT_EQ(job.MirrorDeletedFiles, 1);
  EXPECT_EQ(
      LinesWith(QStringLiteral("刪除目錄 (失敗)")),
      QStringList{QStringLiteral(": 刪除目錄 (失敗)：") + Path(QStringLiteral("dst/locked/")) +
                  QStringLiteral(" 請確認此資料夾是否正在使用中...")});
}

}  // namespace
}  // namespace qv::test
