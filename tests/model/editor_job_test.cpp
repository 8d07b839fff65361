/*
 * Checks how what is typed in the job editor becomes a BackupJob. The fixture supplies a filled
 * form, a table of two jobs and a new job; StoreJobForm copies the form into the job and returns a
 * JobFormResult, which JobFormRefusalText turns into the words for the user. The tests also pin
 * how far a refused form gets: a bad name or unstorable text leaves the paths unset, while a
 * missing source is noticed after name and source were stored. Others cover the helpers for modes,
 * paths, sizes, presets and run results.
 */
#include "model/editor_job.h"

#include <QDir>

#include "model/backup_job.h"
#include "model/options.h"
#include "platform/special_folders.h"
#include "support/test_env.h"

namespace qv {
namespace {

using ::testing::InSequence;
using ::testing::StrictMock;

class EditorJobTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("src")));
    form.name = QStringLiteral("文件");
    // Blanks on both sides, so each successful store also shows that the source is trimmed before
    // its folder is looked up.
    form.source = QStringLiteral("  ") + Path(QStringLiteral("src")) + QStringLiteral(" ");
    form.destination = QStringLiteral("/tmp/dest");
    form.fileTypes = QStringLiteral("*.doc;*.txt");
    table.resize(2);
    table[0].Name = QStringLiteral("Photos");
    table[0].Index = 0;
    // The same name as the form's. A test that wants to get past the duplicate check has to give
    // the form another name first.
    table[1].Name = QStringLiteral("文件");
    table[1].Index = 1;
    // No row of the table has this index, so the job counts as new and every row is compared with
    // its name.
    job.Index = -1;
  }

  // A refusal shows nothing here (the tests' prompters are strict): the editor tells it with
  // these words and the information beep (FrmSetTest).
  static void ExpectRefusal(JobFormResult result, const JobForm& f, const QString& message) {
    EXPECT_EQ(JobFormRefusalText(result, f), message);
  }

  JobForm form;
  std::vector<BackupJob> table;
  BackupJob job;
};

TEST_F(EditorJobTest, ModesShownAndTexts) {
  struct Case {
    bool changed, mirror, compressed;
    // Compressed wins over Mirror, and Mirror over ChangedOnly: with all three set the mode is 3,
    // and with Mirror alone it is 2.
    int shown;
  } cases[] = {{false, false, false, 0}, {true, false, false, 1}, {true, true, false, 2},
               {false, true, false, 2},  {true, true, true, 3},   {false, false, true, 3}};
  for (const Case& c : cases) {
    BackupJob j;
    j.ChangedOnly = c.changed;
    j.Mirror = c.mirror;
    j.Compressed = c.compressed;
    EXPECT_EQ(ShownBackupMode(j), c.shown);
  }
  EXPECT_EQ(BackupModeText(3), QStringLiteral("壓縮備份　 -- 將大量的檔案或資料壓縮至 7-Zip 格式"));
  // The modes run from 0 to 3; a number past them gives an empty text.
  EXPECT_TRUE(BackupModeText(4).isEmpty());
}

TEST_F(EditorJobTest, DestinationBlanksAroundSeparators) {
  // Blanks that touch a slash are dropped, however many there are. Those inside a folder name
  // stay, as in "my files".
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("/a /b/ c"), QStringLiteral("/a/b/c")},
      {QStringLiteral("/a   /  b"), QStringLiteral("/a/b")},
      {QStringLiteral("/my files/x y"), QStringLiteral("/my files/x y")},
      {QString(), QString()},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanDestinationText(in), out) << in.toStdString();
}

TEST_F(EditorJobTest, SizeDigits) {
  EXPECT_EQ(SizeLimitOfText(QString()), 0);
  EXPECT_EQ(SizeLimitOfText(QStringLiteral("0042")), 42);
  // A number too large for a 32-bit int is held at its maximum, 2147483647, instead of wrapping
  // round.
  EXPECT_EQ(SizeLimitOfText(QStringLiteral("99999999999999")), 2147483647);
}

