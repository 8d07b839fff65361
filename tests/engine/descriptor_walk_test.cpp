// Runs against a destination or a source that someone else changes while the run goes on:
// folders swapped for links are never followed, a swapped source stops the mirror's deletions,
// and trees deeper than any path limit, names that are no UTF-8 and private folders are
// backed up, mirrored and restored exactly.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>

#include "engine/mirror_delete.h"
#include "engine/restore.h"
#include "engine/run_context.h"
#include "engine_fixture.h"
#include "platform/posix_fs.h"
#include "run/restore_job.h"
#include "run/run_driver.h"
#include "util/name_codec.h"
#include "util/run_control.h"

namespace qv::test {
namespace {

QByteArray Enc(const QString& path) { return NameToBytes(path); }

// Folders and files by descriptor, for trees no path can name.
struct Tree {
  // Makes depth nested folders named name below root and a file at the bottom; the folder
  // names together are far longer than any path may be.
  static void MakeDeep(const QString& root, int depth, const QByteArray& name,
                       const QByteArray& fileName, const QByteArray& content) {
    QDir().mkpath(root);
    sys::Fd fd;
    ASSERT_EQ(sys::OpenFolderPath(root, true, fd), 0);
    for (int i = 0; i < depth; ++i) {
      ASSERT_EQ(sys::MakeFolderAt(fd.get(), name, 0755), 0);
      sys::Fd next;
      ASSERT_EQ(sys::OpenFolderAt(fd.get(), name, next), 0);
      fd = std::move(next);
    }
    sys::Fd file;
    ASSERT_EQ(sys::OpenFileAt(fd.get(), fileName, O_WRONLY | O_CREAT | O_EXCL, 0644, file), 0);
    ASSERT_EQ(sys::WriteAll(file.get(), content.constData(), size_t(content.size())), 0);
  }
  // Removes everything below root (and root), whatever its depth and names.
  static void RemoveAll(int parentFd, const QByteArray& name) {
    sys::Fd fd;
    if (sys::OpenFolderAt(parentFd, name, fd) == 0) {
      std::vector<sys::DirEntry> entries;
      sys::ListNames(fd.get(), entries);
      for (const sys::DirEntry& e : entries)
        if (sys::UnlinkAt(fd.get(), e.name) != 0) RemoveAll(fd.get(), e.name);
      fd.Reset();
      sys::RemoveFolderAt(parentFd, name);
    }
  }
  // The content of the file at the bottom, or "<missing>".
  static QByteArray ReadDeep(const QString& root, int depth, const QByteArray& name,
                             const QByteArray& fileName) {
    sys::Fd fd;
    if (sys::OpenFolderPath(root, true, fd) != 0) return "<missing>";
    for (int i = 0; i < depth; ++i) {
      sys::Fd next;
      if (sys::OpenFolderAt(fd.get(), name, next) != 0) return "<missing>";
      fd = std::move(next);
    }
    sys::Fd file;
    if (sys::OpenFileAt(fd.get(), fileName, O_RDONLY, 0, file) != 0) return "<missing>";
    char buffer[256];
    const SysResult<size_t> n = sys::ReadUpTo(file.get(), buffer, sizeof buffer);
    return QByteArray(buffer, n.ok() ? int(*n) : 0);
  }
};

class DescriptorWalkTest : public EngineTest {
 protected:
  void TearDown() override {
    // Trees that QTemporaryDir cannot spell or reach.
    sys::Fd home;
    if (sys::OpenFolderPath(Home(), true, home) == 0)
      for (const QByteArray name : {"src", "dst", "src.old"}) Tree::RemoveAll(home.get(), name);
    EngineTest::TearDown();
  }
  // Moves folder aside and puts a link to target in its place.
  void SwapForLink(const QString& folder, const QString& target) {
    ASSERT_EQ(::rename(Enc(Path(folder)).constData(), Enc(Path(folder + ".moved")).constData()), 0);
    ASSERT_EQ(::symlink(Enc(Path(target)).constData(), Enc(Path(folder)).constData()), 0);
  }
  // Runs fn once, at the first progress report of a copy whose source path contains marker.
  void OnceWhileCopying(const QString& marker, std::function<void()> fn) {
    sink->onProgress = [this, marker, fn, done = false]() mutable {
      if (done || !sink->strips[2].contains(marker)) return;
      done = true;
      fn();
    };
  }
};

TEST_F(DescriptorWalkTest, DestinationFolderSwappedForALinkDuringARunIsNeverWrittenThrough) {
  runs.Workers = 1;  // the change comes at a given moment of a walk that takes one file at a time
  for (int i = 0; i < 5; ++i) WriteFile(QStringLiteral("src/A/a%1.txt").arg(i), "a");
  for (int i = 0; i < 5; ++i) WriteFile(QStringLiteral("src/B/b%1.txt").arg(i), "b");
  WriteFile(QStringLiteral("outside/mine.txt"), "mine");
  QDir().mkpath(Path(QStringLiteral("dst/B")));
  BackupJob& job = AddJob();
  job.ChangedOnly = false;
  // While A is being copied, A's destination (already open) and B's (not yet) turn into
  // links to a folder outside the backup.
  OnceWhileCopying(QStringLiteral("a0.txt"), [&] {
    SwapForLink(QStringLiteral("dst/A"), QStringLiteral("outside"));
    SwapForLink(QStringLiteral("dst/B"), QStringLiteral("outside"));
  });
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("outside")), QStringList{"mine.txt"});
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/A.moved")).size(), 5);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/B")).size(), 5);  // the link replaced by a folder
  EXPECT_EQ(job.CopiedFiles, 10);
}

