/*
 * Checks the reading, matching and saving of exclusion rules with real files in a test data
 * folder. Loading turns the lines of Exc.txt into rules with lower-case keys; a path is split into
 * drive, folder and file by the mount table and matched against those keys. An answer therefore
 * depends on the rules loaded, the mount table and the ExclusionsEnabled switch, which the fixture
 * sets up. Other tests check the key functions on their own, then saving and the limit on the
 * number of rules.
 */
#include "rules/exclusions.h"

#include <QDir>
#include <QFile>
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/mount_table.h"
#include "rules/default_files.h"
#include "support/test_env.h"
#include "util/text_codec.h"

namespace qv {
namespace {

// The mount table holds the root, a USB volume, and a volume whose name has a space and brackets,
// to show that such names are taken literally. The table is shared by the program, so TearDown
// refreshes it.
class ExclusionsTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    SetMountTable({{"/", "ext4", "/dev/sda1"},
                   {"/media/u/USB", "vfat", "/dev/sdb1"},
                   {"/mnt/disk [1]", "ext4", "/dev/sdc1"}});
    exclusions.ExclusionsEnabled = true;
  }
  void TearDown() override {
    RefreshMountTable();
    DataFolderTest::TearDown();
  }
  void Load(const QString& text) {
    WriteFile("Exc.txt", ToSystemCodePage(text));
    LoadExclusions(exclusions);
  }

  ExclusionRules exclusions;
};

TEST_F(ExclusionsTest, MissingOrShortFileGetsTheBuiltInRules) {
  LoadExclusions(exclusions);
  EXPECT_EQ(ReadFile("Exc.txt"), BuiltInFile("EXCLUSIONS"));
  EXPECT_FALSE(ReadFile("Exc.txt").endsWith("\r\n"));
  ASSERT_EQ(exclusions.ExcRules.size(), 14u);
  EXPECT_TRUE(exclusions.ExcHeaderLines.isEmpty());
  EXPECT_EQ(exclusions.ExcRules[0].Description, QStringLiteral("使用者快取資料夾"));
  EXPECT_EQ(exclusions.ExcRules[0].FolderKey, QStringLiteral("*/.cache/"));
  EXPECT_EQ(exclusions.ExcRules[2].FolderKey, QStringLiteral("*/.local/share/trash/"));
  EXPECT_EQ(exclusions.ExcRules[9].FileKey, QStringLiteral("pagefile.sys"));
  for (const ExcRule& r : exclusions.ExcRules)
    EXPECT_TRUE(r.Enabled && r.Drive == QStringLiteral("*"));
  EXPECT_EQ(exclusions.ExcFolderRules.size(), 8u);

  WriteFile("Exc.txt", "# x\r\n");  // below 10 bytes
  LoadExclusions(exclusions);
  EXPECT_EQ(exclusions.ExcRules.size(), 14u);
  EXPECT_EQ(ReadFile("Exc.txt"), BuiltInFile("EXCLUSIONS"));
}

TEST_F(ExclusionsTest, AnExistingFileIsNeverRewritten) {
  // The rules an earlier version wrote stay as they are, whatever the built-in rules became.
  const QByteArray earlier = ToSystemCodePage(QStringLiteral(
      "系統暫存資料夾\tTrue\t*\tTemp/\t*\t\r\n系統分頁檔\tTrue\t*\t*\tpagefile.sys\t"));
  WriteFile("Exc.txt", earlier);
  LoadExclusions(exclusions);
  EXPECT_EQ(ReadFile("Exc.txt"), earlier);
  ASSERT_EQ(exclusions.ExcRules.size(), 2u);
  EXPECT_TRUE(IsExcludedFolder(exclusions, QStringLiteral("/work/Temp")));
  EXPECT_FALSE(IsExcludedFolder(exclusions, QStringLiteral("/home/u/.cache")));
}