TEST_F(EditorJobTest, StoresEveryFieldOfThePage) {
  // The mock is strict and expects no call, so a message shown while storing would fail the test.
  StrictMock<test::MockPrompter> prompter;
  // The outer blanks and the one before the slash go, and a slash is added at the end, which gives
  // /tmp/dest/.
  form.destination = QStringLiteral(" /tmp /dest ");
  form.mode = 2;
  form.recycleDeleted = form.active = form.subFolders = form.skipFileTypes = true;
  form.limitSize = true;
  form.sizeText = QStringLiteral("512");
  form.name = QStringLiteral("  新的  ");
  ASSERT_EQ(StoreJobForm(job, form, table), JobFormResult::Stored);
  EXPECT_EQ(job.Name, QStringLiteral("新的"));
  EXPECT_EQ(job.Source.Path, Path(QStringLiteral("src/")));
  EXPECT_EQ(job.Destination.Path, QStringLiteral("/tmp/dest/"));
  EXPECT_EQ(job.Destination.Kind, kPathLocal);
  // Mode 2 sets ChangedOnly as well as Mirror.
  EXPECT_TRUE(job.Mirror && job.ChangedOnly && job.RecycleDeleted && !job.Compressed);
  EXPECT_TRUE(job.Active && job.SubFolders && job.SkipFileTypes && !job.CreateSourceFolder);
  EXPECT_EQ(job.FileTypes, QStringLiteral("*.doc;*.txt"));
  EXPECT_TRUE(job.LimitSize);
  EXPECT_EQ(job.SizeLimitKB, 512);
  EXPECT_FALSE(job.Encrypt);
  // Without encryption the job gets the default password, not an empty one.
  EXPECT_EQ(job.Password, DefaultArchivePassword());
}

TEST_F(EditorJobTest, ModeFlags) {
  StrictMock<test::MockPrompter> prompter;
  struct Case {
    int mode;
    bool changed, mirror, compressed, recycle;
  } cases[] = {{0, false, false, false, false},
               {1, true, false, false, false},
               {2, true, true, false, true},
               {3, false, false, true, false}};
  form.name = QStringLiteral("Other");
  // Stays on for every mode, yet the job keeps it in mode 2 alone, the one mode that mirrors.
  form.recycleDeleted = true;
  // The same job is stored four times, so each mode must also clear the flags the one before it
  // left behind.
  for (const Case& c : cases) {
    form.mode = c.mode;
    ASSERT_EQ(StoreJobForm(job, form, table), JobFormResult::Stored);
    EXPECT_EQ(job.ChangedOnly, c.changed) << c.mode;
    EXPECT_EQ(job.Mirror, c.mirror) << c.mode;
    EXPECT_EQ(job.Compressed, c.compressed) << c.mode;
    EXPECT_EQ(job.RecycleDeleted, c.recycle) << c.mode;
  }
}

TEST_F(EditorJobTest, SizeAndPasswordFollowTheirBoxes) {
  StrictMock<test::MockPrompter> prompter;
  form.name = QStringLiteral("Other");
  form.limitSize = false;
  // The box is off, so this number is ignored and the stored limit is 0.
  form.sizeText = QStringLiteral("77");
  form.encrypt = true;
  form.password = QStringLiteral("s3cret");
  ASSERT_EQ(StoreJobForm(job, form, table), JobFormResult::Stored);
  EXPECT_FALSE(job.LimitSize);
  EXPECT_EQ(job.SizeLimitKB, 0);
  EXPECT_TRUE(job.Encrypt);
  EXPECT_EQ(job.Password, QStringLiteral("s3cret"));
}

TEST_F(EditorJobTest, EmptyNameEndsSilently) {
  StrictMock<test::MockPrompter> prompter;
  form.name = QStringLiteral("   ");
  EXPECT_EQ(StoreJobForm(job, form, table), JobFormResult::EmptyName);
  // The name is checked before the paths are stored, so the job's source is still empty.
  EXPECT_TRUE(job.Source.Path.isEmpty());
}

TEST_F(EditorJobTest, DuplicateNamesWithoutRegardToCase) {
  StrictMock<test::MockPrompter> prompter;
  form.name = QStringLiteral("PHOTOS");
  EXPECT_EQ(StoreJobForm(job, form, table), JobFormResult::DuplicateName);
  ExpectRefusal(JobFormResult::DuplicateName, form,
                QStringLiteral("備份排程名稱重複，請另外指定一個新的備份排程名稱"));
  EXPECT_TRUE(job.Source.Path.isEmpty());
  // An existing job under its own name is fine.
  job.Index = 0;
  EXPECT_EQ(StoreJobForm(job, form, table), JobFormResult::Stored);
  // The last argument is the index of the row to pass over. "Photos" is row 0, so the name is free
  // for that job but taken for row 1.
  EXPECT_FALSE(IsDuplicateJobName(table, QStringLiteral("photos"), 0));
  EXPECT_TRUE(IsDuplicateJobName(table, QStringLiteral("photos"), 1));
}