TEST_F(DescriptorWalkTest, MirrorNeverDeletesThroughALinkThatAppearsDuringTheRun) {
  runs.Workers = 1;  // the change comes at a given moment of a walk that takes one file at a time
  WriteFile(QStringLiteral("src/first.txt"), "1");
  WriteFile(QStringLiteral("src/A/keep.txt"), "k");
  WriteFile(QStringLiteral("dst/A/keep.txt"), "k");
  WriteFile(QStringLiteral("dst/A/extra.txt"), "x");
  for (int i = 0; i < 5; ++i) WriteFile(QStringLiteral("outside/f%1.txt").arg(i), "o");
  WriteFile(QStringLiteral("outside/keep.txt"), "o");
  BackupJob& job = AddJob();
  job.Mirror = true;
  OnceWhileCopying(QStringLiteral("first.txt"),
                   [&] { SwapForLink(QStringLiteral("dst/A"), QStringLiteral("outside")); });
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("outside")).size(), 6);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/A.moved")), (QStringList{"extra.txt", "keep.txt"}));
}

TEST_F(DescriptorWalkTest, AFolderSwappedForALinkWhileTheMirrorEmptiesItKeepsTheOutside) {
  WriteFile(QStringLiteral("src/keep.txt"), "k");
  // An extra folder large enough that its removal takes a while, and a folder outside with
  // the same names.
  constexpr int kFiles = 6000;
  for (const QString& folder : {QStringLiteral("dst/old"), QStringLiteral("outside")}) {
    QDir().mkpath(Path(folder));
    const QByteArray base = Enc(Path(folder)) + "/f";
    for (int i = 0; i < kFiles; ++i)
      ::close(::open((base + QByteArray::number(i)).constData(), O_WRONLY | O_CREAT, 0644));
  }
  BackupJob& job = AddJob();
  job.Mirror = true;
  SwitchOffGuard(job);  // the whole destination goes
  std::atomic<bool> swapped{false};
  // Called on the thread that removes old/ (a worker, or the run's own with one worker).
  SetTreeItemRemovedHook([&] {
    // Once the removal of old/ is under way, old/ turns into a link to the outside folder.
    if (swapped || QFileInfo::exists(Path(QStringLiteral("dst/old/f0")))) return;
    swapped = true;
    SwapForLink(QStringLiteral("dst/old"), QStringLiteral("outside"));
  });
  RunJob(data, job);
  SetTreeItemRemovedHook({});
  ASSERT_TRUE(swapped);
  EXPECT_EQ(QDir(Path(QStringLiteral("outside"))).entryList(QDir::Files).size(), kFiles);
}

TEST_F(DescriptorWalkTest, MirrorOfAnEmptySourceDeletesNothingAndFails) {
  QDir().mkpath(Path(QStringLiteral("src")));  // an unmounted disk's mount point
  WriteFile(QStringLiteral("dst/a.txt"), "a");
  WriteFile(QStringLiteral("dst/sub/b.txt"), "b");
  BackupJob& job = AddJob();
  job.Mirror = true;
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), (QStringList{"a.txt", "sub/b.txt"}));
  EXPECT_EQ(job.MirrorDeletedFiles + job.MirrorDeletedFolders, 0);
  EXPECT_EQ(job.FailedFiles, 1);
  const QStringList lines = LinesWith(QStringLiteral("同步刪除 (失敗)"));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("來源資料夾是空的")));
}

TEST_F(DescriptorWalkTest, SourceSwappedDuringAMirrorStopsEveryFurtherDeletion) {
  runs.Workers = 1;  // the change comes at a given moment of a walk that takes one file at a time
  WriteFile(QStringLiteral("src/A/big.bin"), QByteArray(4 * 65536, 'b'));
  for (const char* f : {"B", "C"}) {
    WriteFile(QStringLiteral("src/%1/one.txt").arg(f), "1");
    WriteFile(QStringLiteral("dst/%1/one.txt").arg(f), "1");
    WriteFile(QStringLiteral("dst/%1/extra.txt").arg(f), "x");
  }
  BackupJob& job = AddJob();
  job.Mirror = true;
  // The whole source is replaced by an empty copy of its folder tree while A is copied.
  OnceWhileCopying(QStringLiteral("big.bin"), [&] {
    ASSERT_EQ(::rename(Enc(Path("src")).constData(), Enc(Path("src.old")).constData()), 0);
    for (const char* f : {"src/A", "src/B", "src/C"}) QDir().mkpath(Path(f));
  });
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/B")), (QStringList{"extra.txt", "one.txt"}));
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/C")), (QStringList{"extra.txt", "one.txt"}));
  EXPECT_EQ(job.MirrorDeletedFiles, 0);
  EXPECT_GE(job.FailedFiles, 1);
  EXPECT_EQ(LinesWith(QStringLiteral("同步刪除 (失敗)")).size(), 1);
}

