// The trash: entries of an open folder move into the user's trash with an info file that
// records their path, never through a link, on their own volume only.
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/mount_table.h"
#include "platform/posix_fs.h"
#include "platform/system_stat.h"
#include "support/test_env.h"
#include "util/error_text.h"
#include "util/name_codec.h"

namespace qv::test {
namespace {

// The whole recorded text of an entry trashed at the fixed test time.
QByteArray InfoFor(const QByteArray& recordedPath) {
  // The date is the one SetUp gives the FakeClock, written without a zone. The text is compared
  // whole, so a missing, extra or reordered line fails the test.
  return "[Trash Info]\nPath=" + recordedPath + "\nDeletionDate=2026-03-04T05:06:07\n";
}

// Works on the bytes of the name rather than on the QString, so a byte that is no valid UTF-8
// still becomes its own %XX. The slash is excluded from the encoding, which keeps the folders of a
// path apart.
QByteArray Encoded(const QString& text) { return NameToBytes(text).toPercentEncoding("/"); }

// Uses lstat so that a link counts by itself: "dangling" exists although its target does not.
bool Exists(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0;
}

// Failures come back as marker texts, so a comparison prints what went wrong instead of showing an
// empty value. At most 4096 bytes are returned, which is more than any content compared here.
QByteArray ReadAll(const QByteArray& path) {
  sys::Fd fd;
  if (sys::OpenFileAt(AT_FDCWD, path, O_RDONLY, 0, fd) != 0) return "<missing>";
  char buf[4096];
  const SysResult<size_t> n = sys::ReadUpTo(fd.get(), buf, sizeof buf);
  return !n.ok() ? QByteArray("<unreadable>") : QByteArray(buf, qsizetype(*n));
}

// Removes a file or link, or a folder with its content, under the bytes of its names (Qt's
// own removal cannot name what is no UTF-8).
void RemoveTree(int dirFd, const QByteArray& name) {
  struct stat st;
  if (sys::StatAt(dirFd, name, st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    sys::UnlinkAt(dirFd, name);
    return;
  }
  // A folder of mode 0555, such as "locked", would not let its entries be removed, so it is opened
  // up first.
  sys::ChmodAt(dirFd, name, 0700);
  sys::Fd dir;
  std::vector<sys::DirEntry> names;
  // The names are collected before the first removal, so the listing is not disturbed by entries
  // going away. The descriptor of each level stays open while its children are removed.
  if (sys::OpenFolderAt(dirFd, name, dir) == 0 && sys::ListNames(dir.get(), names) == 0)
    for (const sys::DirEntry& e : names) RemoveTree(dir.get(), e.name);
  sys::RemoveFolderAt(dirFd, name);
}
void Remove(const QByteArray& path) { RemoveTree(AT_FDCWD, path); }

// readlink adds no terminating zero, so the length it returns is passed on. The text is what the
// link stores, not the path it resolves to.
QByteArray LinkText(const QByteArray& path) {
  char buf[512];
  const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
  return n < 0 ? QByteArray("<no link>") : QByteArray(buf, n);
}

// The result holds the file type bits as well, so callers mask it with 07777 before comparing. A
// missing path gives 0.
mode_t ModeOf(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0 ? st.st_mode : 0;
}

// Points the environment at folders below the test's own data folder, so that the home trash is
// the one HomeTrash() names, and puts the environment back afterwards. The derived fixture adds a
// second volume on top of this.
class RecycleBinTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    // The old values are saved before they are overwritten. A variable that was not set is kept as
    // nullopt, as restoring it to an empty text would not be the same.
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      saved_.push_back({name, qEnvironmentVariableIsSet(name)
                                  ? std::optional<QByteArray>(qgetenv(name))
                                  : std::nullopt});
    }
    // The data folder itself is missing: it is made with the trash.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path(QStringLiteral("data"))));
    qputenv("HOME", QFile::encodeName(Path(QStringLiteral("home"))));
    QDir().mkpath(Path(QStringLiteral("home")));
    QDir().mkpath(Path(QStringLiteral("dst")));
    // InfoFor spells out this same moment, so the two must be changed together.
    clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name, *value);
      else
        qunsetenv(name);
    }
    // The mount table is shared by the whole process and TopDirTrashTest replaces it, so it is
    // renewed here before another test can see the made-up entry.
    RefreshMountTable();
    clock_.reset();
    // These two folders can hold names such as "bad\xff\xfe" and folders without write permission,
    // so they are removed by bytes before the base class cleans up the rest.
    Remove(Bytes(QStringLiteral("data")));
    Remove(Bytes(QStringLiteral("dst")));
    DataFolderTest::TearDown();
  }

  QByteArray Bytes(const QString& relative) const { return NameToBytes(Path(relative)); }
  QByteArray HomeTrash() const { return Bytes(QStringLiteral("data/Trash")); }

  // A failure is reported here but does not end the test. The caller then goes on with a
  // descriptor that was not opened.
  sys::Fd OpenFolder(const QByteArray& path) const {
    sys::Fd fd;
    EXPECT_EQ(sys::OpenFolderPath(NameFromBytes(path), false, fd), 0) << path.constData();
    return fd;
  }
  // Moves the entry name of the folder at path; the path text recorded is folder/name.
  SysError Recycle(const QByteArray& folder, const QByteArray& name) const {
    // The descriptor has to live in a variable of its own, since it must stay open until the call
    // below returns. The entry is found through it and the name, while the joined path supplies
    // the text for the info file.
    const sys::Fd dir = OpenFolder(folder);
    return ApiRecycleAt(dir.get(), name, NameFromBytes(folder + "/" + name));
  }

  struct Saved {
    const char* name;
    // Empty optional: the variable was not set and has to be unset again.
    std::optional<QByteArray> value;
  };
  std::vector<Saved> saved_;
  std::unique_ptr<FakeClock> clock_;
};