TEST_F(EditorJobTest, MissingSourceIsRefused) {
  StrictMock<test::MockPrompter> prompter;
  form.name = QStringLiteral("Other");
  form.source = Path(QStringLiteral("missing"));
  EXPECT_EQ(StoreJobForm(job, form, table), JobFormResult::MissingSource);
  ExpectRefusal(JobFormResult::MissingSource, form,
                QStringLiteral("來源資料夾無法偵測到它的存在，請重新指定資源資料夾。"));
  // What was stored before the check stays.
  EXPECT_EQ(job.Name, QStringLiteral("Other"));
  // The closing slash is added even though the folder does not exist.
  EXPECT_EQ(job.Source.Path, Path(QStringLiteral("missing/")));
}

TEST_F(EditorJobTest, EmptySourceIsTheRootAndEmptyDestinationIsRefused) {
  StrictMock<test::MockPrompter> prompter;
  form.name = QStringLiteral("Other");
  // An empty source becomes "/", a folder that exists, so the check of the source passes and the
  // destination is the one refused. Three blanks count as no destination.
  form.source.clear();
  form.destination = QStringLiteral("   ");
  EXPECT_EQ(StoreJobForm(job, form, table), JobFormResult::MissingDestination);
  ExpectRefusal(JobFormResult::MissingDestination, form,
                QStringLiteral("請先指定要備份的目標資料夾。"));
  EXPECT_EQ(job.Source.Path, QStringLiteral("/"));
}

// A name or path the job table cannot hold (a TAB or a line break) is refused where it was
// typed, before anything is stored; only blanks are trimmed, other spaces stay.
TEST_F(EditorJobTest, BreaksInNamesAndPathsAreRefusedAndOtherSpacesKept) {
  const QString messages[] = {QStringLiteral("備份排程名稱不可包含跳格字元或換行字元。"),
                              QStringLiteral("來源資料夾不可包含跳格字元或換行字元。"),
                              QStringLiteral("目的資料夾不可包含跳格字元或換行字元。"),
                              QStringLiteral("壓縮密碼不可包含跳格字元或換行字元。")};
  for (int field = 0; field < 4; ++field) {
    for (const char* bad : {"\t", "\r", "\n", "\r\n"}) {
      StrictMock<test::MockPrompter> prompter;
      JobForm f = form;
      f.name = QStringLiteral("Other");
      // Encryption is switched on just for the password's turn, where its text is the one under
      // test.
      f.encrypt = field == 3;
      f.password = QStringLiteral("secret");
      QString& text = field == 0   ? f.name
                      : field == 1 ? f.source
                      : field == 2 ? f.destination
                                   : f.password;
      // Position 2 is inside the name, the destination and the password. In the source it falls
      // right behind the two leading blanks, so the break would start the path once those are
      // trimmed; it must be refused there, not trimmed too.
      text.insert(2, QString::fromLatin1(bad));
      // A fresh job for each case, so the empty fields below prove that nothing was stored before
      // the refusal.
      BackupJob j;
      EXPECT_EQ(StoreJobForm(j, f, table), JobFormResult::UnstorableText) << field << bad;
      ExpectRefusal(JobFormResult::UnstorableText, f, messages[field]);
      EXPECT_TRUE(j.Name.isEmpty() && j.Source.Path.isEmpty() && j.Destination.Path.isEmpty());
    }
  }
  StrictMock<test::MockPrompter> prompter;
  // The folder's name really ends in a no-break space. If storing trimmed that too, the source
  // would name another folder, one that was never created.
  const QString spaced = Path(QStringLiteral("src\u00a0"));
  QDir().mkpath(spaced);
  // The outer blanks go and the wide spaces stay: a blank, a wide space, the word, a wide space
  // and a blank become the word between two wide spaces.
  form.name = QStringLiteral(" \u3000全形\u3000 ");
  form.source = QStringLiteral(" ") + spaced + QStringLiteral(" ");
  form.destination = QStringLiteral("/tmp/d\u3000 ");
  ASSERT_EQ(StoreJobForm(job, form, table), JobFormResult::Stored);
  EXPECT_EQ(job.Name, QStringLiteral("\u3000全形\u3000"));
  EXPECT_EQ(job.Source.Path, spaced + QStringLiteral("/"));
  EXPECT_EQ(job.Destination.Path, QStringLiteral("/tmp/d\u3000/"));
}

