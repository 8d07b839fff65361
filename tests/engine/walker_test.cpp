// Copy runs through the run driver: full, differential, the folders that are not walked,
// file patterns, the size limit, links, special files, cancel and destination folders.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstring>

#include "engine/ensure_folder.h"
#include "engine/preview_walk.h"
#include "engine/run_context.h"
#include "engine_fixture.h"
#include "rules/exclusions.h"
#include "run/restore_job.h"
#include "run/run_driver.h"
#include "util/run_control.h"

namespace qv::test {
namespace {

// Most tests here build a tree with WriteFile() and MakeLink(), which takes the target first, run
// a job over it with RunJob() and check some of three results: the files in dst, the counters in
// the job and in RunCounts, and the lines of the run's log. Unless a test sets other paths, src/
// is copied to dst/.
class WalkerTest : public EngineTest {
 protected:
  // The sizes are 1, 2, 3 and 4 bytes, 10 in all, and the files lie in three folders: src, src/sub
  // and src/sub/deep. Tests below count on these numbers.
  void SmallTree() {
    WriteFile(QStringLiteral("src/a.txt"), "a");
    WriteFile(QStringLiteral("src/b.doc"), "bb");
    WriteFile(QStringLiteral("src/sub/c.txt"), "ccc");
    WriteFile(QStringLiteral("src/sub/deep/d.txt"), "dddd");
  }
  // lstat() looks at the link itself, where stat() would follow it, so a dangling link is
  // recognised too. A missing path gives false.
  static bool IsLink(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
  }
};

TEST_F(WalkerTest, FullRunCopiesEveryFileEveryTime) {
  SmallTree();
  BackupJob& job = AddJob();
  // With ChangedOnly off the second pass copies the unchanged files again. It expects 4 copies,
  // not 8, so the job's counters have to start afresh with each run.
  job.ChangedOnly = false;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RunCounts counts = RunJob(data, job);
    EXPECT_EQ(FilesBelow(QStringLiteral("dst")),
              (QStringList{"a.txt", "b.doc", "sub/c.txt", "sub/deep/d.txt"}));
    EXPECT_EQ(counts.CntSrcFiles, 4);
    EXPECT_EQ(job.CopiedFiles, 4);
    EXPECT_EQ(job.ExistingFiles, 0);
    EXPECT_EQ(job.FailedFiles, 0);
    EXPECT_EQ(job.BytesCopied, 10);
    // Three folders walked, plus dst, dst/sub and dst/sub/deep created on the first run.
    EXPECT_EQ(job.SourceFolders, run == 0 ? 6 : 3);
    EXPECT_EQ(LinesWith(QStringLiteral(": 備份檔案 (成功)：")).size(), 4);
    EXPECT_FALSE(job.Interrupted);
  }
  EXPECT_EQ(LinesWith(QStringLiteral("備份檔案 (成功)")).first(),
            QStringLiteral(": 備份檔案 (成功)：") + Path(QStringLiteral("src/a.txt")));
}

TEST_F(WalkerTest, DifferentialRunCopiesOnlyWhatChanged) {
  SmallTree();
  BackupJob& job = AddJob();
  RunCounts counts = RunJob(data, job);
  EXPECT_EQ(job.CopiedFiles, 4);

  counts = RunJob(data, job);
  EXPECT_EQ(job.CopiedFiles, 0);
  EXPECT_EQ(job.ExistingFiles, counts.CntSrcFiles);
  EXPECT_EQ(LinesWith(QStringLiteral(": 比對檔案 (成功)：")).size(), 4);

  // The new text has 7 bytes against 3, so the change shows in the size as well as in the time.
  // With new.txt that makes two copies; a.txt, b.doc and d.txt stay as they are.
  WriteFile(QStringLiteral("src/sub/c.txt"), "changed");
  WriteFile(QStringLiteral("src/new.txt"), "new");
  counts = RunJob(data, job);
  EXPECT_EQ(job.CopiedFiles, 2);
  EXPECT_EQ(job.ExistingFiles, 3);
  EXPECT_EQ(ReadFile(QStringLiteral("dst/sub/c.txt")), "changed");
}

// backupOld begins with the same letters as the destination folder, so comparing paths as bare
// text prefixes would skip it too. It has to be copied, while walking src/backup would carry the
// copy into itself as src/backup/backup.
TEST_F(WalkerTest, DestinationInsideSourceIsNotCopiedIntoItself) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  WriteFile(QStringLiteral("src/backupOld/b.txt"), "b");
  WriteFile(QStringLiteral("src/backup/old.txt"), "o");
  BackupJob& job = AddJob();
  job.Destination.Path = Path(QStringLiteral("src/backup/"));
  RunJob(data, job);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("src/backup/a.txt"))));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("src/backup/backupOld/b.txt"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("src/backup/backup"))));
  EXPECT_EQ(job.FailedFiles, 0);
}

