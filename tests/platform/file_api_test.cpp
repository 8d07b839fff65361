/*
 * Runs the attribute, folder creation, size, existence and file information calls against real
 * files, links and fifos. The helpers ask the system directly with lstat, so an expectation does
 * not rest on the calls under test. Results come in two forms: a SysResult, which holds a usable
 * value even when its error is set, and a FileSearchRec, whose Found and Error are separate
 * answers. The mount table and the TZ variable reach beyond one test, so whatever changes them has
 * to put them back.
 */
#include "platform/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/mount_table.h"
#include "support/test_env.h"
#include "util/error_text.h"

namespace qv {
namespace {

QByteArray Enc(const QString& p) { return QFile::encodeName(p); }

// Uses lstat, so a link reports its own mode and not its target's. A failed lstat gives 0, in
// which each permission bit is clear; a check for a clear bit therefore says something only about
// a path known to exist.
mode_t ModeOf(const QString& p) {
  struct stat st;
  return ::lstat(Enc(p).constData(), &st) == 0 ? st.st_mode : 0;
}

// A dangling link counts as existing, because lstat does not follow it.
bool Exists(const QString& p) {
  struct stat st;
  return ::lstat(Enc(p).constData(), &st) == 0;
}

class FileApiTest : public test::DataFolderTest {
 protected:
  // One test installs a made-up mount table. Refreshing it here, and not at the end of that test,
  // also covers a test that stops early at a failed ASSERT.
  void TearDown() override {
    RefreshMountTable();
    test::DataFolderTest::TearDown();
  }
  // The target is stored as given and only the link goes through Path(), so a relative target is
  // resolved from the folder that holds the link. A failed ASSERT leaves this helper but not the
  // test that called it.
  void Link(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(Enc(target).constData(), Enc(Path(link)).constData()), 0);
  }
  void Mkdir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(Path(rel))); }
};

TEST_F(FileApiTest, DerivedAttributes) {
  WriteFile("f.txt", "x");
  WriteFile("ro.txt", "x");
  ::chmod(Enc(Path("ro.txt")).constData(), 0444);
  WriteFile(".hidden", "x");
  Mkdir("dir");
  Mkdir(".cfg");
  Link("dir", "dirlink");
  ASSERT_EQ(::mkfifo(Enc(Path("fifo")).constData(), 0600), 0);

  // The attributes are derived: a missing owner write bit gives read-only, a leading dot gives
  // hidden. ro.txt, with mode 0444, thus gets archive and read-only together, while a fifo gets
  // the normal attribute alone.
  const std::pair<const char*, quint32> cases[] = {
      {"f.txt", kAttrArchive},
      {"ro.txt", kAttrArchive | kAttrReadOnly},
      {".hidden", kAttrArchive | kAttrHidden},
      {"dir", kAttrDirectory},
      {"dir/", kAttrDirectory},
      {".cfg", kAttrDirectory | kAttrHidden},
      {"dirlink", kAttrArchive | kAttrReparsePoint},  // the link, not its folder
      {"dirlink/", kAttrDirectory},                   // a trailing "/" resolves it
      {"fifo", kAttrNormal},
  };
  for (const auto& [rel, attr] : cases) {
    const SysResult<quint32> got = ApiGetAttr(Path(rel));
    EXPECT_EQ(*got, attr) << rel;
    EXPECT_EQ(got.error().code(), 0);
  }
  // On failure the value is the invalid marker and the reason is in the error, so a caller may
  // test either one.
  const SysResult<quint32> missing = ApiGetAttr(Path("missing"));
  EXPECT_EQ(*missing, kInvalidAttributes);
  EXPECT_EQ(missing.error().code(), ENOENT);
}

TEST_F(FileApiTest, SetAttrMapsReadOnlyToOwnerWrite) {
  const QString f = WriteFile("f.txt", "x");
  // Only the owner write bit is checked, as that is what stands for read-only here. ApiGetAttr
  // must then report the flag back from the mode.
  EXPECT_EQ(ApiSetAttr(f, kAttrReadOnly | kAttrArchive).code(), 0);
  EXPECT_EQ(ModeOf(f) & S_IWUSR, 0u);
  EXPECT_EQ(*ApiGetAttr(f) & kAttrReadOnly, kAttrReadOnly);
  // Attributes without the read-only flag give the owner write bit back; the call sets the state
  // and does not merely add to it.
  EXPECT_EQ(ApiSetAttr(f, kAttrNormal).code(), 0);
  EXPECT_NE(ModeOf(f) & S_IWUSR, 0u);

  // A link is left alone, and so is its target.
  const QString target = WriteFile("target.txt", "x");
  Link(target, "link");
  // Success is reported although nothing changes. The target's mode is what needs checking, since
  // a plain chmod on the link's path would follow it.
  EXPECT_EQ(ApiSetAttr(Path("link"), kAttrReadOnly).code(), 0);
  EXPECT_NE(ModeOf(target) & S_IWUSR, 0u);

  EXPECT_EQ(ApiSetAttr(Path("missing"), 0).code(), ENOENT);
}