TEST_F(RecycleBinTest, MovesFilesLinksAndFoldersWithoutFollowingLinks) {
  WriteFile(QStringLiteral("outside/keep.txt"), "outside");
  const QByteArray dst = Bytes(QStringLiteral("dst"));
  WriteFile(QStringLiteral("dst/f.txt"), "data");
  // One link has an absolute target, the next has none that exists, and the one inside the tree is
  // relative. A move that resolved links would fail on the second or touch outside/keep.txt
  // through the others.
  ASSERT_EQ(::symlink(Bytes(QStringLiteral("outside")).constData(), (dst + "/ln").constData()), 0);
  ASSERT_EQ(::symlink("nowhere", (dst + "/dangling").constData()), 0);
  WriteFile(QStringLiteral("dst/tree/a"), "a");
  WriteFile(QStringLiteral("dst/tree/sub/b"), "b");
  ASSERT_EQ(::symlink("../../outside", (dst + "/tree/sub/up").constData()), 0);
  WriteFile(QStringLiteral("dst/locked/c"), "c");
  // Moving a folder to another parent changes its ".." entry, for which Linux wants write
  // permission on the folder itself. With mode 0555 a plain rename is therefore refused to an
  // ordinary user, yet the move is expected to work.
  ASSERT_EQ(::chmod((dst + "/locked").constData(), 0555), 0);

  for (const char* name : {"f.txt", "ln", "dangling", "tree", "locked"}) {
    SCOPED_TRACE(name);
    const SysError error = Recycle(dst, name);
    EXPECT_TRUE(error.ok());
    EXPECT_EQ(error.code(), 0);
    EXPECT_FALSE(Exists(dst + "/" + name));
    // The item and its info file share one name, which is how the two are paired: "f.txt" in
    // files/ belongs to "f.txt.trashinfo" in info/.
    EXPECT_TRUE(Exists(HomeTrash() + "/files/" + name));
    EXPECT_EQ(ReadAll(HomeTrash() + "/info/" + name + ".trashinfo"),
              InfoFor(Encoded(Path(QStringLiteral("dst/"))) + name));
  }
  const QByteArray files = HomeTrash() + "/files/";
  EXPECT_EQ(ReadAll(files + "f.txt"), "data");
  // Link texts must arrive unchanged. The relative "../../outside" no longer leads to the same
  // place from inside the trash, but it is right again once the tree is put back.
  EXPECT_EQ(LinkText(files + "ln"), Bytes(QStringLiteral("outside")));
  EXPECT_EQ(LinkText(files + "dangling"), "nowhere");
  EXPECT_EQ(ReadAll(files + "tree/sub/b"), "b");
  EXPECT_EQ(LinkText(files + "tree/sub/up"), "../../outside");
  EXPECT_EQ(ReadAll(files + "locked/c"), "c");
  EXPECT_EQ(ReadAll(Bytes(QStringLiteral("outside/keep.txt"))), "outside");
  // The trash and both its folders were made by the first move and must be closed to other users.
  for (const char* folder : {"", "/files", "/info"})
    EXPECT_EQ(ModeOf(HomeTrash() + folder) & 07777, 0700u) << folder;
}

