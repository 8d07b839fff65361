// The file copier: blocks and progress, the set-aside of an existing destination, cancel,
// write failures, links and special files.
#include "engine/file_copier.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <csignal>

#include "engine/same_file.h"
#include "engine_fixture.h"
#include "platform/file_api.h"
#include "util/error_text.h"
#include "util/run_control.h"

namespace qv::test {
namespace {

// Calls the copier directly, without a walk around it. Copy makes the two lookups the copier
// expects and passes the recording sink and runs.CancelBackup, so a test can watch each report and
// cancel from inside one. TempFilesIn then shows whether a copy, finished or not, left anything
// behind in the folder.
class CopierTest : public EngineTest {
 protected:
  // Copies Path(from) to Path(to) as the walker does: the source as looked up by name, the
  // destination as looked up before the copy.
  CopyResult Copy(const QString& from, const QString& to) {
    const FileSearchRec source = ApiFileInfo(Path(from));
    FileSearchRec destination;
    const QString target = Path(to);
    LookUpEntry(target, target.left(target.lastIndexOf(QLatin1Char('/')) + 1), 1, destination);
    return ApiCopyFile(source, destination, false, sink.get(), &runs.CancelBackup);
  }
  // Set-aside and partial copies left in a folder.
  QStringList TempFilesIn(const QString& folder) const {
    // Hidden is needed because one of the patterns starts with a dot; System also lists dangling
    // links and fifos.
    return QDir(Path(folder))
        .entryList({QStringLiteral("pt*.tmp"), QStringLiteral(".qv~*")},
                   QDir::AllEntries | QDir::System | QDir::Hidden);
  }
  // The letters repeat every 23 bytes, which does not divide the block size: 65536 % 23 is 9, so
  // the second block starts with 'j' and not 'a'. Blocks written twice or in the wrong order
  // therefore show up when contents are compared.
  static QByteArray Pattern(qint64 size) {
    QByteArray b(size, '\0');
    for (qint64 i = 0; i < size; ++i) b[i] = static_cast<char>('a' + i % 23);
    return b;
  }
  // Uses lstat, so a link reports its own type and not its target's. A missing path gives 0, which
  // is neither a regular file nor a link.
  static mode_t ModeOf(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
  }
};

struct BlockCase {
  qint64 size;
  std::vector<qint64> reports;  // bytes done at each report
};

// The sizes cover no block, a full block with a rest, and two exact blocks. There is one report at
// 0 before any data, then one after each block: 70000 bytes give 0, 65536 and 70000. An empty file
// has just the first report, and 131072 gets no extra one for an empty last block.
TEST_F(CopierTest, CopiesInBlocksAndReportsEveryBlock) {
  const BlockCase cases[] = {
      {0, {0}},
      {70000, {0, 65536, 70000}},
      {131072, {0, 65536, 131072}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.size);
    sink->reports.clear();
    const QByteArray data = Pattern(c.size);
    const QString from = WriteFile(QStringLiteral("src/f.bin"), data);
    ::chmod(QFile::encodeName(from).constData(), 0640);
    SetWriteTime(from, QDateTime(QDate(2006, 5, 3), QTime(14, 5, 6)));
    // The cases share one name, so the copy of the previous case has to go, or this one would test
    // replacing.
    QFile::remove(Path(QStringLiteral("dst/f.bin")));
    QDir().mkpath(Path(QStringLiteral("dst")));

    const CopyResult r = Copy(QStringLiteral("src/f.bin"), QStringLiteral("dst/f.bin"));
    EXPECT_FALSE(r.Failed());
    EXPECT_FALSE(r.Warning) << r.ErrorText.toStdString();
    EXPECT_EQ(r.BytesCopied, c.size);
    EXPECT_EQ(ReadFile(QStringLiteral("dst/f.bin")), data);
    std::vector<qint64> done;
    for (const auto& report : sink->reports) {
      EXPECT_EQ(report.total, c.size);
      done.push_back(report.done);
    }
    EXPECT_EQ(done, c.reports);
    const FileSearchRec copy = ApiFileInfo(Path(QStringLiteral("dst/f.bin")));
    // Compares the raw values, so the source's write time has to arrive without rounding.
    EXPECT_EQ(copy.Written.Raw, ApiFileInfo(from).Written.Raw);
    EXPECT_EQ(ModeOf(Path(QStringLiteral("dst/f.bin"))) & 07777, 0640u);
    EXPECT_EQ(r.Error.code(), 0);
  }
}

// Replacing a file takes write permission on its folder, not on the file, so mode 0444 on the old
// one must not stop the copy. The source is 0444 as well, so the result has to be filled although
// it ends up read-only.
TEST_F(CopierTest, ReadOnlyDestinationIsSetAsideAndReplaced) {
  WriteFile(QStringLiteral("src/a.txt"), "new contents");
  ::chmod(QFile::encodeName(Path(QStringLiteral("src/a.txt"))).constData(), 0444);
  const QString old = WriteFile(QStringLiteral("dst/a.txt"), "old");
  ::chmod(QFile::encodeName(old).constData(), 0444);

  const CopyResult r = Copy(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
  EXPECT_FALSE(r.Failed()) << r.ErrorText.toStdString();
  EXPECT_EQ(ReadFile(QStringLiteral("dst/a.txt")), "new contents");
  EXPECT_EQ(ModeOf(old) & 07777, 0444u);
  EXPECT_TRUE(TempFilesIn(QStringLiteral("dst")).isEmpty());
}

TEST_F(CopierTest, CancelDuringCopyRestoresThePreviousDestination) {
  const QByteArray big = Pattern(20 * 65536 + 5);
  WriteFile(QStringLiteral("src/big.bin"), big);
  WriteFile(QStringLiteral("dst/big.bin"), "previous");
  WriteFile(QStringLiteral("dst2/.keep"), "");
  int calls = 0;
  // The fourth report comes after three blocks, with 196608 of 1310725 bytes done, so the cancel
  // falls well inside the copy.
  sink->onProgress = [&] {
    if (++calls == 4) runs.CancelBackup = true;
  };

  const CopyResult over = Copy(QStringLiteral("src/big.bin"), QStringLiteral("dst/big.bin"));
  EXPECT_TRUE(over.Failed());
  // A cancel is told from a system error by its fixed text and the code -1.
  EXPECT_EQ(over.ErrorText, QStringLiteral("User Abort"));
  EXPECT_EQ(over.Error.code(), -1);
  EXPECT_EQ(calls, 4);  // stopped before the next block
  EXPECT_EQ(ReadFile(QStringLiteral("dst/big.bin")), "previous");
  EXPECT_TRUE(TempFilesIn(QStringLiteral("dst")).isEmpty());
  EXPECT_TRUE(runs.CancelBackup);  // the cancel stays for the walker to see

  // Without a previous destination nothing is left either: a partial copy never takes the
  // file's name.
  runs.CancelBackup = false;
  // The hook is still installed and fires only when the count is exactly 4. Without the reset it
  // would go on from 5 and this copy would run to its end.
  calls = 0;
  const CopyResult fresh = Copy(QStringLiteral("src/big.bin"), QStringLiteral("dst2/big.bin"));
  EXPECT_TRUE(fresh.Failed());
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("dst2/big.bin"))));
  EXPECT_TRUE(TempFilesIn(QStringLiteral("dst2")).isEmpty());
}