TEST_F(FileApiTest, CreateFolderWithParents) {
  // Starts with a nonzero code, so the 0 expected below has to come from the call.
  SysError error = SysError::Of(99);
  EXPECT_TRUE((error = ApiCreateFolder(Path("a/b/c"), kAttrNormal | kAttrArchive)).ok());
  EXPECT_EQ(error.code(), 0);
  EXPECT_TRUE(QFileInfo(Path("a/b/c")).isDir());
  EXPECT_TRUE(ApiCreateFolder(Path("a/b/c/"), kAttrNormal).ok());  // exists already

  // Read-only reaches every new folder, after all of them were made.
  EXPECT_TRUE(ApiCreateFolder(Path("r/s/t/"), kAttrReadOnly).ok());
  // An ordinary user cannot create entries in a folder without owner write. Were "r" locked before
  // "r/s" existed, the chain would stop there.
  for (const char* rel : {"r", "r/s", "r/s/t"}) EXPECT_EQ(ModeOf(Path(rel)) & S_IWUSR, 0u) << rel;

  // Not a folder: an existing file, or a file on the way.
  WriteFile("file", "x");
  EXPECT_FALSE((error = ApiCreateFolder(Path("file"), kAttrNormal)).ok());
  EXPECT_EQ(error.code(), ENOTDIR);
  error = SysError();
  // Here the obstacle is not the last part: "file" is a regular file, so neither x nor y can be
  // made below it and the code is again ENOTDIR.
  EXPECT_FALSE((error = ApiCreateFolder(Path("file/x/y/"), kAttrNormal)).ok());
  EXPECT_EQ(error.code(), ENOTDIR);

  // The walk up stops at the root: nothing is made on a missing mount point.
  SetMountTable({{QStringLiteral("/"), QStringLiteral("ext4"), {}},
                 {Path("usb"), QStringLiteral("vfat"), {}}});
  // The table names usb as a mount point while the disk has no such folder. Going up from usb/x/y
  // must end there with ENOENT; creating usb would put the data on the disk beneath the mount
  // point.
  EXPECT_FALSE((error = ApiCreateFolder(Path("usb/x/y/"), kAttrNormal)).ok());
  EXPECT_EQ(error.code(), ENOENT);
  EXPECT_FALSE(Exists(Path("usb")));

  // A single name of 5000 characters is above both Linux limits, 255 bytes for a name and 4096 for
  // a path.
  EXPECT_FALSE(
      (error = ApiCreateFolder(QStringLiteral("/") + QString(5000, QLatin1Char('n')), kAttrNormal))
          .ok());
  EXPECT_EQ(error.code(), ENAMETOOLONG);
}

TEST_F(FileApiTest, FileSize) {
  WriteFile("five", "12345");
  Mkdir("dir");
  EXPECT_EQ(*ApiFileSize(Path("five")), 5);
  // A folder counts as 0 bytes, not as the size its own directory entry has on disk. -1 is kept
  // for a failure, so an empty file and a missing one stay apart.
  EXPECT_EQ(*ApiFileSize(Path("dir")), 0);
  const SysResult<qint64> missing = ApiFileSize(Path("missing"));
  EXPECT_EQ(*missing, -1);
  EXPECT_EQ(missing.error().code(), ENOENT);
}

