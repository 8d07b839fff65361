/*
 * Checks how leftovers of broken-off runs are cleared away: a run's target folder is noted in
 * Unfinished.lst, and a sweep later walks the noted folders and deletes partial copies and
 * extraction folders. The record file is the state that links the two calls, so a target has to be
 * noted before a sweep can reach it. A record goes once its folder was swept to the end, and stays
 * when the folder is missing or the sweep is cancelled. The tests surround leftovers with
 * lookalikes, links and pipes that must survive, then push depth, descriptor limits and damaged
 * record files.
 */
#include "engine/unfinished_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/part_names.h"
#include "platform/posix_fs.h"
#include "platform/system_stat.h"
#include "support/test_env.h"
#include "util/name_codec.h"
#include "util/run_control.h"

namespace qv {
namespace {

class UnfinishedRunsTest : public test::DataFolderTest {
 protected:
  // A partial copy in the folder (relative, created when missing); returns its path.
  QString MakePart(const QString& folder) {
    // Several tests put more than one such name into the same folder, so they depend on
    // MakePartName giving a different name on each call.
    return WriteFile(folder + QLatin1Char('/') + QString::fromLatin1(MakePartName()), "part");
  }
  bool Exists(const QString& path) const {
    struct stat st;
    // lstat looks at the link itself, so a link counts as present even when its target is gone.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
  }
  QByteArray Records() const { return ReadFile(QStringLiteral("Unfinished.lst")); }
  QString RecordFile() const { return Path(QStringLiteral("Unfinished.lst")); }
};

TEST_F(UnfinishedRunsTest, RemovesPartialCopiesAtEveryDepthAndNothingTheUserMade) {
  const QString root = Path(QStringLiteral("dst"));
  const QString parts[] = {MakePart(QStringLiteral("dst")), MakePart(QStringLiteral("dst/a")),
                           MakePart(QStringLiteral("dst/a/b/c"))};

  QByteArray oneDigitOff = MakePartName();
  // Changes the sixth character from the end: '0' becomes '1' and anything else becomes '0', so
  // the name is sure to differ. One wrong character must be enough for the file to count as the
  // user's.
  oneDigitOff[oneDigitOff.size() - 6] = oneDigitOff[oneDigitOff.size() - 6] == '0' ? '1' : '0';
  const QString userFile =
      WriteFile(QStringLiteral("dst/a/") + QString::fromLatin1(oneDigitOff), "mine");
  const QString plainPart = WriteFile(QStringLiteral("dst/a/report.part"), "mine");
  // A folder named like a partial copy stays; a partial copy inside it goes.
  const QString partFolder = root + QStringLiteral("/a/") + QString::fromLatin1(MakePartName());
  ASSERT_TRUE(QDir().mkpath(partFolder));
  // MakePart takes a path relative to the data folder, so the folder's own path and the slash
  // after it are cut off.
  const QString inPartFolder = MakePart(partFolder.mid(Home().size() + 1));
  // A link and a pipe named like partial copies stay, and so does the link's target.
  const QString target = WriteFile(QStringLiteral("outside/target.txt"), "target");
  const QString partLink = root + QLatin1Char('/') + QString::fromLatin1(MakePartName());
  // The first argument is the target and the second the link to be made.
  ASSERT_TRUE(QFile::link(target, partLink));
  const QString partPipe = root + QLatin1Char('/') + QString::fromLatin1(MakePartName());
  // Opening a pipe for reading blocks while nobody writes to it, so a sweep that opened entries by
  // name alone would hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(partPipe).constData(), 0600), 0);

  NoteRunTarget(root);
  SweepUnfinishedRuns();

  for (const QString& p : parts) EXPECT_FALSE(Exists(p)) << p.toStdString();
  EXPECT_FALSE(Exists(inPartFolder));
  for (const QString& p : {userFile, plainPart, partFolder, partLink, partPipe, target})
    EXPECT_TRUE(Exists(p)) << p.toStdString();
  EXPECT_TRUE(QFileInfo(partLink).isSymLink());
  EXPECT_EQ(ReadFile(QStringLiteral("outside/target.txt")), "target");
  EXPECT_FALSE(Records().contains(QFile::encodeName(root)));  // swept completely
}

TEST_F(UnfinishedRunsTest, RemovesLeftoverExtractionFoldersWholeWithoutEnteringLinks) {
  const QString root = Path(QStringLiteral("dst"));
  // The leftover lies one level below the root, so the sweep has to find it on its walk. It holds
  // a subfolder, a file and a link to show that it goes as a whole.
  const QString folder = QStringLiteral("dst/a/") + QString::fromLatin1(MakeUnpackFolderName());
  WriteFile(folder + QStringLiteral("/docs/x.txt"), "x");
  WriteFile(folder + QStringLiteral("/y.txt"), "y");
  const QString target = WriteFile(QStringLiteral("outside/keep/t.txt"), "target");
  const QString keep = QFileInfo(target).absolutePath();
  ASSERT_TRUE(QFile::link(keep, Path(folder + QStringLiteral("/link"))));
  // A file and a link named like an extraction folder are the user's.
  const QString userFile =
      WriteFile(QStringLiteral("dst/") + QString::fromLatin1(MakeUnpackFolderName()), "mine");
  const QString userLink = root + QLatin1Char('/') + QString::fromLatin1(MakeUnpackFolderName());
  ASSERT_TRUE(QFile::link(keep, userLink));
  // The two kinds of names must not overlap, because one is deleted as a file and the other as a
  // whole folder.
  EXPECT_FALSE(IsUnpackFolderName(MakePartName()));
  EXPECT_FALSE(IsPartName(MakeUnpackFolderName()));

  NoteRunTarget(root);
  SweepUnfinishedRuns();

  EXPECT_FALSE(Exists(Path(folder)));
  // Removal ends at the extraction folder; the folder around it stays even though it is now empty.
  EXPECT_TRUE(Exists(Path(QStringLiteral("dst/a"))));
  for (const QString& p : {userFile, userLink, target}) EXPECT_TRUE(Exists(p)) << p.toStdString();
  EXPECT_EQ(ReadFile(QStringLiteral("outside/keep/t.txt")), "target");
  EXPECT_FALSE(Records().contains(QFile::encodeName(root)));
}

TEST_F(UnfinishedRunsTest, FollowsLinksInTheRootPathButNeverBelowIt) {
  const QString part = MakePart(QStringLiteral("real/dst"));
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("real")), Path(QStringLiteral("via"))));
  // A subfolder swapped for a link to a folder outside the tree.
  const QString outside[] = {MakePart(QStringLiteral("outside")),
                             MakePart(QStringLiteral("outside/deeper"))};
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("outside")), Path(QStringLiteral("real/dst/sub"))));

  // The link is part of the path the user chose, so it is followed, and the slash at the end makes
  // no difference. The link "sub" lies below that root and is passed over.
  NoteRunTarget(Path(QStringLiteral("via/dst/")));
  SweepUnfinishedRuns();

  EXPECT_FALSE(Exists(part));
  for (const QString& p : outside) EXPECT_TRUE(Exists(p)) << p.toStdString();
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("real/dst/sub"))).isSymLink());
  // A link that was passed over does not make the sweep incomplete, so the record is gone.
  EXPECT_TRUE(Records().isEmpty());
}