TEST_F(RecycleBinTest, TakenNamesGetTheNextFreeName) {
  const QByteArray dst = Bytes(QStringLiteral("dst"));
  // Both items come from the same path, so both info files record it without the number that the
  // trash added.
  const QByteArray recorded = Encoded(Path(QStringLiteral("dst/same")));
  WriteFile(QStringLiteral("dst/same"), "first");
  ASSERT_TRUE(Recycle(dst, "same").ok());
  WriteFile(QStringLiteral("dst/same"), "second");
  ASSERT_TRUE(Recycle(dst, "same").ok());
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/same"), "first");
  // Numbering starts at 2 and the number is added to the item and to its info file alike, so
  // "same.2" stays paired with "same.2.trashinfo".
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/same.2"), "second");
  EXPECT_EQ(ReadAll(HomeTrash() + "/info/same.trashinfo"), InfoFor(recorded));
  EXPECT_EQ(ReadAll(HomeTrash() + "/info/same.2.trashinfo"), InfoFor(recorded));

  // An item in files/ without its info file keeps its name too, and no info file is left
  // behind for it.
  WriteFile(QStringLiteral("data/Trash/files/orphan"), "old");
  WriteFile(QStringLiteral("dst/orphan"), "new");
  ASSERT_TRUE(Recycle(dst, "orphan").ok());
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/orphan"), "old");
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/orphan.2"), "new");
  // An info file under this name would be paired with the old item and give it the path and date
  // of the new one.
  EXPECT_FALSE(Exists(HomeTrash() + "/info/orphan.trashinfo"));
  EXPECT_EQ(ReadAll(HomeTrash() + "/info/orphan.2.trashinfo"),
            InfoFor(Encoded(Path(QStringLiteral("dst/orphan")))));
}

TEST_F(RecycleBinTest, NamesAreKeptAndRecordedAsTheirBytes) {
  struct NameCase {
    QByteArray name;
    QByteArray recorded;  // the end of Path=
  };
  // Letters, digits and "-._~" stay as they are and other bytes become a percent sign with two
  // upper-case hex digits. So "a b%c" gives "a%20b%25c", and the three bytes of one character give
  // three groups.
  const NameCase cases[] = {
      {"bad\xff\xfe", "/bad%FF%FE"},
      {"a b%c#?&=+", "/a%20b%25c%23%3F%26%3D%2B"},
      {"\xe6\x96\x87.txt", "/%E6%96%87.txt"},
      {"lat\xe9-1_~", "/lat%E9-1_~"},
  };
  const QByteArray dst = Bytes(QStringLiteral("dst"));
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.recorded.constData());
    // creat takes the bytes as they are, which a helper going through QString might not do for
    // names that are no UTF-8. Closing the result at once also checks it, as close fails on -1.
    ASSERT_EQ(::close(::creat((dst + "/" + c.name).constData(), 0600)), 0);
    ASSERT_TRUE(Recycle(dst, c.name).ok());
    EXPECT_TRUE(Exists(HomeTrash() + "/files/" + c.name));
    // The folder is encoded without a slash at its end because each recorded text begins with one.
    EXPECT_EQ(ReadAll(HomeTrash() + "/info/" + c.name + ".trashinfo"),
              InfoFor(Encoded(Path(QStringLiteral("dst"))) + c.recorded));
  }
}

TEST_F(RecycleBinTest, LongNamesAreShortenedInTheTrash) {
  // 84 three-byte characters: 252 bytes, too long for a name with ".trashinfo" added.
  QByteArray name;
  // A Linux file name holds at most 255 bytes and ".trashinfo" takes 10, which leaves 245. That is
  // room for 81 whole characters, or 243 bytes, as an 82nd would need 246.
  for (int i = 0; i < 84; ++i) name += "\xe6\x96\x87";
  const QByteArray dst = Bytes(QStringLiteral("dst"));
  sys::Fd dir = OpenFolder(dst);
  sys::Fd file;
  ASSERT_EQ(sys::OpenFileAt(dir.get(), name, O_WRONLY | O_CREAT, 0600, file), 0);
  file.Reset();
  ASSERT_TRUE(ApiRecycleAt(dir.get(), name, NameFromBytes(dst + "/" + name)).ok());
  std::vector<sys::DirEntry> listed;
  // The name in the trash is read from the folder rather than assumed, so the listing also proves
  // that exactly one item was made.
  sys::Fd files = OpenFolder(HomeTrash() + "/files");
  ASSERT_EQ(sys::ListNames(files.get(), listed), 0);
  ASSERT_EQ(listed.size(), 1u);
  // Cut at a character boundary, short enough for its info file's name.
  EXPECT_EQ(listed[0].name, name.left(243));
  // The info file is named after the shortened item but records all 252 bytes, so the original
  // name is not lost.
  EXPECT_EQ(ReadAll(HomeTrash() + "/info/" + listed[0].name + ".trashinfo"),
            InfoFor(Encoded(Path(QStringLiteral("dst/"))) + name.toPercentEncoding()));
}