// Here the flag is set before the copier is called, so it has to be noticed without any progress
// report, and must not be cleared at the start of a copy.
TEST_F(CopierTest, PendingCancelIsKeptAndNothingIsCopied) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  QDir().mkpath(Path(QStringLiteral("dst")));
  runs.CancelBackup = true;
  const CopyResult r = Copy(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.ErrorText, QStringLiteral("User Abort"));
  EXPECT_TRUE(runs.CancelBackup);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/a.txt"))));
}

TEST_F(CopierTest, FailedWriteKeepsThePreviousDestination) {
  WriteFile(QStringLiteral("src/big.bin"), Pattern(8 * 65536));
  WriteFile(QStringLiteral("dst/big.bin"), "previous");
  // A file-size limit makes the writes fail part way, as a full disk does.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG; by default the signal would
  // end the test process.
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Leaves room for three of the eight blocks. Only the soft limit is lowered, because an
  // unprivileged process could not raise the hard one again.
  small.rlim_cur = 3 * 65536;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const CopyResult r = Copy(QStringLiteral("src/big.bin"), QStringLiteral("dst/big.bin"));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler belong to the whole process, so both are put back before the checks, whose
  // output and the tests after them must not run under the limit.
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.ErrorText.startsWith(QStringLiteral("Could Not Write Destination File (")))
      << r.ErrorText.toStdString();
  EXPECT_TRUE(r.ErrorText.endsWith(QStringLiteral("): ") + Path(QStringLiteral("dst/big.bin"))));
  // A failed copy counts no bytes, even though the limit had room for some blocks.
  EXPECT_EQ(r.BytesCopied, 0);
  EXPECT_EQ(ReadFile(QStringLiteral("dst/big.bin")), "previous");
  EXPECT_TRUE(TempFilesIn(QStringLiteral("dst")).isEmpty());
}

TEST_F(CopierTest, MissingSourceLeavesTheDestinationAlone) {
  WriteFile(QStringLiteral("dst/a.txt"), "kept");
  // The folder exists, so it is the file alone that is missing.
  QDir().mkpath(Path(QStringLiteral("src")));
  const CopyResult r = Copy(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.ErrorText.startsWith(QStringLiteral("Could Not Open Source File (錯誤：")));
  // A failure to open names the source path, while a failed write names the destination.
  EXPECT_TRUE(r.ErrorText.endsWith(QStringLiteral("): ") + Path(QStringLiteral("src/a.txt"))));
  EXPECT_EQ(ReadFile(QStringLiteral("dst/a.txt")), "kept");
}