TEST_F(WalkerTest, DestinationReachedThroughALinkIsStillRecognised) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  QDir().mkpath(Path(QStringLiteral("src/backup")));
  MakeLink(Path(QStringLiteral("src/backup")), QStringLiteral("alias"));
  BackupJob& job = AddJob();
  // As text, alias/ does not lie below src/, though the folder it leads to does. Comparing the
  // path texts is therefore not enough to keep the walk out of src/backup.
  job.Destination.Path = Path(QStringLiteral("alias/"));
  RunJob(data, job);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("src/backup/a.txt"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("src/backup/backup"))));
}

TEST_F(WalkerTest, SourceInsideDestinationIsNotWalked) {
  WriteFile(QStringLiteral("dst/data/a.txt"), "a");
  BackupJob& job = AddJob();
  job.Source.Path = Path(QStringLiteral("dst/data/"));
  // Mirror makes a mistake costly: data/ has no counterpart in the source, so a mirror that
  // cleared leftovers from dst would delete the source itself.
  job.Mirror = true;
  RunCounts counts = RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), QStringList{"data/a.txt"});
  EXPECT_EQ(counts.CntSrcFolders, 1);
  EXPECT_EQ(counts.CntSrcFiles, 0);
  EXPECT_EQ(job.FailedFiles, 0);
}

TEST_F(WalkerTest, ExcludedFoldersAndFiles) {
  SmallTree();
  WriteFile(QStringLiteral("src/Skip/x.txt"), "x");
  WriteFile(QStringLiteral("src/sub/e.bak"), "e");
  AddRule(QStringLiteral("Skip/"), QStringLiteral("*"));
  AddRule(QStringLiteral("*"), QStringLiteral("*.bak"));
  BackupJob& job = AddJob();
  RunCounts counts = RunJob(data, job);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/Skip"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/sub/e.bak"))));
  // Skip/ is passed over whole and counts once as a folder. Its x.txt does not add to the excluded
  // files; the one counted there is e.bak.
  EXPECT_EQ(counts.CntExcFolders, 1);
  EXPECT_EQ(counts.CntExcFiles, 1);
  EXPECT_EQ(LinesWith(QStringLiteral("排除資料夾 (成功)：")),
            QStringList{QStringLiteral("排除資料夾 (成功)：") + Path(QStringLiteral("src/Skip/"))});
  EXPECT_EQ(
      LinesWith(QStringLiteral("排除檔案 (成功)：")),
      QStringList{QStringLiteral(": 排除檔案 (成功)：") + Path(QStringLiteral("src/sub/e.bak"))});
  EXPECT_EQ(job.CopiedFiles, 4);
}