TEST_F(RecycleBinTest, FolderSwappedForALinkMovesNothingOutside) {
  WriteFile(QStringLiteral("dst/sub/x"), "inside");
  WriteFile(QStringLiteral("outside/x"), "outside");
  const QByteArray sub = Bytes(QStringLiteral("dst/sub"));
  // Opened before the swap: the descriptor stays with the folder itself and still leads to it
  // after the rename to "sub.real".
  const sys::Fd dir = OpenFolder(sub);
  // The folder goes away and a link to a folder outside takes its name.
  ASSERT_EQ(::rename(sub.constData(), (sub + ".real").constData()), 0);
  ASSERT_EQ(::symlink(Bytes(QStringLiteral("outside")).constData(), sub.constData()), 0);

  // By now the path text leads to outside/x, while the descriptor leads to the file inside. A move
  // by path would take the wrong file.
  EXPECT_TRUE(ApiRecycleAt(dir.get(), "x", NameFromBytes(sub + "/x")).ok());
  EXPECT_EQ(ReadAll(Bytes(QStringLiteral("outside/x"))), "outside");
  EXPECT_FALSE(Exists(sub + ".real/x"));
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/x"), "inside");
  // The link that took the folder's name is not the entry asked for, so it stays in place.
  EXPECT_EQ(LinkText(sub), Bytes(QStringLiteral("outside")));
}

TEST_F(RecycleBinTest, PathHelpersKeepTheirRules) {
  // An empty path is an error for the file helper, but for the folder helper just nothing moved:
  // false with code 0. Code -1 marks a refusal that has no errno behind it.
  SysError error = ApiRecycleFile(QString());
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.code(), -1);
  SysResult<bool> folder = ApiRecycleFolder(QString());
  EXPECT_FALSE(*folder);
  EXPECT_EQ(folder.error().code(), 0);
  folder = ApiRecycleFolder(QStringLiteral("/"));
  EXPECT_FALSE(*folder);
  EXPECT_EQ(folder.error().code(), -1);
  // A missing entry reports the errno of the system, unlike the refusals above.
  error = ApiRecycleFile(Path(QStringLiteral("dst/missing")));
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.code(), ENOENT);

  // A relative path is recorded as an absolute one; "/" at the end sends a folder.
  WriteFile(QStringLiteral("dst/rel.txt"), "r");
  // This resolves to the file written above only while the process's current folder is the data
  // folder.
  error = ApiRecycleFile(QStringLiteral("dst/rel.txt"));
  EXPECT_TRUE(error.ok());
  EXPECT_EQ(error.code(), 0);
  EXPECT_EQ(ReadAll(HomeTrash() + "/info/rel.txt.trashinfo"),
            InfoFor(Encoded(Path(QStringLiteral("dst/rel.txt")))));
  WriteFile(QStringLiteral("dst/folder/in"), "i");
  EXPECT_TRUE(ApiRecycleFile(Path(QStringLiteral("dst/folder/"))).ok());
  EXPECT_EQ(ReadAll(HomeTrash() + "/files/folder/in"), "i");
  // Links in the folder part of the path are the user's own and are followed; the last
  // component, a link, moves itself.
  WriteFile(QStringLiteral("real/y"), "y");
  ASSERT_EQ(::symlink("real", Bytes(QStringLiteral("alias")).constData()), 0);
  ASSERT_EQ(::symlink("y", Bytes(QStringLiteral("real/ylink")).constData()), 0);
  // The slash at the end would normally make the system resolve "ylink" to its target, so it must
  // be dropped before the last component is looked up. "alias" is followed to "real", and the link
  // goes while "y" stays.
  EXPECT_TRUE(*ApiRecycleFolder(Path(QStringLiteral("alias/ylink/"))));
  EXPECT_EQ(LinkText(HomeTrash() + "/files/ylink"), "y");
  EXPECT_EQ(ReadAll(Bytes(QStringLiteral("real/y"))), "y");

  // A mount point never moves.
  struct stat dev, shm;
  // Different device numbers for /dev and /dev/shm show that a file system is mounted there. On a
  // machine where this is not so, the check is left out without failing.
  if (::lstat("/dev", &dev) == 0 && ::lstat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) &&
      dev.st_dev != shm.st_dev) {
    const sys::Fd devFd = OpenFolder("/dev");
    error = ApiRecycleAt(devFd.get(), "shm", QStringLiteral("/dev/shm"));
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.code(), -1);
    EXPECT_TRUE(Exists("/dev/shm"));
  }
}

