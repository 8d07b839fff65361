#include "rules/exclusions.h"

#include <QDir>
#include <QFile>
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/mount_table.h"
#include "rules/default_files.h"
#include "support/test_env.h"
#include "util/run_flags.h"
#include "util/text_codec.h"

namespace qv {
namespace {

class ExclusionsTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    SetMountTable({{"/", "ext4", "/dev/sda1"},
                   {"/media/u/USB", "vfat", "/dev/sdb1"},
                   {"/mnt/disk [1]", "ext4", "/dev/sdc1"}});
    ExclusionsEnabled = true;
  }
  void TearDown() override {
    RefreshMountTable();
    DataFolderTest::TearDown();
  }
  void Load(const QString& text) {
    WriteFile("Exc.txt", ToSystemCodePage(text));
    LoadExclusions();
  }
};

TEST_F(ExclusionsTest, MissingOrShortFileGetsTheBuiltInRules) {
  LoadExclusions();
  EXPECT_EQ(ReadFile("Exc.txt"), BuiltInFile("EXCLUSIONS"));
  EXPECT_FALSE(ReadFile("Exc.txt").endsWith("\r\n"));
  ASSERT_EQ(ExcRules.size(), 14u);
  EXPECT_TRUE(ExcHeaderLines.isEmpty());
  EXPECT_EQ(ExcRules[0].Description, QStringLiteral("資源回收筒"));
  EXPECT_EQ(ExcRules[0].FolderKey, QStringLiteral("/recycler/"));
  EXPECT_EQ(ExcRules[2].FileKey, QStringLiteral("pagefile.sys"));
  EXPECT_EQ(ExcRules[12].FolderKey, QStringLiteral("*/temp/"));
  for (const ExcRule& r : ExcRules) EXPECT_TRUE(r.Enabled && r.Drive == QStringLiteral("*"));
  EXPECT_EQ(ExcFolderRules.size(), 10u);

  WriteFile("Exc.txt", "# x\r\n");  // below 10 bytes
  LoadExclusions();
  EXPECT_EQ(ExcRules.size(), 14u);
  EXPECT_EQ(ReadFile("Exc.txt"), BuiltInFile("EXCLUSIONS"));
}

TEST_F(ExclusionsTest, UnreadableFileLeavesNoRules) {
  QDir().mkpath(Path("Exc.txt"));  // a folder in its place cannot be replaced either
  LoadExclusions();
  EXPECT_TRUE(ExcRules.empty());
  ExclusionsEnabled = true;
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/pagefile.sys")));
}

TEST_F(ExclusionsTest, DefaultsMatchWithMountPointsAsDrives) {
  LoadExclusions();
  const std::pair<const char*, bool> folders[] = {
      {"/RECYCLER", true},
      {"/Recycler/", true},
      {"/data/RECYCLER", false},
      {"/media/u/USB/RECYCLER", true},  // the top of another volume
      {"/media/u/USB/x/RECYCLER", false},
      {"/$Recycle.Bin", true},
      {"/System Volume Information", true},
      {"/work/Temp", true},
      {"/home/u/Local Settings/Temp", true},
      {"/media/u/USB/a/b/TEMP", true},
      {"/data/Temp/x", false},
      {"/data/Tempest", false},
      {"/home/u/NetHood", true},
      {"/data", false},
      {"/", false},
  };
  for (const auto& [path, excluded] : folders)
    EXPECT_EQ(IsExcludedFolder(QString::fromUtf8(path)), excluded) << path;
  const std::pair<const char*, bool> files[] = {
      {"/pagefile.sys", true},         {"/media/u/USB/Photos/Thumbs.db", true},
      {"/data/THUMBS.DB", true},       {"/data/desktop.ini", true},
      {"/data/a.txt", false},          {"/data/pagefile.sys.bak", false},
      {"/RECYCLER/a.txt", true},       {"/media/u/USB/RECYCLER/a.txt", true},
      {"/data/RECYCLER/a.txt", false},
  };
  for (const auto& [path, excluded] : files)
    EXPECT_EQ(IsExcludedFile(QString::fromUtf8(path)), excluded) << path;
}

TEST_F(ExclusionsTest, SwitchedOffNothingIsExcluded) {
  LoadExclusions();
  EXPECT_TRUE(IsExcludedFile(QString()));
  EXPECT_TRUE(IsExcludedFolder(QStringLiteral("  ")));
  ExclusionsEnabled = false;
  EXPECT_FALSE(IsExcludedFile(QString()));
  EXPECT_FALSE(IsExcludedFolder(QString()));
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/pagefile.sys")));
  EXPECT_FALSE(IsExcludedFolder(QStringLiteral("/RECYCLER")));
}