TEST_F(ExclusionsTest, UnreadableFileLeavesNoRules) {
  QDir().mkpath(Path("Exc.txt"));  // a folder in its place cannot be replaced either
  LoadExclusions(exclusions);
  EXPECT_TRUE(exclusions.ExcRules.empty());
  // Switched on so that the answer below comes from the empty rule list and not from the switch.
  exclusions.ExclusionsEnabled = true;
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/pagefile.sys")));
}

TEST_F(ExclusionsTest, DefaultsMatchWithMountPointsAsDrives) {
  LoadExclusions(exclusions);
  // A path is split at its mount point first. "/media/u/USB/.Trash-1000" becomes drive
  // "/media/u/USB" and folder "/.Trash-1000/", at the top of its volume, so the rule holds. With
  // "x/" in between, or for "/home/u/lost+found" on the root volume, the folder lies deeper and is
  // not matched.
  const std::pair<const char*, bool> folders[] = {
      {"/home/u/.cache", true},
      {"/home/u/.cache/", true},
      {"/root/.cache", true},
      {"/media/u/USB/u/.cache", true},  // a home on a volume of its own
      {"/home/u/.cached", false},
      {"/home/u/cache", false},
      {"/home/u/.thumbnails", true},
      {"/home/u/.local/share/Trash", true},
      {"/home/u/.local/share/Trashy", false},
      {"/home/u/.local/share", false},
      {"/.Trash-1000", true},
      {"/media/u/USB/.Trash-1000", true},  // the top of another volume
      {"/media/u/USB/.Trash", true},
      {"/media/u/USB/x/.Trash-1000", false},
      {"/lost+found", true},
      {"/mnt/disk [1]/lost+found", true},
      {"/home/u/lost+found", false},
      {"/media/u/USB/$Recycle.Bin", true},
      {"/media/u/USB/System Volume Information", true},
      {"/media/u/USB/x/System Volume Information", false},
      // Folders a user names so are backed up.
      {"/home/u/Temp", false},
      {"/home/u/tmp", false},
      {"/home/u/Documents", false},
      {"/home/u/.config", false},
      {"/home/u/.local", false},
      {"/data", false},
      {"/", false},
  };
  for (const auto& [path, excluded] : folders)
    EXPECT_EQ(IsExcludedFolder(exclusions, QString::fromUtf8(path)), excluded) << path;
  // A file is excluded by its own name or by a folder above it: x.cache and the a.txt in Trash go
  // with their folders. A name must match to its end, so pagefile.sys.bak stays.
  const std::pair<const char*, bool> files[] = {
      {"/home/u/.xsession-errors", true},
      {"/home/u/.cache/x.cache", true},
      {"/home/u/.local/share/Trash/a.txt", true},
      {"/media/u/USB/pagefile.sys", true},
      {"/media/u/USB/hiberfil.sys", true},
      {"/media/u/USB/Photos/Thumbs.db", true},
      {"/data/desktop.ini", true},
      {"/home/u/.bashrc", false},
      {"/home/u/Temp/a.txt", false},
      {"/data/pagefile.sys.bak", false},
      {"/data/a.txt", false},
  };
  for (const auto& [path, excluded] : files)
    EXPECT_EQ(IsExcludedFile(exclusions, QString::fromUtf8(path)), excluded) << path;
}

TEST_F(ExclusionsTest, SwitchedOffNothingIsExcluded) {
  LoadExclusions(exclusions);
  // While the switch is on, an empty or blank path counts as excluded; switched off, an empty path
  // is not.
  EXPECT_TRUE(IsExcludedFile(exclusions, QString()));
  EXPECT_TRUE(IsExcludedFolder(exclusions, QStringLiteral("  ")));
  exclusions.ExclusionsEnabled = false;
  EXPECT_FALSE(IsExcludedFile(exclusions, QString()));
  EXPECT_FALSE(IsExcludedFolder(exclusions, QString()));
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/pagefile.sys")));
  EXPECT_FALSE(IsExcludedFolder(exclusions, QStringLiteral("/RECYCLER")));
}