// A volume other than the home trash's: a folder on /dev/shm stands for its top directory.
class TopDirTrashTest : public RecycleBinTest {
 protected:
  void SetUp() override {
    RecycleBinTest::SetUp();
    struct stat home, shm;
    // The folder has to exist here, as its device number is compared with that of /dev/shm. Both
    // on one device would make this a home trash test.
    QDir().mkpath(Path(QStringLiteral("data")));
    if (::stat(Bytes(QStringLiteral("data")).constData(), &home) != 0 ||
        ::stat("/dev/shm", &shm) != 0 || home.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
      GTEST_SKIP() << "no writable /dev/shm on a volume of its own";
    volume_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/qv-volume-XXXXXX"));
    ASSERT_TRUE(volume_->isValid());
    top_ = NameToBytes(volume_->path());
    // The present table is copied and extended, so the real mounts stay known. With the added
    // entry the temporary folder counts as the top of its volume, and its trash is looked for
    // there instead of in /dev/shm itself.
    std::vector<MountEntry> table = MountTable();
    table.push_back({volume_->path(), QStringLiteral("tmpfs"), QStringLiteral("tmpfs")});
    SetMountTable(table);
    // The file lies one folder below the top, so the recorded path shows whether it is relative to
    // the top.
    ASSERT_EQ(::mkdir((top_ + "/sub").constData(), 0755), 0);
    Write(top_ + "/sub/x", "x");
  }
  void TearDown() override {
    // TearDown runs even after a skip in SetUp, when no volume was made and top_ is empty.
    if (volume_) Remove(top_);
    volume_.reset();
    RecycleBinTest::TearDown();
  }
  static void Write(const QByteArray& path, const QByteArray& bytes) {
    // The file object closes at the end of the function, so the bytes are written before the
    // caller moves the file. A failed ASSERT leaves just this function, not the test.
    QFile f(NameFromBytes(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Uid() const { return QByteArray::number(::geteuid()); }

  std::unique_ptr<QTemporaryDir> volume_;
  QByteArray top_;
};

TEST_F(TopDirTrashTest, UsesTheVolumesOwnTrash) {
  struct TrashCase {
    const char* what;
    std::function<void(const QByteArray& top)> prepare;
    // The user id is known only at run time, so "$uid" is replaced in the loop: for user 1000,
    // ".Trash-$uid" becomes ".Trash-1000".
    QByteArray trash;  // below the top, for the user id "$uid"
  };
  // A shared .Trash is used when it is a real folder with the sticky bit. In the other cases the
  // entry goes to the user's own folder beside it.
  const TrashCase cases[] = {
      {"user's folder made", [](const QByteArray&) {}, ".Trash-$uid"},
      {"shared sticky folder",
       [](const QByteArray& top) {
         ASSERT_EQ(::mkdir((top + "/.Trash").constData(), 0777), 0);
         // mkdir applies the umask to its mode, so the exact bits, sticky bit included, are set in
         // a second step.
         ASSERT_EQ(::chmod((top + "/.Trash").constData(), 01777), 0);
       },
       ".Trash/$uid"},
      {"shared folder without the sticky bit",
       [](const QByteArray& top) { ASSERT_EQ(::mkdir((top + "/.Trash").constData(), 0777), 0); },
       ".Trash-$uid"},
      {"shared folder is a link",
       [](const QByteArray& top) {
         ASSERT_EQ(::mkdir((top + "/elsewhere").constData(), 0777), 0);
         // The target has the very bits that would be accepted, so being a link is the one reason
         // left to pass it over.
         ASSERT_EQ(::chmod((top + "/elsewhere").constData(), 01777), 0);
         ASSERT_EQ(::symlink("elsewhere", (top + "/.Trash").constData()), 0);
       },
       ".Trash-$uid"},
  };
  for (const TrashCase& c : cases) {
    SCOPED_TRACE(c.what);
    // What an earlier case made would decide a later one: the sticky .Trash of the second case
    // would still be there in the third.
    for (const QByteArray& old : {QByteArray(".Trash"), ".Trash-" + Uid(), QByteArray("elsewhere")})
      Remove(top_ + "/" + old);
    Write(top_ + "/sub/x", "x");
    c.prepare(top_);
    const SysError error = Recycle(top_ + "/sub", "x");
    EXPECT_TRUE(error.ok());
    EXPECT_EQ(error.code(), 0);
    // replace changes the array it is called on, so it works on a copy of the constant case.
    const QByteArray trash = top_ + "/" + QByteArray(c.trash).replace("$uid", Uid());
    EXPECT_EQ(ReadAll(trash + "/files/x"), "x");
    // In the trash of a volume the path is recorded relative to the top, unlike the absolute paths
    // of the home trash. It stays right when the volume is mounted elsewhere.
    EXPECT_EQ(ReadAll(trash + "/info/x.trashinfo"), InfoFor("sub/x"));
    EXPECT_EQ(ModeOf(trash) & 07777, 0700u);
    EXPECT_FALSE(Exists(top_ + "/elsewhere/" + Uid()));
    EXPECT_FALSE(Exists(HomeTrash() + "/files/x"));
  }
}

TEST_F(TopDirTrashTest, WithoutAUsableTrashTheEntryStays) {
  struct RefusedCase {
    const char* what;
    std::function<bool(const QByteArray& trash)> prepare;  // false: not possible here
  };
  const RefusedCase cases[] = {
      {"open to others",
       [](const QByteArray& t) {
         // A strict umask could turn the mode given to mkdir into 0700, which would be acceptable,
         // so it is set again by chmod.
         return ::mkdir(t.constData(), 0755) == 0 && ::chmod(t.constData(), 0755) == 0;
       }},
      {"a link to a folder",
       [](const QByteArray& t) {
         return ::mkdir((t + "-target").constData(), 0700) == 0 &&
                ::symlink((t + "-target").constData(), t.constData()) == 0;
       }},
      {"a file", [](const QByteArray& t) { return ::close(::creat(t.constData(), 0600)) == 0; }},
      {"owned by another user",
       [](const QByteArray& t) {
         // Giving a folder away needs privileges. For an ordinary user chown fails, the function
         // returns false and the case is passed over.
         return ::mkdir(t.constData(), 0700) == 0 && ::chown(t.constData(), 54321, 54321) == 0;
       }},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray trash = top_ + "/.Trash-" + Uid();
    Remove(trash);
    Remove(trash + "-target");
    if (!c.prepare(trash)) continue;
    const SysError error = Recycle(top_ + "/sub", "x");
    EXPECT_FALSE(error.ok());
    // EXDEV is what a rename between volumes reports. The entry is neither copied to the home
    // trash nor deleted, and "x", written once in SetUp, must outlast all the cases.
    EXPECT_EQ(error.code(), EXDEV);
    EXPECT_EQ(ReadAll(top_ + "/sub/x"), "x");
    EXPECT_FALSE(Exists(trash + "/files"));
    // Nothing may be made behind the link either, although its target is a proper folder of mode
    // 0700.
    EXPECT_FALSE(Exists(trash + "-target/files"));
  }
  // The path names another volume than the one the entry is on (through a link): the trash
  // of neither is used.
  Remove(top_ + "/.Trash-" + Uid());
  // "via" lies on the volume of the data folder but leads to the other one, so the path text and
  // the opened folder disagree about the volume.
  ASSERT_EQ(::symlink((top_ + "/sub").constData(), Bytes(QStringLiteral("via")).constData()), 0);
  const SysError error = ApiRecycleFile(Path(QStringLiteral("via/x")));
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.code(), EXDEV);
  EXPECT_EQ(ReadAll(top_ + "/sub/x"), "x");
  // The refusal must come before a trash folder is made on the entry's volume.
  EXPECT_FALSE(Exists(top_ + "/.Trash-" + Uid()));
}

}  // namespace
}  // namespace qv::test