// Two kinds of link stand in the way. Writing through the first would change the file outside; the
// second points to nothing, so a check that follows links would take the name for free.
TEST_F(CopierTest, DestinationLinkIsReplacedNotWrittenThrough) {
  WriteFile(QStringLiteral("src/a.txt"), "fresh");
  const QString outside = WriteFile(QStringLiteral("outside/target.txt"), "outside");
  MakeLink(outside, QStringLiteral("dst/a.txt"));
  MakeLink(QStringLiteral("/nonexistent/x"), QStringLiteral("dst/b.txt"));
  WriteFile(QStringLiteral("src/b.txt"), "b");

  for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
    const CopyResult r = Copy(QStringLiteral("src/") + name, QStringLiteral("dst/") + name);
    EXPECT_FALSE(r.Failed()) << r.ErrorText.toStdString();
    EXPECT_TRUE(S_ISREG(ModeOf(Path(QStringLiteral("dst/") + name))));
  }
  EXPECT_EQ(ReadFile(QStringLiteral("dst/a.txt")), "fresh");
  EXPECT_EQ(ReadFile(QStringLiteral("outside/target.txt")), "outside");
  EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent/x")));
}

// The targets are relative and one does not exist, so the link text has to be copied as it stands,
// without resolving it. An old regular file under the name to-file must give way to the link.
TEST_F(CopierTest, LinksAreCopiedAsLinks) {
  WriteFile(QStringLiteral("src/real.txt"), "real");
  MakeLink(QStringLiteral("real.txt"), QStringLiteral("src/to-file"));
  MakeLink(QStringLiteral("../nowhere"), QStringLiteral("src/dangling"));
  WriteFile(QStringLiteral("dst/to-file"), "an old regular file");
  for (const QString& name : {QStringLiteral("to-file"), QStringLiteral("dangling")}) {
    SCOPED_TRACE(name.toStdString());
    const CopyResult r = Copy(QStringLiteral("src/") + name, QStringLiteral("dst/") + name);
    EXPECT_FALSE(r.Failed()) << r.ErrorText.toStdString();
    EXPECT_TRUE(S_ISLNK(ModeOf(Path(QStringLiteral("dst/") + name))));
    EXPECT_EQ(ApiFileInfo(Path(QStringLiteral("dst/") + name)).LinkTarget,
              ApiFileInfo(Path(QStringLiteral("src/") + name)).LinkTarget);
  }
  EXPECT_TRUE(TempFilesIn(QStringLiteral("dst")).isEmpty());
}

// A plain open of a fifo waits for the other end, and nobody opens it here, so a copier that tried
// would hang the test instead of failing it.
TEST_F(CopierTest, SpecialFilesAreNeverOpened) {
  QDir().mkpath(Path(QStringLiteral("src")));
  QDir().mkpath(Path(QStringLiteral("dst")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("src/pipe"))).constData(), 0600), 0);
  const CopyResult r = Copy(QStringLiteral("src/pipe"), QStringLiteral("dst/pipe"));
  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.ErrorText.startsWith(QStringLiteral("Could Not Open Source File (")));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst/pipe"))));

  // A fifo in the destination is not written into either: it is set aside and replaced.
  WriteFile(QStringLiteral("src/a.txt"), "a");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("dst/a.txt"))).constData(), 0600), 0);
  const CopyResult over = Copy(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
  EXPECT_FALSE(over.Failed()) << over.ErrorText.toStdString();
  EXPECT_EQ(ReadFile(QStringLiteral("dst/a.txt")), "a");
}

// A file may replace a file, a link or a fifo, but not a folder: the copy fails at opening the
// destination, and the folder keeps its contents.
TEST_F(CopierTest, FolderInTheWayFailsWithoutHarm) {
  WriteFile(QStringLiteral("src/a"), "file");
  WriteFile(QStringLiteral("dst/a/inside.txt"), "inside");
  const CopyResult r = Copy(QStringLiteral("src/a"), QStringLiteral("dst/a"));
  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.ErrorText.startsWith(QStringLiteral("Could Not Open Destination File (")));
  EXPECT_EQ(ReadFile(QStringLiteral("dst/a/inside.txt")), "inside");
}

// Calls ApiCopyFile itself, since Copy would put the test folder in front of the address. The
// result shows neither failure nor warning, so a caller can tell only from BytesCopied that no
// data moved.
TEST_F(CopierTest, FtpPathsAreNotCopied) {
  FileSearchRec source = ApiFileInfo(QStringLiteral("ftp://host/a.txt"));
  FileSearchRec destination = ApiFileInfo(Path(QStringLiteral("dst/a.txt")));
  const CopyResult r = ApiCopyFile(source, destination, false, sink.get());
  EXPECT_FALSE(r.Failed());
  EXPECT_FALSE(r.Warning);
  EXPECT_TRUE(r.ErrorText.isEmpty());
  EXPECT_EQ(r.BytesCopied, 0);
}

}  // namespace
}  // namespace qv::test