TEST_F(ExclusionsTest, ReadsLinesAsTheFileFormatSays) {
  // Fields are trimmed and parted by tabs, and a rule needs five; a sixth is ignored. Comment and
  // blank lines form the header up to the first rule. The four-field line is no rule, so the
  // comment after it still belongs to the header, while "# dropped" follows "Tmp files" and is
  // lost.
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
  EXPECT_EQ(exclusions.ExcHeaderLines,
            QStringList({"# my rules", "", "; kept", "# still before the first rule"}));
  ASSERT_EQ(exclusions.ExcRules.size(), 4u);
  const ExcRule& tmp = exclusions.ExcRules[0];
  EXPECT_EQ(tmp.Description, QStringLiteral("Tmp files"));
  EXPECT_TRUE(tmp.Enabled);
  EXPECT_EQ(tmp.Drive, QStringLiteral("*"));
  EXPECT_EQ(tmp.Folder, QString());
  EXPECT_EQ(tmp.FolderKey, QStringLiteral("*/"));
  EXPECT_EQ(tmp.File, QStringLiteral("*.tmp"));
  const ExcRule& off = exclusions.ExcRules[1];
  EXPECT_FALSE(off.Enabled);
  EXPECT_EQ(off.DriveKey, QStringLiteral("/media/u/usb"));
  EXPECT_EQ(off.FolderKey, QStringLiteral("*/cache/*"));
  EXPECT_EQ(off.File, QStringLiteral("*"));
  EXPECT_FALSE(exclusions.ExcRules[2].Enabled);
  EXPECT_EQ(exclusions.ExcRules[3].FolderKey, QStringLiteral("/keep/"));
  // Off and Odd are disabled but still listed: the folder list goes by the file part "*", so the
  // Enabled flag still has to be checked when matching.
  ASSERT_EQ(exclusions.ExcFolderRules.size(), 2u);
  EXPECT_EQ(exclusions.ExcFolderRules[0].Description, QStringLiteral("Off"));
  EXPECT_EQ(exclusions.ExcFolderRules[1].Description, QStringLiteral("Odd"));

  // Keys are lower case: *.tmp takes A.TMP on every drive.
  EXPECT_TRUE(IsExcludedFile(exclusions, QStringLiteral("/media/u/USB/x/A.TMP")));
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/x/a.tmpx")));
  EXPECT_FALSE(
      IsExcludedFolder(exclusions, QStringLiteral("/media/u/USB/Cache")));  // rule disabled
}

TEST_F(ExclusionsTest, DriveLimitedRules) {
  Load(
      QStringLiteral("usb\tTrue\t/media/u/USB\t*\t*.bak\t\r\n"
                     "bracketed\tTrue\t/mnt/disk [1]\t*\t*\t\r\n"
                     "share\tTrue\t//nas/photos\tCache\t*\t\r\n"
                     "named\tTrue\t*\t*\tcopy#1.txt\t\r\n"));
  EXPECT_TRUE(IsExcludedFile(exclusions, QStringLiteral("/media/u/USB/a/b.BAK")));
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/home/u/b.bak")));
  // USB2 begins with the same letters as the mount point but is not below it, so the path belongs
  // to the root volume.
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/media/u/USB2/b.bak")));
  // A rule for every folder of a drive excludes all of its folders, and only its own.
  EXPECT_TRUE(IsExcludedFolder(exclusions, QStringLiteral("/mnt/disk [1]/x")));
  EXPECT_FALSE(IsExcludedFolder(exclusions, QStringLiteral("/mnt/x")));
  // The drive of a network path reaches to its share.
  EXPECT_TRUE(IsExcludedFolder(exclusions, QStringLiteral("//nas/photos/2007/Cache")));
  EXPECT_TRUE(IsExcludedFolder(exclusions, QStringLiteral("//NAS/Photos/Cache/sub")));
  EXPECT_FALSE(IsExcludedFolder(exclusions, QStringLiteral("//nas/music/Cache")));
  // A name holding a wildcard character is still matched by itself.
  EXPECT_TRUE(IsExcludedFile(exclusions, QStringLiteral("/data/copy#1.txt")));
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/data/copy#2.txt")));
}