TEST_F(ExclusionsTest, ReadsLinesAsTheFileFormatSays) {
  Load(
      QStringLiteral("# my rules\r\n"
                     "\r\n"
                     "  ; kept\r\n"
                     "four\tTrue\t*\t*\r\n"  // four fields: ignored
                     "# still before the first rule\r\n"
                     "  Tmp files \t TRUE \t\t\t*.tmp\tignored\r\n"
                     "# dropped\r\n"
                     "Off\tfalse\t/media/u/USB\tCache\t\r\n"
                     "Odd\tyes\t*\t\t*\n"  // LF alone ends a line too
                     "Last\tTrue\t*\t/Keep/\tk.txt"));
  EXPECT_EQ(ExcHeaderLines,
            QStringList({"# my rules", "", "; kept", "# still before the first rule"}));
  ASSERT_EQ(ExcRules.size(), 4u);
  const ExcRule& tmp = ExcRules[0];
  EXPECT_EQ(tmp.Description, QStringLiteral("Tmp files"));
  EXPECT_TRUE(tmp.Enabled);
  EXPECT_EQ(tmp.Drive, QStringLiteral("*"));
  EXPECT_EQ(tmp.Folder, QString());
  EXPECT_EQ(tmp.FolderKey, QStringLiteral("*/"));
  EXPECT_EQ(tmp.File, QStringLiteral("*.tmp"));
  const ExcRule& off = ExcRules[1];
  EXPECT_FALSE(off.Enabled);
  EXPECT_EQ(off.DriveKey, QStringLiteral("/media/u/usb"));
  EXPECT_EQ(off.FolderKey, QStringLiteral("*/cache/*"));
  EXPECT_EQ(off.File, QStringLiteral("*"));
  EXPECT_FALSE(ExcRules[2].Enabled);
  EXPECT_EQ(ExcRules[3].FolderKey, QStringLiteral("/keep/"));
  ASSERT_EQ(ExcFolderRules.size(), 2u);
  EXPECT_EQ(ExcFolderRules[0].Description, QStringLiteral("Off"));
  EXPECT_EQ(ExcFolderRules[1].Description, QStringLiteral("Odd"));

  // Keys are lower case: *.tmp takes A.TMP on every drive.
  EXPECT_TRUE(IsExcludedFile(QStringLiteral("/media/u/USB/x/A.TMP")));
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/x/a.tmpx")));
  EXPECT_FALSE(IsExcludedFolder(QStringLiteral("/media/u/USB/Cache")));  // rule disabled
}

TEST_F(ExclusionsTest, DriveLimitedRules) {
  Load(
      QStringLiteral("usb\tTrue\t/media/u/USB\t*\t*.bak\t\r\n"
                     "bracketed\tTrue\t/mnt/disk [1]\t*\t*\t\r\n"
                     "share\tTrue\t//nas/photos\tCache\t*\t\r\n"
                     "named\tTrue\t*\t*\tcopy#1.txt\t\r\n"));
  EXPECT_TRUE(IsExcludedFile(QStringLiteral("/media/u/USB/a/b.BAK")));
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/home/u/b.bak")));
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/media/u/USB2/b.bak")));
  // A rule for every folder of a drive excludes all of its folders, and only its own.
  EXPECT_TRUE(IsExcludedFolder(QStringLiteral("/mnt/disk [1]/x")));
  EXPECT_FALSE(IsExcludedFolder(QStringLiteral("/mnt/x")));
  // The drive of a network path reaches to its share.
  EXPECT_TRUE(IsExcludedFolder(QStringLiteral("//nas/photos/2007/Cache")));
  EXPECT_TRUE(IsExcludedFolder(QStringLiteral("//NAS/Photos/Cache/sub")));
  EXPECT_FALSE(IsExcludedFolder(QStringLiteral("//nas/music/Cache")));
  // A name holding a wildcard character is still matched by itself.
  EXPECT_TRUE(IsExcludedFile(QStringLiteral("/data/copy#1.txt")));
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/data/copy#2.txt")));
}

TEST_F(ExclusionsTest, FollowsTheMountTable) {
  LoadExclusions();
  // The same folder asked about twice, with the volume mounted and after it went away.
  EXPECT_TRUE(IsExcludedFile(QStringLiteral("/media/u/USB/RECYCLER/a")));
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/media/u/USB/docs/a")));
  EXPECT_TRUE(IsExcludedFile(QStringLiteral("/media/u/USB/RECYCLER/b")));
  SetMountTable({{"/", "ext4", "/dev/sda1"}});
  EXPECT_FALSE(IsExcludedFile(QStringLiteral("/media/u/USB/RECYCLER/a")));
  EXPECT_FALSE(IsExcludedFolder(QStringLiteral("/media/u/USB/RECYCLER")));
}