// Builds a chain of folders below dirFd, one descriptor at a time; returns the bottom one.
sys::Fd MakeChain(int dirFd, int levels, const QByteArray& name) {
  sys::Fd at;
  // Opening "." gives a second descriptor for the same folder, so the caller's own stays open when
  // this one is replaced.
  EXPECT_EQ(sys::OpenFolderAt(dirFd, ".", at), 0);
  for (int i = 0; i < levels; ++i) {
    EXPECT_EQ(sys::MakeFolderAt(at.get(), name, 0700), 0);
    sys::Fd next;
    EXPECT_EQ(sys::OpenFolderAt(at.get(), name, next), 0);
    // The move gives up the descriptor of the level above, so the depth of the chain does not add
    // to the number held open.
    at = std::move(next);
  }
  return at;
}

bool ExistsAt(int dirFd, const QByteArray& name) {
  struct stat st;
  return sys::StatAt(dirFd, name, st) == 0;
}

// Removes a tree below dirFd by descriptors (its paths may be too long for anything else).
void RemoveTreeAt(int dirFd, const QByteArray& name) {
  sys::Fd fd;
  // What cannot be opened as a folder is taken for a file or link and unlinked.
  if (sys::OpenFolderAt(dirFd, name, fd) != 0) {
    sys::UnlinkAt(dirFd, name);
    return;
  }
  std::vector<sys::DirEntry> entries;
  sys::ListNames(fd.get(), entries);
  // One descriptor per level stays open during the recursion, so a chain of 150 levels needs the
  // normal descriptor limit back before this runs.
  for (const sys::DirEntry& e : entries) RemoveTreeAt(fd.get(), e.name);
  fd.Reset();
  sys::RemoveFolderAt(dirFd, name);
}