TEST_F(EditorJobTest, NetworkAndFtpKinds) {
  StrictMock<test::MockPrompter> prompter;
  form.name = QStringLiteral("Other");
  form.destination = QStringLiteral("ftp://host/x");
  ASSERT_EQ(StoreJobForm(job, form, table), JobFormResult::Stored);
  EXPECT_EQ(job.Destination.Kind, kPathFtp);
  // The double slash after the scheme is kept, and the closing slash is added as for a local path.
  EXPECT_EQ(job.Destination.Path, QStringLiteral("ftp://host/x/"));
}

TEST_F(EditorJobTest, PresetsOfferTheUsersPlacesHere) {
  test::EnvironmentOverride env;
  // Points the home folder at the test's own, so the presets and the folders made below stay out
  // of the real one.
  env.Set("HOME", Home().toLocal8Bit());
  const QString home = Home() + QLatin1Char('/');
  // The caption used as the job's name, then the source path, in the order of the preset numbers.
  const std::pair<const char*, QString> presets[kPresetCount] = {
      {"家目錄", home},
      {"我的文件夾", GetShellFolderPath(SpecialFolder::Documents) + QLatin1Char('/')},
      {"桌面上的資料", GetShellFolderPath(SpecialFolder::Desktop) + QLatin1Char('/')},
      {"圖片", GetShellFolderPath(SpecialFolder::Pictures) + QLatin1Char('/')},
      {"應用程式設定", GetShellFolderPath(SpecialFolder::AppData) + QLatin1Char('/')},
      {"Thunderbird 郵件與設定", home + QStringLiteral(".thunderbird/")},
      {"Firefox 設定檔", home + QStringLiteral(".mozilla/firefox/")},
  };
  for (int i = 0; i < kPresetCount; ++i) {
    EXPECT_EQ(PresetJobName(i), QString::fromUtf8(presets[i].first)) << i;
    EXPECT_EQ(PresetSourcePath(i), presets[i].second) << i;
    // Each path ends in one added slash, so a folder path that already had one would show up here
    // as a double slash.
    EXPECT_FALSE(PresetSourcePath(i).contains(QLatin1String("//"))) << i;
    for (const char* foreign : {"Windows", "Outlook", "Internet Explorer", "UltraEdit", "IE7"})
      EXPECT_FALSE(PresetCaption(i).contains(QLatin1String(foreign))) << i;
  }
  EXPECT_EQ(PresetCaption(4), QStringLiteral("備份應用程式設定（~/.config）"));
  // Numbers on either side of the valid range give empty texts.
  EXPECT_TRUE(PresetCaption(kPresetCount).isEmpty());
  EXPECT_TRUE(PresetSourcePath(-1).isEmpty());
  // The usual path is still offered when no profile folder exists in any of the known places.
  EXPECT_FALSE(QDir(PresetSourcePath(5)).exists());  // the editor says the folder is missing

  // A profile kept by the Snap package is found when the usual one is missing; the usual one
  // comes first when both are there.
  const QString snap = home + QStringLiteral("snap/firefox/common/.mozilla/firefox/");
  // Made while the usual folder is still missing, so the preset has to fall back on it. Making the
  // usual one afterwards must switch the preset back.
  ASSERT_TRUE(QDir().mkpath(snap));
  EXPECT_EQ(PresetSourcePath(6), snap);
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral(".mozilla/firefox")));
  EXPECT_EQ(PresetSourcePath(6), home + QStringLiteral(".mozilla/firefox/"));
  // The mail preset has a fallback of its own, in the folder where Flatpak keeps an application's
  // data.
  const QString flatpak = home + QStringLiteral(".var/app/org.mozilla.Thunderbird/.thunderbird/");
  ASSERT_TRUE(QDir().mkpath(flatpak));
  EXPECT_EQ(PresetSourcePath(5), flatpak);
}

TEST_F(EditorJobTest, ResetRunInfoClearsResultsOnly) {
  BackupJob j;
  j.Name = QStringLiteral("x");
  // The run fields start with values other than zero, so one that the reset forgets is noticed
  // below. The name stands for the settings, which must survive.
  j.LastRun = 5;
  j.RunStart = 4;
  j.Interrupted = true;
  j.CopiedFiles = j.FailedFiles = j.SourceFolders = 3;
  j.BytesCopied = 99;
  ResetRunInfo(j);
  EXPECT_EQ(j.LastRun, 0);
  EXPECT_EQ(j.RunStart, 0);
  EXPECT_FALSE(j.Interrupted);
  EXPECT_EQ(j.CopiedFiles + j.FailedFiles + j.SourceFolders, 0);
  EXPECT_EQ(j.BytesCopied, 0);
  EXPECT_EQ(j.Name, QStringLiteral("x"));
}

}  // namespace
}  // namespace qv