TEST_F(WalkerTest, FilePatterns) {
  struct PatternCase {
    const char* what;
    QString patterns;
    // True leaves out the files that match, false takes only those that match. A blank list lets
    // everything through either way.
    bool skip;
    QStringList copied;
  };
  const PatternCase cases[] = {
      {"exclude mode is case-sensitive",
       QStringLiteral("*.tmp"),
       true,
       {"A.TMP", "b.doc", "sub/c.DOC"}},
      {"include mode ignores case", QStringLiteral("*.doc"), false, {"b.doc", "sub/c.DOC"}},
      {"include mode with two patterns",
       QStringLiteral("*.tmp;*.doc"),
       false,
       {"A.TMP", "a.tmp", "b.doc", "sub/c.DOC"}},
      {"a blank list leaves nothing out",
       QStringLiteral(" "),
       true,
       {"A.TMP", "a.tmp", "b.doc", "sub/c.DOC"}},
      {"a blank list takes every file", QString(), false, {"A.TMP", "a.tmp", "b.doc", "sub/c.DOC"}},
  };
  // a.tmp and A.TMP must be two separate files, so the test needs a file system that tells upper
  // from lower case.
  WriteFile(QStringLiteral("src/a.tmp"), "1");
  WriteFile(QStringLiteral("src/A.TMP"), "2");
  WriteFile(QStringLiteral("src/b.doc"), "3");
  WriteFile(QStringLiteral("src/sub/c.DOC"), "4");
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Files copied by an earlier case would otherwise still turn up in FilesBelow().
    QDir(Path(QStringLiteral("dst"))).removeRecursively();
    BackupJob& job = AddJob();
    job.FileTypes = c.patterns;
    job.SkipFileTypes = c.skip;
    RunJob(data, job);
    EXPECT_EQ(FilesBelow(QStringLiteral("dst")), c.copied);
    EXPECT_EQ(job.FailedFiles, 0);
  }
}

// Neither src nor src/a holds a matching file, yet the walk has to go on down to src/a/b. The two
// .txt files do not enter CntSrcFiles.
TEST_F(WalkerTest, IncludeModeWalksBelowFoldersWithoutMatches) {
  WriteFile(QStringLiteral("src/notes.txt"), "n");
  WriteFile(QStringLiteral("src/a/readme.txt"), "r");
  WriteFile(QStringLiteral("src/a/b/report.doc"), "d");
  BackupJob& job = AddJob();
  job.FileTypes = QStringLiteral("*.doc");
  RunCounts counts = RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), QStringList{"a/b/report.doc"});
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_EQ(counts.CntSrcFiles, 1);
}

TEST_F(WalkerTest, FilesAboveTheSizeLimitAreLeftOut) {
  WriteFile(QStringLiteral("src/small.bin"), QByteArray(1024, 's'));
  WriteFile(QStringLiteral("src/large.bin"), QByteArray(1025, 'l'));
  BackupJob& job = AddJob();
  job.LimitSize = true;
  // The limit is inclusive: 1 KB is 1024 bytes, so small.bin with exactly 1024 is copied and
  // large.bin with 1025 is left out, counted and logged like a file excluded by a rule.
  job.SizeLimitKB = 1;
  RunCounts counts = RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst")), QStringList{"small.bin"});
  EXPECT_EQ(job.CopiedFiles, 1);
  EXPECT_EQ(job.BytesCopied, 1024);
  EXPECT_EQ(counts.CntExcFiles, 1);
  EXPECT_EQ(
      LinesWith(QStringLiteral("排除檔案 (成功)")),
      QStringList{QStringLiteral(": 排除檔案 (成功)：") + Path(QStringLiteral("src/large.bin"))});
}

TEST_F(WalkerTest, LinksAreCopiedAsLinksAndNeverFollowed) {
  WriteFile(QStringLiteral("src/real.txt"), "r");
  WriteFile(QStringLiteral("elsewhere/secret.txt"), "s");
  // A relative link to a file, an absolute one to a folder and one whose target does not exist.
  // Copied as links, they need no target, so the dangling one is no failure; with real.txt that
  // makes four copies.
  MakeLink(QStringLiteral("real.txt"), QStringLiteral("src/to-file"));
  MakeLink(Path(QStringLiteral("elsewhere")), QStringLiteral("src/to-folder"));
  MakeLink(QStringLiteral("missing"), QStringLiteral("src/dangling"));
  BackupJob& job = AddJob();
  RunCounts counts = RunJob(data, job);
  for (const QString& name :
       {QStringLiteral("to-file"), QStringLiteral("to-folder"), QStringLiteral("dangling")})
    EXPECT_TRUE(IsLink(Path(QStringLiteral("dst/") + name))) << name.toStdString();
  EXPECT_EQ(job.CopiedFiles, 4);
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_EQ(counts.CntSrcFolders, 2);  // src and the created dst: the linked folder is not walked

  // The differential run has to compare the links themselves: following them would find a folder
  // behind one and nothing behind another.
  counts = RunJob(data, job);
  EXPECT_EQ(job.ExistingFiles, 4);
  EXPECT_EQ(job.CopiedFiles, 0);
}