TEST_F(ExclusionsTest, FollowsTheMountTable) {
  LoadExclusions(exclusions);
  // The same folder asked about twice, with the volume mounted and after it went away.
  EXPECT_TRUE(IsExcludedFile(exclusions, QStringLiteral("/media/u/USB/lost+found/a")));
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/media/u/USB/docs/a")));
  EXPECT_TRUE(IsExcludedFile(exclusions, QStringLiteral("/media/u/USB/lost+found/b")));
  // Without the USB volume the same path splits into drive "/" and folder
  // "/media/u/USB/lost+found/", no longer a top folder. An answer remembered for the folder must
  // not outlast a change of the mount table, or the next check would fail.
  SetMountTable({{"/", "ext4", "/dev/sda1"}});
  EXPECT_FALSE(IsExcludedFile(exclusions, QStringLiteral("/media/u/USB/lost+found/a")));
  EXPECT_FALSE(IsExcludedFolder(exclusions, QStringLiteral("/media/u/USB/lost+found")));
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
  // The drive is a mount point that covers whole names of the path, so "/media/u/USBX/a" falls to
  // the root and not to USB. The folder part keeps its leading slash, even when the drive is "/"
  // itself. After two leading slashes the drive is server and share, or the server alone if
  // nothing follows. A relative path has no drive.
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
  // This test has no fixture to restore the table, so it does so itself.
  RefreshMountTable();
}

TEST_F(ExclusionsTest, SaveWritesHeaderAndRulesAndReadsBack) {
  Load(QStringLiteral("; header\r\nA\tTrue\t*\tTemp\t*\t\r\n; later\r\n"));
  std::vector<ExcRule> rules = exclusions.ExcRules;
  ExcRule added;
  added.Enabled = false;
  // Tabs and line breaks inside a field would split the rule on reading, so saving turns each into
  // a space: the tab gives one, CR and LF give two. The shown form of the drive and the empty
  // folder are both written as "*".
  added.Description = QStringLiteral("tab\there\r\nand line");
  added.Drive = QStringLiteral("* ( 全部 )");
  added.Folder = QStringLiteral("");
  added.File = QStringLiteral("*.tmp\tx");
  rules.push_back(added);
  ASSERT_EQ(SaveExclusionRules(exclusions.ExcHeaderLines, rules), 0);
  // "; later" is missing because it stood after the first rule and did not enter the header, and
  // Temp is written with a closing slash.
  EXPECT_EQ(ReadFile("Exc.txt"),
            ToSystemCodePage(QStringLiteral("; header\r\n"
                                            "A\tTrue\t*\tTemp/\t*\t\r\n"
                                            "tab here  and line\tFalse\t*\t*\t*.tmp x\t\r\n")));
  LoadExclusions(exclusions);
  ASSERT_EQ(exclusions.ExcRules.size(), 2u);
  EXPECT_EQ(exclusions.ExcRules[1].Description, QStringLiteral("tab here  and line"));
  EXPECT_EQ(exclusions.ExcRules[1].File, QStringLiteral("*.tmp x"));
  EXPECT_EQ(exclusions.ExcHeaderLines, QStringList{"; header"});

  // A save that cannot be done reports its error.
  QFile::remove(Path("Exc.txt"));
  // The file has to be gone before a folder can take its name; saving over that folder then fails
  // with EISDIR.
  QDir().mkpath(Path("Exc.txt/x"));
  EXPECT_EQ(SaveExclusionRules({}, rules), EISDIR);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(ExclusionsTest, AHugeFileOfTinyRulesIsReadOnlyUpToTheLimit) {
  QByteArray text;
  // Each line has five fields, the least a rule needs, and its empty file field counts as "*".
  // That puts the rule in both lists, so both stop at 10000 of the 30000.
  for (int i = 0; i < 30000; ++i) text += "r\tTrue\t\t\t\r\n";
  WriteFile(QStringLiteral("Exc.txt"), text);
  LoadExclusions(exclusions);
  EXPECT_EQ(exclusions.ExcRules.size(), 10000u);
  EXPECT_EQ(exclusions.ExcFolderRules.size(), 10000u);
}

}  // namespace
}  // namespace qv