TEST_F(UnfinishedRunsTest, SweepsTreesDeeperThanAnyPathWithFewDescriptors) {
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("deep"))));
  sys::Fd root;
  ASSERT_EQ(sys::OpenFolderPath(Path(QStringLiteral("deep")), false, root), 0);
  // The destructor also runs when an ASSERT leaves the test early. It is declared after root and
  // therefore destroyed before it, while the descriptor is still open.
  struct Cleanup {
    int fd;
    ~Cleanup() {
      RemoveTreeAt(fd, "one");
      RemoveTreeAt(fd, "two");
    }
  } cleanup{root.get()};
  // Two branches of 150 levels with 40-byte names (over 6000 bytes of path each): whichever
  // is walked first, the second is reached through folders closed on the way down.
  const QByteArray level(40, 'd');
  const QByteArray part1 = MakePartName(), part2 = MakePartName();
  {
    for (const QByteArray& branch : {QByteArray("one"), QByteArray("two")}) {
      ASSERT_EQ(sys::MakeFolderAt(root.get(), branch, 0700), 0);
      sys::Fd top;
      ASSERT_EQ(sys::OpenFolderAt(root.get(), branch, top), 0);
      sys::Fd bottom = MakeChain(top.get(), 150, level);
      // Each bottom folder gets a partial copy and an ordinary file, so the check tells a proper
      // sweep from one that did not arrive or that deleted too much.
      for (const QByteArray& name : {branch == "one" ? part1 : part2, QByteArray("keep.txt")}) {
        sys::Fd f;
        ASSERT_EQ(sys::OpenFileAt(bottom.get(), name, O_WRONLY | O_CREAT | O_EXCL, 0600, f), 0);
      }
    }
  }

  // Far fewer descriptors than levels: one descriptor per level would run out.
  const auto open =
      QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Just the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without privileges.
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(open + 100);  // about 100 free descriptors
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  NoteRunTarget(Path(QStringLiteral("deep")));
  SweepUnfinishedRuns();
  // Restored before the checks, so that they and the cleanup do not run short of descriptors.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  for (const QByteArray& branch : {QByteArray("one"), QByteArray("two")}) {
    sys::Fd top;
    ASSERT_EQ(sys::OpenFolderAt(root.get(), branch, top), 0);
    sys::Fd bottom;
    ASSERT_EQ(sys::OpenFolderAt(top.get(), ".", bottom), 0);
    // Walks down again one level at a time, since no path could name the bottom folder.
    for (int i = 0; i < 150; ++i) {
      sys::Fd next;
      ASSERT_EQ(sys::OpenFolderAt(bottom.get(), level, next), 0);
      bottom = std::move(next);
    }
    EXPECT_FALSE(ExistsAt(bottom.get(), branch == "one" ? part1 : part2)) << branch.constData();
    EXPECT_TRUE(ExistsAt(bottom.get(), "keep.txt"));
  }
  EXPECT_TRUE(Records().isEmpty());
}

TEST_F(UnfinishedRunsTest, RecordsLastUntilTheirFolderIsSweptCompletely) {
  // Bytes that are no valid UTF-8 survive the record file.
  const QString missing = Path(QStringLiteral("usb/")) + NameFromBytes("\xff\xfe dst");
  NoteRunTarget(missing);
  NoteRunTarget(missing);
  NoteRunTarget(missing + QLatin1Char('/'));  // the same folder
  // One line for three notes: a repeated folder adds nothing, and the slash at the end is dropped
  // before comparing. The expected line is put together from bytes, as the folder name is no valid
  // UTF-8.
  const QByteArray line = QFile::encodeName(Path(QStringLiteral("usb/"))) + "\xff\xfe dst\r\n";
  EXPECT_EQ(Records(), line);
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(RecordFile()).constData(), &st), 0);
  // The record tells where the user's backups go, so nobody else may read it.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  SweepUnfinishedRuns();  // the disk is not there: the record stays
  EXPECT_EQ(Records(), line);

  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("usb"))));
  // Made by system calls on the raw bytes, because Qt's file functions may not reach a name that
  // is no UTF-8.
  ASSERT_EQ(::mkdir(NameToBytes(missing).constData(), 0700), 0);
  const QByteArray part = NameToBytes(missing) + '/' + MakePartName();
  const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  SweepUnfinishedRuns();
  EXPECT_NE(::access(part.constData(), F_OK), 0);
  EXPECT_TRUE(Records().isEmpty());
  ::unlink(part.constData());
  ::rmdir(NameToBytes(missing).constData());  // a name the temporary folder cannot remove
}

