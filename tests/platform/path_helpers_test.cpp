/*
 * Checks the helpers that take paths apart as text: folder, name, root and kind. Most cases are
 * tables of input and expected output, run through ExpectMap or a loop. Roots depend on the mount
 * table as well as on the text, so the fixture installs a fixed one and its TearDown refreshes it.
 */
#include "platform/path_helpers.h"

#include <QString>

#include <gtest/gtest.h>

#include "platform/file_record.h"
#include "platform/mount_table.h"

namespace qv {
namespace {

class PathHelpersTest : public ::testing::Test {
 protected:
  // Fixed mounts make the root tests independent of the machine. The folders need not exist.
  void SetUp() override {
    SetMountTable({{QStringLiteral("/"), QStringLiteral("ext4"), {}},
                   {QStringLiteral("/media/u/USB"), QStringLiteral("vfat"), {}},
                   {QStringLiteral("/mnt/nas"), QStringLiteral("nfs4"), {}}});
  }
  void TearDown() override { RefreshMountTable(); }
};

using Pairs = std::initializer_list<std::pair<const char*, const char*>>;

// Takes the helper as a function pointer, so one loop serves the functions that turn a string into
// a string.
void ExpectMap(QString (*f)(const QString&), Pairs cases) {
  for (const auto& [in, out] : cases)
    EXPECT_EQ(f(QString::fromUtf8(in)), QString::fromUtf8(out)) << "input: '" << in << "'";
}

TEST_F(PathHelpersTest, AddBackslashAndFileName) {
  // An empty path becomes "/", so a caller that means "no folder" must check before adding the
  // slash. Blanks belong to names and stay.
  ExpectMap(AddBackslash, {{"", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {" x ", " x /"}});
  // Without any "/" the result is empty: "b.txt" alone is not taken as a file name.
  ExpectMap(GetFileName, {{"/a/b.txt", "b.txt"}, {"/a/", ""}, {"b.txt", ""}, {"/a/ b ", " b "}});
}

TEST_F(PathHelpersTest, GetParentFolder) {
  // A path ending in "/" already is a folder and comes back unchanged, so repeated calls do not
  // climb the tree.
  ExpectMap(GetParentFolder, {
                                 {"/a/b/c.txt", "/a/b/"},
                                 {"/a/b/", "/a/b/"},
                                 {"c.txt", ""},
                                 {"/", "/"},
                                 {"http://host", "http://host/"},
                                 {"http://host/x/y.html", "http://host/x/"},
                             });
}

TEST_F(PathHelpersTest, GetPathRoot) {
  // A mount point matches whole names only: /media/u/USBX/a is not under /media/u/USB and falls
  // back to "/". The result has no trailing slash for a mount point but has one for a share. A
  // colon inside a local name does not make it a scheme.
  ExpectMap(GetPathRoot, {
                             {"/home/u/x", "/"},
                             {"/", "/"},
                             {"/media/u/USB/docs/a.txt", "/media/u/USB"},
                             {"/media/u/USB", "/media/u/USB"},
                             {"/media/u/USBX/a", "/"},
                             {"/a:b/c", "/"},
                             {"//server/share/x/y", "//server/share/"},
                             {"//server", "//server/"},
                             {"ftp://host/a", "ftp:"},
                             {"data/x", "data/"},
                             {"dir/x:y", "dir/"},
                         });
}

TEST_F(PathHelpersTest, IsRootPath) {
  // A trailing "/" makes no difference to a mount point or a server. A share is not a root here,
  // although GetPathRoot stops at it.
  const std::pair<const char*, bool> cases[] = {
      {"/", true},
      {"/media/u/USB", true},
      {"/media/u/USB/", true},
      {"/media/u/USB/a", false},
      {"/home", false},
      {"/mnt/nas/", true},
      {"", false},
      {"//server", true},
      {"//server/", true},
      {"//server/share", false},
      {"relative", false},
      {"ftp://host/", false},
  };
  for (const auto& [path, root] : cases)
    EXPECT_EQ(IsRootPath(QString::fromUtf8(path)), root) << path;
}

TEST_F(PathHelpersTest, SplitSearchPath) {
  struct Case {
    const char* spec;
    qint32 kind;
    const char* folder;
  };
  // Unlike GetParentFolder, this drops a trailing "/" first, so "/a/b/" gives "/a/". A bare server
  // name has no folder part.
  const Case cases[] = {
      {"/a/b/*.*", kPathLocal, "/a/b/"},
      {"/a/b/", kPathLocal, "/a/"},
      {"/x", kPathLocal, "/"},
      {"/*.*", kPathLocal, "/"},
      {"x", kPathLocal, ""},
      {"sub/x", kPathLocal, "sub/"},
      {"//server/share/*", kPathNetwork, "//server/share/"},
      {"//server", kPathNetwork, ""},
  };
  for (const Case& c : cases) {
    FileSearchRec r;
    SplitSearchPath(QString::fromUtf8(c.spec), r);
    EXPECT_EQ(r.Kind, c.kind) << c.spec;
    EXPECT_EQ(r.Folder, QString::fromUtf8(c.folder)) << c.spec;
  }
  FileSearchRec ftp;
  // Filled beforehand to show that an FTP path sets Kind and leaves Folder untouched. The
  // upper-case scheme must be recognised too.
  ftp.Folder = QStringLiteral("kept");
  SplitSearchPath(QStringLiteral("FTP://host/x/*.*"), ftp);
  EXPECT_EQ(ftp.Kind, kPathFtp);
  EXPECT_EQ(ftp.Folder, QStringLiteral("kept"));
}

TEST_F(PathHelpersTest, ApiPath) {
  const QString p = QStringLiteral("/資料/a b.txt");
  const QByteArray a = ApiPath(p);
  EXPECT_EQ(a, p.toUtf8());
  // The byte after the content is the terminator, so the result can go straight to system calls.
  EXPECT_EQ(a.constData()[a.size()], '\0');
  EXPECT_EQ(ApiPath(QString(300, QLatin1Char('x'))).size(), 300);  // no prefix
}

}  // namespace
}  // namespace qv