// Switches the process to another time zone for one scope. The zone is global to the process, so
// the destructor must restore it before other tests convert times.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    // An unset TZ and an empty one are different states, so the flag is kept apart from the text.
    // The text is copied because setenv may invalidate the pointer getenv gave.
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(FileApiTest, FileInfoOfAFile) {
  // Taipei is eight hours ahead of UTC, so 13:39:58.25 UTC must show as 21:39:58.25 local time
  // whatever zone the machine uses.
  ZoneGuard zone("Asia/Taipei");
  const QString f = WriteFile("docs/Report.final.DOC", "hello");
  // 2007-11-23 13:39:58.25 UTC
  const struct timespec times[2] = {{1195825198, 250000000}, {1195825198, 250000000}};
  // Has to come after the file is written, since writing sets the modification time. Both entries
  // are equal, which is why Accessed.Raw must match Written.Raw: 1195825198 seconds and 250000000
  // ns make 1195825198250000000.
  ASSERT_EQ(::utimensat(AT_FDCWD, Enc(f).constData(), times, 0), 0);

  const FileSearchRec r = ApiFileInfo(f);
  EXPECT_FALSE(r.Error);
  EXPECT_TRUE(r.Found);
  EXPECT_EQ(r.Error.code(), 0);
  EXPECT_EQ(r.Kind, kPathLocal);
  EXPECT_EQ(r.Spec, f);
  EXPECT_EQ(r.Folder, Path("docs/"));
  EXPECT_EQ(r.Name, QStringLiteral("Report.final.DOC"));
  EXPECT_EQ(r.ShortName, r.Name);
  EXPECT_EQ(r.Extension, QStringLiteral("DOC"));
  EXPECT_EQ(r.FullPath, f);
  EXPECT_TRUE(r.IsFile);
  EXPECT_FALSE(r.IsFolder || r.IsLink || r.IsSpecial);
  EXPECT_EQ(r.Attributes, kAttrArchive);
  EXPECT_EQ(r.Size, 5);
  EXPECT_EQ(r.AllocSize, 5);
  EXPECT_TRUE(S_ISREG(r.Mode));
  EXPECT_FALSE(r.Written.Invalid);
  EXPECT_EQ(r.Written.Raw, 1195825198250000000LL);
  EXPECT_NEAR(r.Written.Utc, ToDateValue(QDate(2007, 11, 23), QTime(13, 39, 58, 250)), 1e-8);
  EXPECT_NEAR(r.Written.Local, ToDateValue(QDate(2007, 11, 23), QTime(21, 39, 58, 250)), 1e-8);
  EXPECT_EQ(r.Accessed.Raw, r.Written.Raw);
}

TEST_F(FileApiTest, FileInfoOfMissingLinkFolderAndFtp) {
  const FileSearchRec missing = ApiFileInfo(Path("out/new.txt"));
  EXPECT_TRUE(missing.Error);
  EXPECT_FALSE(missing.Found);
  EXPECT_EQ(missing.Error.code(), ENOENT);
  // The path fields come from the text of the path, so they are filled although the lookup failed.
  // Only what needs the file itself is marked unknown, such as Size with -1.
  EXPECT_EQ(missing.FullPath, Path("out/new.txt"));  // the copier writes there
  EXPECT_EQ(missing.Folder, Path("out/"));
  EXPECT_EQ(missing.Size, -1);
  EXPECT_TRUE(missing.Written.Invalid);

  Mkdir("dir");
  Link(QStringLiteral("dir"), "link");
  const FileSearchRec link = ApiFileInfo(Path("link"));
  EXPECT_TRUE(link.IsLink);
  EXPECT_FALSE(link.IsFolder);
  // A link is handled as a file even when it leads to a folder. Its size is the length of the
  // stored target: "dir" gives 3.
  EXPECT_TRUE(link.IsFile);
  EXPECT_EQ(link.LinkTarget, QStringLiteral("dir"));
  EXPECT_EQ(link.Size, 3);

  const FileSearchRec folder = ApiFileInfo(Path("dir/"));
  EXPECT_TRUE(folder.IsFolder);
  EXPECT_EQ(folder.Name, QStringLiteral("dir"));
  EXPECT_EQ(folder.FullPath, Path("dir"));
  EXPECT_EQ(folder.Size, 0);
  EXPECT_EQ(folder.AllocSize, 0);

  // An FTP path is recognised but not looked up: Found and Error are both false, so a false Error
  // alone does not mean that the file exists.
  const FileSearchRec ftp = ApiFileInfo(QStringLiteral("ftp://host/a.txt"));
  EXPECT_EQ(ftp.Kind, kPathFtp);
  EXPECT_FALSE(ftp.Error);
  EXPECT_FALSE(ftp.Found);
  EXPECT_TRUE(ftp.FullPath.isEmpty());
}

TEST_F(FileApiTest, FileAndFolderExistence) {
  WriteFile("f", "x");
  Mkdir("d");
  Link(QStringLiteral("d"), "dlink");
  Link(QStringLiteral("nowhere"), "dangling");
  // The blank is part of the name. Trimming it would miss this file and look for "trailing", which
  // does not exist.
  WriteFile("trailing ", "x");
  struct Case {
    const char* rel;
    bool file;
    bool folder;
  };
  // The two checks do not exclude each other. dlink is a file as a link and a folder through its
  // target; a dangling link keeps only the first answer.
  const Case cases[] = {
      {"f", true, false},         {"d", false, true},         {"d/", false, true},
      {"dlink", true, true},      {"dangling", true, false},  {"missing", false, false},
      {"trailing ", true, false}, {"trailing", false, false}, {"f/x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(Path(c.rel)), c.file) << c.rel;
    EXPECT_EQ(FolderExists(Path(c.rel)), c.folder) << c.rel;
  }
  EXPECT_FALSE(FileExists(QStringLiteral("  ")));
  EXPECT_FALSE(FolderExists(QString()));
  EXPECT_FALSE(FolderExists(QStringLiteral(" ")));
}

}  // namespace
}  // namespace qv