TEST_F(UnfinishedRunsTest, ALongSweepStopsOnCancel) {
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("dst/%1").arg(i))));
  NoteRunTarget(Path(QStringLiteral("dst")));
  int swept = 0;
  // The hook is called as a folder is finished and sets the flag the sweep was given, so the
  // cancel arrives in the middle of the walk with most of the 100 folders still ahead.
  SetFolderSweptHook([&] {
    ++swept;
    runs.CancelBackup = true;
  });
  SweepUnfinishedRuns(&runs.CancelBackup);
  // The hook refers to a local variable of this test and must not outlive it.
  SetFolderSweptHook({});
  EXPECT_EQ(swept, 1);                // no folder more after the cancel
  EXPECT_FALSE(Records().isEmpty());  // not swept completely: swept again next time
}

TEST_F(UnfinishedRunsTest, ClearingRemovesOneRecordAndRecordsAreCapped) {
  NoteRunTarget(Path(QStringLiteral("a")));
  NoteRunTarget(Path(QStringLiteral("b")));
  // The record was noted without a slash and is still found, so both calls bring the path to the
  // same form.
  ClearRunTarget(Path(QStringLiteral("a/")));
  EXPECT_EQ(Records(), QFile::encodeName(Path(QStringLiteral("b"))) + "\r\n");
  ClearRunTarget(Path(QStringLiteral("b")));
  // Removing the last record deletes the file rather than leaving an empty one.
  EXPECT_FALSE(Exists(RecordFile()));

  // With 70 notes and room for 64, the oldest six go: gone/0 to gone/5. The first line kept is
  // gone/6 and the last gone/69.
  for (int i = 0; i < 70; ++i) NoteRunTarget(Path(QStringLiteral("gone/%1").arg(i)));
  const QList<QByteArray> lines = Records().split('\n');
  ASSERT_EQ(lines.size(), 65);  // 64 lines and the empty text after the last
  // Splitting at '\n' leaves the '\r' of each line end in place.
  EXPECT_EQ(lines.front(), QFile::encodeName(Path(QStringLiteral("gone/6"))) + "\r");
  EXPECT_EQ(lines[63], QFile::encodeName(Path(QStringLiteral("gone/69"))) + "\r");
}

TEST_F(UnfinishedRunsTest, ABadRecordFileNeitherHangsNorStopsLaterRecords) {
  QByteArray manyLines;
  for (int i = 0; manyLines.size() < 3 * 1024 * 1024; ++i)
    manyLines += QFile::encodeName(Path(QStringLiteral("gone/%1\n").arg(i)));
  QByteArray noise;
  // 7919 is odd, so 256 steps in a row give each byte value once, zero and line ends included. The
  // noise is the same on each run.
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919) % 256);
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"noise", [&] { WriteFile(QStringLiteral("Unfinished.lst"), noise); }},
      {"huge", [&] { WriteFile(QStringLiteral("Unfinished.lst"), manyLines); }},
      {"one endless line",
       [&] { WriteFile(QStringLiteral("Unfinished.lst"), QByteArray(3 << 20, 'x')); }},
      {"nul inside a path",
       [&] {
         // Cut off at the zero byte, this line would name the data folder itself, and a sweep of
         // it would delete homePart below.
         WriteFile(QStringLiteral("Unfinished.lst"), QFile::encodeName(Home()) + '\0' + "x\r\n");
       }},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(RecordFile()).constData(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the case before has to go first, since mkfifo fails when the name is taken.
    QFile::remove(RecordFile());
    c.make();
    const QString homePart = MakePart(QStringLiteral("."));  // the data folder is never recorded
    SweepUnfinishedRuns();
    EXPECT_TRUE(Exists(homePart));
    QFile::remove(homePart);

    const QString part = MakePart(QStringLiteral("dst"));
    // Noting a target has to cope with whatever the case and the first sweep left as the record
    // file, and still put the new folder last.
    NoteRunTarget(Path(QStringLiteral("dst")));
    const QByteArray records = Records();
    // The cap holds for lines that were already in the file too, so the huge case must shrink to
    // 64 at most.
    EXPECT_LE(records.count('\n'), 64);
    EXPECT_TRUE(records.endsWith(QFile::encodeName(Path(QStringLiteral("dst"))) + "\r\n"));
    SweepUnfinishedRuns();
    EXPECT_FALSE(Exists(part));
  }
}

}  // namespace
}  // namespace qv