TEST(ExcKeysTest, NormalizeFolderPattern) {
  const std::pair<const char*, const char*> cases[] = {
      {"*", "*"},
      {"/", "/"},
      {"Temp/", "*/temp/"},
      {"/System Volume Information/", "/system volume information/"},
      {"abc", "*/abc/*"},
      {"", "*/"},
      {"  Temp  ", "*/temp/*"},
      {"*/Cache/", "*/cache/"},
      {"/a/b", "/a/b/*"},
      {"a*", "*/a*"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(NormalizeFolderPattern(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ExcKeysTest, SplitExcPath) {
  SetMountTable({{"/", "ext4", ""}, {"/media/u/USB", "vfat", ""}});
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* file;
  };
  const Case cases[] = {
      {"/a/B/c.TXT", "/", "/a/B/", "c.TXT"},
      {"/c.txt", "/", "/", "c.txt"},
      {"/media/u/USB/x/y.txt", "/media/u/USB", "/x/", "y.txt"},
      {"/media/u/USB/", "/media/u/USB", "/", ""},
      {"/media/u/USB", "/media/u/USB", "", ""},
      {"/media/u/USBX/a", "/", "/media/u/USBX/", "a"},
      {"//srv/share/d/f", "//srv/share", "/d/", "f"},
      {"//srv/share", "//srv/share", "", ""},
      {"//srv/", "//srv", "/", ""},
      {"//srv", "//srv", "", ""},
      {"rel/x", "", "rel/", "x"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const ExcPathKey key = SplitExcPath(QString::fromUtf8(c.path));
    EXPECT_EQ(key.Drive, QString::fromUtf8(c.drive)) << c.path;
    EXPECT_EQ(key.Folder, QString::fromUtf8(c.folder)) << c.path;
    EXPECT_EQ(key.File, QString::fromUtf8(c.file)) << c.path;
    EXPECT_EQ(key.DriveKey, key.Drive.toLower());
    EXPECT_EQ(key.FileKey, key.File.toLower());
    EXPECT_EQ(key.FolderKey, NormalizeFolderPattern(key.Folder));
  }
  RefreshMountTable();
}

TEST_F(ExclusionsTest, SaveWritesHeaderAndRulesAndReadsBack) {
  Load(QStringLiteral("; header\r\nA\tTrue\t*\tTemp\t*\t\r\n; later\r\n"));
  std::vector<ExcRule> rules = ExcRules;
  ExcRule added;
  added.Enabled = false;
  added.Description = QStringLiteral("tab\there\r\nand line");
  added.Drive = QStringLiteral("* ( 全部 )");
  added.Folder = QStringLiteral("");
  added.File = QStringLiteral("*.tmp\tx");
  rules.push_back(added);
  ASSERT_EQ(SaveExclusionRules(ExcHeaderLines, rules), 0);
  EXPECT_EQ(ReadFile("Exc.txt"),
            ToSystemCodePage(QStringLiteral("; header\r\n"
                                            "A\tTrue\t*\tTemp/\t*\t\r\n"
                                            "tab here  and line\tFalse\t*\t*\t*.tmp x\t\r\n")));
  LoadExclusions();
  ASSERT_EQ(ExcRules.size(), 2u);
  EXPECT_EQ(ExcRules[1].Description, QStringLiteral("tab here  and line"));
  EXPECT_EQ(ExcRules[1].File, QStringLiteral("*.tmp x"));
  EXPECT_EQ(ExcHeaderLines, QStringList{"; header"});

  // A save that cannot be done reports its error.
  QFile::remove(Path("Exc.txt"));
  QDir().mkpath(Path("Exc.txt/x"));
  EXPECT_EQ(SaveExclusionRules({}, rules), EISDIR);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ExclusionsTest, AHugeFileOfTinyRulesIsReadOnlyUpToTheLimit) {
  QByteArray text;
  for (int i = 0; i < 30000; ++i) text += "r\tTrue\t\t\t\r\n";
  WriteFile(QStringLiteral("Exc.txt"), text);
  LoadExclusions();
  EXPECT_EQ(ExcRules.size(), 10000u);
  EXPECT_EQ(ExcFolderRules.size(), 10000u);
}

}  // namespace
}  // namespace qv
