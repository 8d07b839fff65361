/*
 * Checks the thin layer over the system's file calls: error reports, status records and time
 * stamps. Names are resolved against one open descriptor of the test folder, which SetUp opens
 * before each test. A SysError is true when something failed, so ASSERT_FALSE around a call means
 * that it succeeded. The expected status values come from a direct lstat.
 */
#include "platform/posix_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include <gtest/gtest.h>

#include "support/test_env.h"
#include "util/error_text.h"

namespace qv {
namespace {

QByteArray Enc(const QString& p) { return QFile::encodeName(p); }

class PosixFsTest : public test::DataFolderTest {
 protected:
  // The base class has to run first, as it provides the folder opened here.
  void SetUp() override {
    test::DataFolderTest::SetUp();
    ASSERT_FALSE(sys::OpenFolderPath(Home(), true, home_));
  }
  int home() const { return home_.get(); }

 private:
  sys::Fd home_;
};

// A failure carries the errno and the call that failed; the user reads the errno's text only.
TEST_F(PosixFsTest, AFailureTellsItsCodeAndItsCall) {
  WriteFile("file", "x");
  ASSERT_EQ(::symlink("file", Enc(Path("link")).constData()), 0);
  sys::Fd fd;
  QByteArray target;
  struct Case {
    const char* what;
    SysError error;
    int code;
    const char* op;
  };
  // The calls run while the table is built, in the order of its rows. Each is meant to fail, so no
  // row changes the files for the next. "link" points to a regular file and gives ENOTDIR on
  // opening, but EEXIST on mkdir, where the name alone is already taken.
  const Case cases[] = {
      {"missing folder", sys::OpenFolderAt(home(), "missing", fd), ENOENT, "openat"},
      {"a link is no folder", sys::OpenFolderAt(home(), "link", fd), ENOTDIR, "openat"},
      {"a file is no folder", sys::OpenFolderAt(home(), "file", fd), ENOTDIR, "openat"},
      {"unlink missing", sys::UnlinkAt(home(), "missing"), ENOENT, "unlinkat"},
      {"rename missing", sys::RenameAt(home(), "missing", home(), "b", false), ENOENT, "renameat"},
      {"folder over a link", sys::MakeFolderAt(home(), "link", 0700), EEXIST, "mkdirat"},
      {"no link there", sys::ReadLinkAt(home(), "file", target), EINVAL, "readlinkat"},
      {"stat missing", sys::StatAt(home(), "missing").error(), ENOENT, "fstatat"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.error) << c.what;
    EXPECT_EQ(c.error.code(), c.code) << c.what;
    EXPECT_STREQ(c.error.op(), c.op) << c.what;
    EXPECT_EQ(c.error.text(), ApiErrorText(c.code)) << c.what;
  }
  const SysError made = sys::MakeFolderAt(home(), "made", 0700);
  EXPECT_FALSE(made);
  EXPECT_TRUE(made.ok());
  // Success gives an empty string and not a null pointer, which EXPECT_STREQ would tell apart.
  EXPECT_STREQ(made.op(), "");
}

// The status record holds what the system reports for files, folders and links, a link's
// own status unless followed.
TEST_F(PosixFsTest, TheStatusRecordIsTheSystemsStatus) {
  WriteFile("f", "12345");
  // A second name for the same file: both report two links and must share one id.
  ASSERT_EQ(::link(Enc(Path("f")).constData(), Enc(Path("f2")).constData()), 0);
  ASSERT_EQ(::mkdir(Enc(Path("d")).constData(), 0750), 0);
  ASSERT_EQ(::symlink("f", Enc(Path("l")).constData()), 0);
  for (const char* name : {"f", "f2", "d", "l"}) {
    struct stat st;
    ASSERT_EQ(::lstat(Enc(Path(QString::fromLatin1(name))).constData(), &st), 0) << name;
    const SysResult<FileStatus> s = sys::StatAt(home(), name);
    ASSERT_TRUE(s.ok()) << name;
    EXPECT_EQ(s->IsFolder(), S_ISDIR(st.st_mode)) << name;
    EXPECT_EQ(s->IsLink(), S_ISLNK(st.st_mode)) << name;
    EXPECT_EQ(s->IsRegular(), S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(s->Permissions(), st.st_mode & 07777u) << name;
    EXPECT_EQ(s->size, st.st_size) << name;
    EXPECT_EQ(s->links, st.st_nlink) << name;
    EXPECT_EQ(s->owner, st.st_uid) << name;
    // The cast comes before the multiplication, so the product is computed in 64 bits.
    EXPECT_EQ(s->modifiedNs, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) << name;
    // Device and inode together identify a file; an inode number alone can occur again on another
    // file system.
    EXPECT_EQ(s->id, (FileId{quint64(st.st_dev), quint64(st.st_ino)})) << name;
  }
  EXPECT_EQ(sys::StatAt(home(), "f")->id, sys::StatAt(home(), "f2")->id);
  EXPECT_NE(sys::StatAt(home(), "f")->id, sys::StatAt(home(), "l")->id);
  // Following the link has to lead to the id of "f", where StatAt gave the link's own.
  const SysResult<FileStatus> followed = sys::StatPath(Enc(Path("l")), true);
  ASSERT_TRUE(followed.ok());
  EXPECT_EQ(followed->id, sys::StatAt(home(), "f")->id);
  sys::Fd folder;
  ASSERT_FALSE(sys::OpenFolderAt(home(), "d", folder));
  // The id read from an open descriptor must equal the one found by name, so the two can be
  // compared to see whether a name still means the opened folder.
  EXPECT_EQ(*sys::IdOf(folder.get()), sys::StatAt(home(), "d")->id);
}

// Times go to the nanosecond, before 1970 too; kKeepTime leaves a time as it is.
TEST_F(PosixFsTest, SetTimesTakesEveryTime) {
  WriteFile("f", "x");
  ASSERT_EQ(::symlink("f", Enc(Path("l")).constData()), 0);
  // The 250 ns below a full second test the split. The system wants nanoseconds from 0 to
  // 999999999, so this is second -86401 plus 999999750 ns; plain division would give -86400 and
  // -250.
  const qint64 before1970 = -86400 * qint64(1000000000) - 250;  // 1969-12-30 23:59:59.99…
  const qint64 later = 1700000000 * qint64(1000000000) + 123456789;
  for (const char* name : {"f", "l"}) {
    // The access time comes first, then the modification time. For "l" the link's own times must
    // change, which is why StatAt reads them back without following.
    ASSERT_FALSE(sys::SetTimesAt(home(), name, later, before1970)) << name;
    EXPECT_EQ(sys::StatAt(home(), name)->modifiedNs, before1970) << name;
    EXPECT_EQ(sys::StatAt(home(), name)->accessedNs, later) << name;
    // Only the modification time moves, from before 1970 to the later value; the access time must
    // still hold what the first call set.
    ASSERT_FALSE(sys::SetTimesAt(home(), name, sys::kKeepTime, later)) << name;
    EXPECT_EQ(sys::StatAt(home(), name)->accessedNs, later) << name;
    EXPECT_EQ(sys::StatAt(home(), name)->modifiedNs, later) << name;
  }
}

}  // namespace
}  // namespace qv