TEST_F(DescriptorWalkTest, TreesDeeperThanAnyPathAreBackedUpMirroredAndRestored) {
  const QByteArray level(200, 'd');
  const int depth = 30;  // 6,000 bytes of folder names
  Tree::MakeDeep(Path("src"), depth, level, "bottom.txt", "deep");
  Tree::MakeDeep(Path("dst/old"), depth, level, "gone.txt", "old");
  BackupJob& job = AddJob();
  job.Mirror = true;
  SwitchOffGuard(job);  // the whole destination goes
  RunJob(data, job);
  EXPECT_EQ(Tree::ReadDeep(Path("dst"), depth, level, "bottom.txt"), "deep");
  EXPECT_FALSE(QFileInfo::exists(Path("dst/old")));
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_EQ(job.CopiedFiles, 1);

  // The restore brings the bottom file back into a source that lost it.
  ASSERT_EQ(Tree::ReadDeep(Path("src"), depth, level, "bottom.txt"), "deep");
  {
    sys::Fd fd;
    ASSERT_EQ(sys::OpenFolderPath(Path("src"), true, fd), 0);
    for (int i = 0; i < depth; ++i) {
      sys::Fd next;
      ASSERT_EQ(sys::OpenFolderAt(fd.get(), level, next), 0);
      fd = std::move(next);
    }
    ASSERT_EQ(sys::UnlinkAt(fd.get(), "bottom.txt"), 0);
  }
  RestoreJob(data, job);
  EXPECT_EQ(Tree::ReadDeep(Path("src"), depth, level, "bottom.txt"), "deep");
  EXPECT_EQ(job.FailedFiles, 0);
}

TEST_F(DescriptorWalkTest, NamesThatAreNoUtf8KeepTheirBytesThroughEveryRun) {
  const QByteArray folder("\xb3\xc6\xa5\xf7");  // Big5
  const QByteArray file("caf\xe9.txt");         // Latin-1
  const QByteArray src = Enc(Path("src/"));
  ASSERT_EQ(::mkdir(src.constData(), 0755), 0);
  ASSERT_EQ(::mkdir((src + folder).constData(), 0755), 0);
  for (const QByteArray& p : {src + folder + "/" + file, src + file}) {
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  // An extra with such a name in the destination goes in a mirror run.
  const QByteArray dst = Enc(Path("dst/"));
  ASSERT_EQ(::mkdir(dst.constData(), 0755), 0);
  ASSERT_EQ(::close(::open((dst + "old\xff").constData(), O_WRONLY | O_CREAT, 0644)), 0);
  BackupJob& job = AddJob();
  job.Mirror = true;
  SwitchOffGuard(job);  // the whole destination goes
  RunJob(data, job);
  struct stat st;
  EXPECT_EQ(::stat((dst + folder + "/" + file).constData(), &st), 0);
  EXPECT_EQ(::stat((dst + file).constData(), &st), 0);
  EXPECT_NE(::lstat((dst + "old\xff").constData(), &st), 0);
  EXPECT_EQ(job.CopiedFiles, 2);
  EXPECT_EQ(job.MirrorDeletedFiles, 1);
  EXPECT_EQ(job.FailedFiles, 0);
  // The log shows the names readably.
  EXPECT_EQ(LinesWith(QStringLiteral("刪除檔案 (成功)：old\\xFF")).size(), 1);
  EXPECT_EQ(LinesWith(ReadableName(NameFromBytes(folder + "/" + file))).size(), 1);
  EXPECT_TRUE(LinesWith(ReadableName(NameFromBytes(folder + "/" + file)))[0].contains("\\xB3"));

  // A differential run finds them unchanged; a restore puts a lost one back by its bytes.
  RunJob(data, job);
  EXPECT_EQ(job.CopiedFiles, 0);
  EXPECT_EQ(job.ExistingFiles, 2);
  ASSERT_EQ(::unlink((src + folder + "/" + file).constData()), 0);
  RestoreJob(data, job);
  EXPECT_EQ(::stat((src + folder + "/" + file).constData(), &st), 0);
}

TEST_F(DescriptorWalkTest, FoldersMadeInTheBackupAreNoWiderThanTheirSource) {
  WriteFile(QStringLiteral("src/private/a.txt"), "a");
  WriteFile(QStringLiteral("src/shared/b.txt"), "b");
  ::chmod(Enc(Path("src/private")).constData(), 0700);
  ::chmod(Enc(Path("src/shared")).constData(), 0755);
  BackupJob& job = AddJob();
  RunJob(data, job);
  struct stat st;
  ASSERT_EQ(::stat(Enc(Path("dst/private")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat(Enc(Path("dst/shared")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

}  // namespace
}  // namespace qv::test
