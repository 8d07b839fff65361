/*
 * Checks the rule editor's logic without a window: name checks, shown texts, options, the way from
 * panel to row to rule and back, saving, and the drive list. A row holds the texts as shown and a
 * rule the patterns used for matching, so "* ( 全部 )" in one is "*" in the other. The drive tests
 * use a made-up mount table and hooks in place of the probe and the question, so no share is
 * contacted.
 */
#include "rules/exc_editing.h"

#include <cerrno>

#include "platform/mount_table.h"
#include "support/test_env.h"
#include "util/error_text.h"
#include "util/text_codec.h"

namespace qv {
namespace {

const QString kAllShown = QStringLiteral("* ( 全部 )");

// A blank name gives the unset message, a good one an empty string, and a bad one names a single
// character. "*.tmp" fails as a name and passes as a pattern because the pattern set leaves "*"
// out.
TEST(ExcEditingTest, CheckInvalidChars) {
  const QString unset = QStringLiteral("檔案或資料夾並未設定");
  const QString bad = QStringLiteral("Invalid Character - ");
  struct Case {
    QString name;
    const QString* set;
    QString result;
  } cases[] = {
      {QStringLiteral("   "), &kFileNameChars, unset},
      {QStringLiteral("*.tmp"), &kFileNameChars, bad + QLatin1Char('*')},
      {QStringLiteral("*.tmp"), &kFilePatternChars, {}},
      {QStringLiteral("a:b?c"), &kFileNameChars, bad + QLatin1Char('?')},  // set order counts
      {QStringLiteral("x\\y?z"), &kFolderNameChars, bad + QLatin1Char('\\')},
      {QStringLiteral("/System Volume Information/"), &kFolderNameChars, {}},
      {QStringLiteral("*/Cache/"), &kFolderPatternChars, {}},
      {QStringLiteral("c:"), &kFolderPatternChars, bad + QLatin1Char(':')},
      {QStringLiteral("a|b"), &kFolderPatternChars, bad + QLatin1Char('|')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckInvalidChars(c.name, *c.set), c.result) << c.name.toStdString();
}

TEST(ExcEditingTest, DisplayFormsAndOptions) {
  EXPECT_EQ(DisplayPattern(QString()), kAllShown);
  EXPECT_EQ(DisplayPattern(QStringLiteral(" * ")), kAllShown);
  EXPECT_EQ(DisplayPattern(QStringLiteral(" Temp/ ")), QStringLiteral("Temp/"));
  EXPECT_EQ(CollapseStars(QStringLiteral("**.t***p*")), QStringLiteral("*.t*p*"));

  // The option follows from the pattern: 3 for the top folder, 0 for everything, 1 for a plain
  // name and 2 once a wildcard appears. The shown form of "*" counts as everything too, although
  // it holds a star.
  const std::pair<QString, int> folders[] = {{QStringLiteral("/"), 3},
                                             {QStringLiteral("*"), 0},
                                             {kAllShown, 0},
                                             {QStringLiteral("/System Volume Information/"), 1},
                                             {QStringLiteral("Temp/"), 1},
                                             {QStringLiteral("*/Cache/"), 2},
                                             {QStringLiteral("Temp?/"), 2}};
  for (const auto& [v, o] : folders) EXPECT_EQ(FolderOptionOf(v), o) << v.toStdString();
  const std::pair<QString, int> files[] = {{QStringLiteral("*"), 0},
                                           {QStringLiteral("* ( 全部 )"), 0},
                                           {QStringLiteral("pagefile.sys"), 1},
                                           {QStringLiteral("*.tmp"), 2}};
  for (const auto& [v, o] : files) EXPECT_EQ(FileOptionOf(v), o) << v.toStdString();
}

TEST(ExcEditingTest, Validations) {
  const QString fileBad = QStringLiteral("檔案名稱無效：");
  const QString folderBad = QStringLiteral("資料夾名稱無效：");
  // Option 1 judges the name field and option 2 the pattern field; an empty field that the option
  // does not use causes no error. With option 0 neither is looked at, so "|" in both still passes.
  EXPECT_EQ(ValidateFileChoice(1, QStringLiteral("*.tmp"), {}),
            fileBad + QStringLiteral("Invalid Character - *"));
  EXPECT_EQ(ValidateFileChoice(2, {}, QStringLiteral("*.tmp")), QString());
  EXPECT_EQ(ValidateFileChoice(2, {}, QString()), fileBad + QStringLiteral("檔案或資料夾並未設定"));
  EXPECT_EQ(ValidateFileChoice(0, QStringLiteral("|"), QStringLiteral("|")), QString());

  EXPECT_EQ(ValidateFolderChoice(1, QString(), {}, QString()),
            folderBad + QStringLiteral("檔案或資料夾並未設定"));
  EXPECT_EQ(
      ValidateFolderChoice(2, {}, QStringLiteral("Temp//Cache"), QStringLiteral("Temp//Cache")),
      QStringLiteral("資料夾名稱請勿使用「//」，只要加入「/」即可。"));
  EXPECT_EQ(ValidateFolderChoice(1, QStringLiteral("Temp"), {}, QStringLiteral("Temp")), QString());

  const QString driveBad = QStringLiteral(
      "磁碟機設定錯誤，指定磁碟機位置前請先確定檔案或資料夾排除設定是否正確，一旦設定錯誤備份會出問"
      "題。");
  // Three zeros, the option for everything, are refused; a single nonzero value in any of the
  // three places is enough.
  EXPECT_EQ(ValidateDriveChoice(0, 0, 0), driveBad);
  EXPECT_EQ(ValidateDriveChoice(1, 0, 0), QString());
  EXPECT_EQ(ValidateDriveChoice(0, 3, 0), QString());
  EXPECT_EQ(ValidateDriveChoice(0, 0, 1), QString());
}

TEST(ExcEditingTest, RowsReadBackAsRules) {
  const ExcRow row = RowOfPanel(QStringLiteral("暫存\t檔"), true, QStringLiteral("**.tmp"),
                                QStringLiteral("Temp"), QStringLiteral("*"));
  EXPECT_EQ(row.state, QStringLiteral("啟動"));
  EXPECT_EQ(row.file, QStringLiteral("*.tmp"));
  EXPECT_EQ(row.drive, kAllShown);
  EXPECT_EQ(RowOfPanel({}, false, QStringLiteral("**"), {}, {}).file, kAllShown);
  EXPECT_EQ(RowOfPanel({}, false, {}, {}, {}).state, QStringLiteral("關閉"));

  const ExcRule rule = RuleOfRow(row);
  EXPECT_TRUE(rule.Enabled);
  EXPECT_EQ(rule.Folder, QStringLiteral("Temp/"));
  EXPECT_EQ(rule.Drive, QStringLiteral("*"));
  EXPECT_EQ(rule.File, QStringLiteral("*.tmp"));
  EXPECT_EQ(rule.FolderKey, QStringLiteral("*/temp/"));
  const ExcRule every = RuleOfRow({QStringLiteral("x"), QStringLiteral("關閉"), kAllShown,
                                   kAllShown, QStringLiteral("/media/usb")});
  EXPECT_FALSE(every.Enabled);
  EXPECT_EQ(every.File, QStringLiteral("*"));
  EXPECT_EQ(every.Folder, QStringLiteral("*"));
  EXPECT_EQ(every.Drive, QStringLiteral("/media/usb"));

  // Sets just the plain fields, not the lower-case keys: a row is made from the text as written,
  // so "/Recycler/" keeps its capital.
  ExcRule r;
  r.Description = QStringLiteral("d");
  r.Enabled = false;
  r.Drive = QStringLiteral("*");
  r.Folder = QStringLiteral("/Recycler/");
  r.File = QStringLiteral("*");
  const ExcRow shown = RowOfRule(r);
  EXPECT_EQ(shown.state, QStringLiteral("關閉"));
  EXPECT_EQ(shown.folder, QStringLiteral("/Recycler/"));
  EXPECT_EQ(shown.file, kAllShown);
}

class ExcSaveTest : public test::DataFolderTest {
 protected:
  ExclusionRules exclusions;
};

TEST_F(ExcSaveTest, SavesHeaderAndRowsThenReloads) {
  // At 10 bytes or more the file is read as it stands; a shorter one would be replaced by the
  // built-in rules.
  WriteFile(QStringLiteral("Exc.txt"),
            ToSystemCodePage(QStringLiteral("# 說明\r\n\r\n舊\tTrue\t*\t/Recycler/\t*\t\r\n")));
  LoadExclusions(exclusions);
  ASSERT_EQ(exclusions.ExcRules.size(), 1u);
  std::vector<ExcRow> rows = {RowOfRule(exclusions.ExcRules[0]),
                              RowOfPanel(QStringLiteral("新"), false, QStringLiteral("*.tmp"),
                                         QStringLiteral("Temp"), QStringLiteral("*"))};
  ASSERT_EQ(SaveExclusionRows(exclusions, rows), 0);
  EXPECT_EQ(FromSystemCodePage(ReadFile(QStringLiteral("Exc.txt"))),
            QStringLiteral("# 說明\r\n\r\n舊\tTrue\t*\t/Recycler/\t*\t\r\n"
                           "新\tFalse\t*\tTemp/\t*.tmp\t\r\n"));
  // No LoadExclusions call stands in between: SaveExclusionRows itself brought the rules in memory
  // up to date with the file.
  ASSERT_EQ(exclusions.ExcRules.size(), 2u);
  EXPECT_EQ(exclusions.ExcRules[1].Folder, QStringLiteral("Temp/"));
}

// Fixture for the drive list. The mount table is shared by the whole program, so SetUp puts in a
// fixed one and TearDown refreshes it for the tests that follow.
class ExcDrivesTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    // The rows cover a root disk, a kernel file system that must not be offered, two kinds of
    // network share, and a USB volume listed twice that must appear once.
    SetMountTable(
        {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
         {QStringLiteral("/proc"), QStringLiteral("proc"), QStringLiteral("proc")},
         {QStringLiteral("/mnt/nas"), QStringLiteral("nfs4"), QStringLiteral("nas:/export")},
         {QStringLiteral("/media/USB"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")},
         {QStringLiteral("/mnt/share"), QStringLiteral("cifs"), QStringLiteral("//srv/share")},
         {QStringLiteral("/media/USB"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")}});
  }
  void TearDown() override {
    RefreshMountTable();
    test::DataFolderTest::TearDown();
  }
  NetworkSearch search;
  QStringList names;
  bool abort = false;
  QStringList asked;
  // Builds the hooks for a walk: /mnt/nas gives nasError and other mount points 0, and the
  // question gets the given answer. The ask hook captures the fixture, so the hooks must not
  // outlive the test.
  NetWalkHooks Hooks(int nasError, NetAnswer answer) {
    NetWalkHooks h;
    h.probe = [nasError](const QString& mp) {
      return SysError::Of(mp == QStringLiteral("/mnt/nas") ? nasError : 0);
    };
    h.ask = [this, answer](const QString& text, bool withCancel) {
      // The mark records whether Cancel was offered, so one string shows both the question and its
      // choices.
      asked << text + (withCancel ? QStringLiteral("|cancel") : QString());
      return answer;
    };
    return h;
  }
};

TEST_F(ExcDrivesTest, LocalDrivesThenAnsweringShares) {
  FillLocalDrives(names);
  EXPECT_EQ(names, (QStringList{QStringLiteral("/"), QStringLiteral("/media/USB")}));
  // Shares are appended, so the local names already in the list stay in front. The two shares
  // found are also kept in search.
  FillNetworkShares(search, names, Hooks(0, NetAnswer::No), false, abort);
  EXPECT_EQ(names, (QStringList{QStringLiteral("/"), QStringLiteral("/media/USB"),
                                QStringLiteral("/mnt/nas"), QStringLiteral("/mnt/share")}));
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_FALSE(abort);
  EXPECT_EQ(search.shares.size(), 2u);
}

TEST_F(ExcDrivesTest, ShareThatDoesNotAnswer) {
  const QString question = NetErrorQuestion(QStringLiteral("nas:/export"), ApiErrorText(ETIMEDOUT));
  EXPECT_TRUE(question.startsWith(QStringLiteral("Error accessing computer nas:/export\r\n\r\n")));
  EXPECT_TRUE(question.endsWith(QStringLiteral(
      "\r\n\r\nWould you like to continue searching network\r\nfor other network shares?")));
  // The nas share fails and the one after it answers. Yes skips the failed one and goes on to
  // /mnt/share; No and Cancel stop the walk, and Cancel also sets abort. After a rescan the
  // question comes without Cancel.
  struct Case {
    NetAnswer answer;
    bool afterRescan;
    QStringList shares;
    bool stopped, abort;
  } cases[] = {
      {NetAnswer::Yes, false, {QStringLiteral("/mnt/share")}, false, false},
      {NetAnswer::No, false, {}, true, false},  // a stopped walk offers no share at all
      {NetAnswer::Cancel, false, {}, true, true},
      {NetAnswer::No, true, {}, true, false},
  };
  for (const Case& c : cases) {
    names.clear();
    asked.clear();
    abort = false;
    // A fresh search is needed for each case: a stopped one would make the next walk return at
    // once, with no question asked.
    search = {};
    FillNetworkShares(search, names, Hooks(ETIMEDOUT, c.answer), c.afterRescan, abort);
    EXPECT_EQ(names, c.shares);
    EXPECT_EQ(search.stopped, c.stopped);
    EXPECT_EQ(abort, c.abort);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], question + (c.afterRescan ? QString() : QStringLiteral("|cancel")));
  }
  // A walk already stopped does nothing.
  names.clear();
  asked.clear();
  search.stopped = true;
  FillNetworkShares(search, names, Hooks(ETIMEDOUT, NetAnswer::Yes), false, abort);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_TRUE(asked.isEmpty());
}

// Runs the real probe, without hooks: it returns 0 or the errno value of the failure.
TEST_F(ExcDrivesTest, ProbeOfALocalFolderAnswers) {
  EXPECT_EQ(ProbeMountPoint(Home()), 0);
  EXPECT_EQ(ProbeMountPoint(Path(QStringLiteral("missing"))), ENOENT);
}

}  // namespace
}  // namespace qv