// Fifos, sockets and devices are never opened: each is passed over with a line of its own,
// counted as left out, never as a failure, in full and in differential runs.
TEST_F(WalkerTest, SpecialFilesArePassedOverWithoutAFailure) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("src/pipe"))).constData(), 0600), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socketPath = QFile::encodeName(Path(QStringLiteral("src/sub/agent.sock")));
  QDir().mkpath(Path(QStringLiteral("src/sub")));
  // sun_path is an array of fixed size. Strictly less leaves room for the closing zero, which the
  // {} initialisation has already put there and memcpy does not bring along.
  ASSERT_LT(socketPath.size(), int(sizeof address.sun_path));
  std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
  const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // bind() creates the socket file, so its folder has to exist by now. The file stays behind when
  // the descriptor is closed, and the walk meets it.
  ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(bound);
  WriteFile(QStringLiteral("src/z.txt"), "z");
  BackupJob& job = AddJob();
  for (const bool changedOnly : {false, true}) {
    SCOPED_TRACE(changedOnly);
    job.ChangedOnly = changedOnly;
    RunJob(data, job);
    EXPECT_EQ(job.FailedFiles, 0);
    EXPECT_EQ(
        LinesWith(QStringLiteral("略過特殊檔案")),
        (QStringList{QStringLiteral(": 略過特殊檔案 (成功)：") + Path(QStringLiteral("src/pipe")),
                     QStringLiteral(": 略過特殊檔案 (成功)：") +
                         Path(QStringLiteral("src/sub/agent.sock"))}));
    EXPECT_TRUE(LinesWith(QStringLiteral("(失敗)")).isEmpty());
    EXPECT_TRUE(LogLines().contains(QStringLiteral("排除檔案總計　　　：2")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/pipe"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/sub/agent.sock"))));
  }
  EXPECT_EQ(ReadFile(QStringLiteral("dst/z.txt")), "z");
  // A mirror passes it over as well, and leaves what stands under its name in the backup.
  WriteFile(QStringLiteral("dst/pipe"), "an earlier file of that name");
  job.Mirror = true;
  RunJob(data, job);
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_EQ(LinesWith(QStringLiteral("略過特殊檔案")).size(), 2);
  EXPECT_EQ(ReadFile(QStringLiteral("dst/pipe")), "an earlier file of that name");
  job.Mirror = false;
  QFile::remove(Path(QStringLiteral("dst/pipe")));
  // The preview tells the same.
  const BackupPreview preview = PreviewBackup(job, nullptr, nullptr, runs.Workers);
  EXPECT_EQ(preview.failures, 0);
  EXPECT_EQ(preview.excludedFiles, 2);
  // And so does a restore of a backup that holds one.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("dst/pipe"))).constData(), 0600), 0);
  // The restore copies from dst to src, so with the old pipe gone, one found in src afterwards
  // would have come from the restore. The socket was not copied to dst, hence a single line.
  QFile::remove(Path(QStringLiteral("src/pipe")));
  const RunCounts restored = RestoreJob(data, job);
  EXPECT_EQ(restored.CntFailedFiles, 0);
  EXPECT_EQ(
      LinesWith(QStringLiteral("略過特殊檔案")),
      QStringList{QStringLiteral(": 略過特殊檔案 (成功)：") + Path(QStringLiteral("dst/pipe"))});
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("src/pipe"))));
}

// If the link were kept, x.txt would be written through it into outside/. A real folder takes its
// place, and the folder it led to keeps its one file and gains none.
TEST_F(WalkerTest, LinkWhereADestinationFolderBelongsIsReplaced) {
  WriteFile(QStringLiteral("src/sub/x.txt"), "x");
  WriteFile(QStringLiteral("outside/keep.txt"), "k");
  MakeLink(Path(QStringLiteral("outside")), QStringLiteral("dst/sub"));
  BackupJob& job = AddJob();
  RunJob(data, job);
  EXPECT_FALSE(IsLink(Path(QStringLiteral("dst/sub"))));
  EXPECT_EQ(ReadFile(QStringLiteral("dst/sub/x.txt")), "x");
  EXPECT_EQ(FilesBelow(QStringLiteral("outside")), QStringList{"keep.txt"});
}

TEST_F(WalkerTest, CancelStopsBeforeTheNextFile) {
  runs.Workers = 1;  // the cancel comes at a given moment of a walk that takes one file at a time
  for (int i = 0; i < 5; ++i)
    WriteFile(QStringLiteral("src/f%1.bin").arg(i), QByteArray(3 * 65536, 'x'));
  BackupJob& job = AddJob();
  int reports = 0;
  sink->onProgress = [&] {
    // During the second file.
    if (++reports == 6) runs.CancelBackup = true;
  };
  RunCounts counts = RunJob(data, job);
  EXPECT_TRUE(job.Interrupted);
  // Of the five files one is finished, the second is broken off and counted as failed, and the
  // other three are not taken up, which leaves 2 in CntSrcFiles.
  EXPECT_EQ(job.CopiedFiles, 1);
  EXPECT_EQ(job.FailedFiles, 1);  // the file being copied
  EXPECT_EQ(counts.CntSrcFiles, 2);
  EXPECT_EQ(LinesWith(QStringLiteral("備份執行狀態")),
            QStringList{QStringLiteral("備份執行狀態　　　：備份中斷")});
  EXPECT_GT(job.NextRun, ToDateValue(clock->Get()));
}

TEST_F(WalkerTest, CancelPressedBetweenFilesIsNotLost) {
  runs.Workers = 1;  // the cancel comes at a given moment of a walk that takes one file at a time
  for (int i = 0; i < 4; ++i) WriteFile(QStringLiteral("src/f%1.txt").arg(i), "x");
  BackupJob& job = AddJob();
  // Pressed as the first file is taken up, before its copy begins.
  sink->onClear = [this] { runs.CancelBackup = true; };
  // The first file is already counted, but nothing of it has reached dst. If the start of a copy
  // reset CancelBackup, the request would be lost and the run would go on through all four files.
  const RunCounts counts = RunJob(data, job);
  EXPECT_TRUE(job.Interrupted);
  EXPECT_EQ(job.CopiedFiles, 0);
  EXPECT_EQ(counts.CntSrcFiles, 1);
  EXPECT_TRUE(FilesBelow(QStringLiteral("dst")).isEmpty());
}

// a, a/b and a/b/c are counted as they are created. A second call finds them in place, succeeds
// and adds nothing.
TEST_F(WalkerTest, EnsureFolderCreatesEachMissingLevel) {
  RunCounts counts;
  EXPECT_TRUE(EnsureFolder(counts, Path(QStringLiteral("a/b/c/")), 16).ok());
  EXPECT_EQ(counts.CntSrcFolders, 3);
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("a/b/c"))).isDir());
  EXPECT_TRUE(EnsureFolder(counts, Path(QStringLiteral("a/b/c/")), 16).ok());
  EXPECT_EQ(counts.CntSrcFolders, 3);

  WriteFile(QStringLiteral("file"), "f");
  // An ordinary file stands where the parent folder should be, so the call fails and the count
  // stays at 3.
  EXPECT_FALSE(EnsureFolder(counts, Path(QStringLiteral("file/x/")), 16).ok());
  EXPECT_EQ(counts.CntSrcFolders, 3);
}

TEST_F(WalkerTest, FolderThatCannotBeCreatedCountsOneFailure) {
  WriteFile(QStringLiteral("src/sub/x.txt"), "x");
  WriteFile(QStringLiteral("src/y.txt"), "y");
  WriteFile(QStringLiteral("dst/sub"), "a file in the way");
  BackupJob& job = AddJob();
  RunJob(data, job);
  // The blocked folder is the one failure; x.txt below it does not add a second. y.txt is still
  // copied, so the run goes on. Unlike a link in the same place, an ordinary file is kept.
  EXPECT_EQ(job.FailedFiles, 1);
  EXPECT_EQ(job.CopiedFiles, 1);
  EXPECT_EQ(LinesWith(QStringLiteral("建立目錄 (失敗)")),
            QStringList{QStringLiteral(": 建立目錄 (失敗)：") + Path(QStringLiteral("dst/sub/")) +
                        QStringLiteral(" 該資料夾有可能是非正體中文...")});
  EXPECT_EQ(ReadFile(QStringLiteral("dst/sub")), "a file in the way");
}

}  // namespace
}  // namespace qv::test
