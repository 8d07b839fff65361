/*
 * Runs imports and exports of the job table on real files in a test data folder, and checks the
 * bytes and modes on disk, the table in memory and the messages shown. An import test puts a
 * present Backup.rtm in place, writes a candidate elsewhere and hands ImportJobSettings the
 * fixture's table, a job file and usually a reload callback. The result, the callback and the
 * prompter mock then show how far the import got: refused, stopped at the backup, or written and
 * reloaded. Where the mock is strict, an unexpected message or beep fails the test, so silence is
 * checked too.
 */
#include "model/job_transfer.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "model/job_options.h"
#include "model/job_settings.h"
#include "run/job_table_load.h"
#include "support/test_env.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::StrictMock;

// Messages are matched by their whole text, so a reworded one reaches the strict mock as an
// unexpected call.
const QString kRestart = QStringLiteral("請重新啟動本軟體以檢查相關備份設定的完整性。");
const QString kNoJobLine =
    QStringLiteral("所選的檔案沒有任何備份排程，沒有匯入。目前的備份設定維持不變。");
const QString kNoBackup =
    QStringLiteral("無法保留目前的備份設定（Backup.rtm.bak），沒有匯入。目前的備份設定維持不變。");

// Builds one tab-separated record without a line end, so that each test chooses its own. The name
// goes in unescaped and must hold no tab or line break, or the later fields would shift.
QByteArray JobLine(const char* name) {
  return QByteArray("0\t") + name +
         "\t1\t0\t/s/\t/d/\t1\t*.*\t2030/1/1\t10\t0\t0\t0\t0\t0\t0\t\t0\t0\t0\t0\t0\tpw\t1\t";
}

class JobTransferTest : public test::DataFolderTest {
 protected:
  // Gives only the permission bits. A missing file yields 0, so a comparison with 0600 fails
  // instead of passing by accident.
  static unsigned Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }

  // Googletest builds a new fixture for each test, so this starts empty. Tests that check that a
  // table survives load it from disk first.
  std::vector<BackupJob> table;
};

TEST(ImportedLinesTest, LinesComeBackWithCrLf) {
  const struct {
    // A CR ends a line and takes a directly following LF with it; an LF alone is ordinary text. So
    // CR CR LF LF gives two empty lines and then a line holding just the LF, which gets a CR LF of
    // its own. A last line without an end is completed, but empty input gains no line.
    QByteArray in, out;
  } cases[] = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\r\n", "a\r\n"},
      {"a\rb\r\nc", "a\r\nb\r\nc\r\n"},
      {"a\nb\r\n", "a\nb\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"\r\r\n\n", "\r\n\r\n\n\r\n"},
      // A byte-order mark before the first line stays behind; anywhere else it is text.
      {"\xef\xbb\xbf"
       "1\ta\r\n",
       "1\ta\r\n"},
      {"\xef\xbb\xbf", ""},
      {"a\r\xef\xbb\xbf"
       "b",
       "a\r\n\xef\xbb\xbf"
       "b\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportedLines(c.in), c.out) << c.in.toStdString();
}

TEST_F(JobTransferTest, ImportReplacesTheFileReloadsAndAsksForARestart) {
  StrictMock<test::MockPrompter> prompter;
  WriteFile(QStringLiteral("Backup.rtm"), JobLine("old") + "\r\n");
  // Mixes the line ends: a CR closes the first record, and the LF after junk closes nothing, so
  // junk belongs to the same line as the second record, ahead of its first tab. Two jobs are still
  // expected.
  const QString chosen =
      WriteFile(QStringLiteral("in/x.rtm"), JobLine("one") + "\r" + "junk\n" + JobLine("two"));
  // Starts false, so a callback that never runs fails the check below.
  bool calledWith = false;
  int calls = 0;
  EXPECT_CALL(prompter, ShowMessage(kRestart, MsgIcon::Information)).WillOnce([&] {
    EXPECT_EQ(calls, 1);  // after the window took the new table
  });
  const JobImportResult r = ImportJobSettings(table, data.jobFile, chosen, [&](bool loaded) {
    ++calls;
    calledWith = loaded;
  });
  EXPECT_TRUE(r.written && r.anyLoaded && calledWith);
  // The CR has become CR LF, the LF is untouched and the missing last line end has been added.
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")),
            JobLine("one") + "\r\n" + "junk\n" + JobLine("two") + "\r\n");
  EXPECT_EQ(Mode(Path("Backup.rtm")), 0600u);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Name, QStringLiteral("one"));
  EXPECT_EQ(table[1].Name, QStringLiteral("two"));
  EXPECT_TRUE(table[1].Active == false);
}

// A file without a single job line would empty the table: it is refused, and the table,
// the file and its further settings stay as they were.
TEST_F(JobTransferTest, AFileWithoutAJobLineIsRefusedAndTheTableStays) {
  const QByteArray old = JobLine("old") + "\r\n";
  WriteFile(QStringLiteral("Backup.rtm"), old);
  // These settings lie beside the candidate, where a successful import would pick them up. The
  // check for JobOptions.ini at the end of the loop shows that a refused import leaves them there.
  JobOptions kept;
  kept.keepRuns = 3;
  QDir().mkpath(Path("in"));
  ASSERT_EQ(WriteAllJobOptions({{QStringLiteral("old"), kept}}, Path("in/JobOptions.ini")), 0);
  QByteArray shortLine = JobLine("short");
  // Cuts just before the tenth field, so the line has tabs and a name but is still too short to
  // count as a job.
  shortLine.truncate(shortLine.indexOf("\t10\t"));  // 9 fields
  const QByteArray contents[] = {"", "just some text\r\n", "\r\n\r\n", shortLine + "\r\n"};
  for (const QByteArray& content : contents) {
    // A new mock in each pass is verified when the pass ends, so every content must bring its own
    // single message.
    StrictMock<test::MockPrompter> prompter;
    // Loads the old job anew, so that each pass starts from a filled table whatever the one before
    // did.
    ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
    const QString chosen = WriteFile(QStringLiteral("in/notes.rtm"), content);
    EXPECT_CALL(prompter, ShowMessage(kNoJobLine, MsgIcon::Information));
    const JobImportResult r =
        ImportJobSettings(table, data.jobFile, chosen, [](bool) { ADD_FAILURE() << "reloaded"; });
    EXPECT_FALSE(r.written) << content.toStdString();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].Name, QStringLiteral("old"));
    EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), old);
    // The refusal comes before the backup step, so not even a copy is made.
    EXPECT_FALSE(QFile::exists(Path("Backup.rtm.bak")));
    EXPECT_FALSE(QFile::exists(Path("JobOptions.ini")));
  }
}

// The table an import replaces stays beside it as Backup.rtm.bak, written whole and
// owner-only; the next import keeps the table that the first one brought.
TEST_F(JobTransferTest, TheReplacedTableIsKeptAsBak) {
  ::testing::NiceMock<test::MockPrompter> prompter;
  const QByteArray old = JobLine("old") + "\n";  // as another program may have written it
  WriteFile(QStringLiteral("Backup.rtm"), old);
  const QString first = WriteFile(QStringLiteral("in/first.rtm"), JobLine("first"));
  const QString second = WriteFile(QStringLiteral("in/second.rtm"), JobLine("second"));
  ASSERT_TRUE(ImportJobSettings(table, data.jobFile, first).written);
  // The copy still ends in a bare LF: the old bytes are kept as they were, not passed through the
  // line-end conversion that imported text gets.
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm.bak")), old);
  EXPECT_EQ(Mode(Path("Backup.rtm.bak")), 0600u);
  ASSERT_TRUE(ImportJobSettings(table, data.jobFile, second).written);
  // The candidate had no line end; the kept copy has one because it is the file the first import
  // wrote.
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm.bak")), JobLine("first") + "\r\n");
  EXPECT_EQ(table[0].Name, QStringLiteral("second"));

  // A table without jobs has nothing to keep: the backup there stays.
  WriteFile(QStringLiteral("Backup.rtm"), "");
  ASSERT_TRUE(ImportJobSettings(table, data.jobFile, first).written);
  // Copying the empty file would have left an empty backup here.
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm.bak")), JobLine("first") + "\r\n");
  // A missing table is treated like an empty one: the import goes ahead and the older backup
  // stays.
  QFile::remove(Path("Backup.rtm"));
  ASSERT_TRUE(ImportJobSettings(table, data.jobFile, second).written);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm.bak")), JobLine("first") + "\r\n");
}

// When the table cannot be kept, nothing is replaced, and the user is told.
TEST_F(JobTransferTest, AnImportWhoseBackupCannotBeWrittenReplacesNothing) {
  StrictMock<test::MockPrompter> prompter;
  const QByteArray old = JobLine("old") + "\r\n";
  WriteFile(QStringLiteral("Backup.rtm"), old);
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  // A folder stands where the backup would go.
  WriteFile(QStringLiteral("Backup.rtm.bak/keep"), "x");
  const QString chosen = WriteFile(QStringLiteral("in/x.rtm"), JobLine("new"));
  // The candidate is good, so the failed backup is the only ground for stopping. It is told as
  // Critical, while a file without jobs brings just an Information message.
  EXPECT_CALL(prompter, ShowMessage(kNoBackup, MsgIcon::Critical));
  const JobImportResult r =
      ImportJobSettings(table, data.jobFile, chosen, [](bool) { ADD_FAILURE() << "reloaded"; });
  EXPECT_FALSE(r.written);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), old);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Name, QStringLiteral("old"));
}

// Covers a path where nothing exists and one that names a folder. The strict mock has no
// expectations, so a message in either case fails the test.
TEST_F(JobTransferTest, AnUnreadableImportChangesNothingAndSaysNothing) {
  StrictMock<test::MockPrompter> prompter;
  const QByteArray old = JobLine("old") + "\r\n";
  WriteFile(QStringLiteral("Backup.rtm"), old);
  QDir().mkpath(Path("folder.rtm"));
  for (const QString& p : {Path("missing.rtm"), Path("folder.rtm")}) {
    const JobImportResult r =
        ImportJobSettings(table, data.jobFile, p, [](bool) { ADD_FAILURE() << "reloaded"; });
    EXPECT_FALSE(r.written);
    EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), old);
  }
}

TEST_F(JobTransferTest, ExportCopiesTheFileAsItIsOnDisk) {
  StrictMock<test::MockPrompter> prompter;
  const QByteArray onDisk = JobLine("disk") + "\r\n";
  WriteFile(QStringLiteral("Backup.rtm"), onDisk);
  // Makes the table in memory differ from the file; the export must not pick up these three empty
  // jobs.
  table.resize(3);  // not saved first
  // An earlier export under the same name has to be replaced, not refused or added to.
  WriteFile(QStringLiteral("out/Backup.rtm"), "older export");
  EXPECT_TRUE(ExportJobSettings(Path("out")));
  EXPECT_EQ(ReadFile(QStringLiteral("out/Backup.rtm")), onDisk);
  EXPECT_EQ(Mode(Path("out/Backup.rtm")), 0600u);
  QDir().mkpath(Path("out2"));
  // The folder is accepted with a trailing slash as well as without one.
  EXPECT_TRUE(ExportJobSettings(Path("out2/")));
  EXPECT_EQ(ReadFile(QStringLiteral("out2/Backup.rtm")), onDisk);
  // A folder that cannot take the file: nothing is said.
  EXPECT_FALSE(ExportJobSettings(Path("no/such/folder")));
}

// The jobs' further settings travel with the table: beside it on export, back on import.
TEST_F(JobTransferTest, TheJobsFurtherSettingsGoWithExportAndImport) {
  ::testing::NiceMock<test::MockPrompter> prompter;
  WriteFile(QStringLiteral("Backup.rtm"), JobLine("a") + "\r\n");
  JobOptions kept;
  kept.keepRuns = 4;
  kept.maxDeletePercent = 50;
  ASSERT_EQ(WriteJobOptions(QStringLiteral("a"), kept), 0);
  QDir().mkpath(Path("out"));
  ASSERT_TRUE(ExportJobSettings(Path("out")));
  EXPECT_EQ(Mode(Path("out/JobOptions.ini")), 0600u);

  // With the settings gone from the data folder, the values read after the import can only come
  // from the exported copy.
  ASSERT_EQ(RemoveJobOptions(QStringLiteral("a")), 0);
  JobFile file;
  // No callback is passed here; the import has to work without one.
  EXPECT_TRUE(ImportJobSettings(table, file, Path("out/Backup.rtm")).written);
  EXPECT_EQ(ReadJobOptions(QStringLiteral("a")), kept);

  // An exported table without settings beside it leaves the present settings alone.
  WriteFile(QStringLiteral("bare/Backup.rtm"), JobLine("a") + "\r\n");
  EXPECT_TRUE(ImportJobSettings(table, file, Path("bare/Backup.rtm")).written);
  EXPECT_EQ(ReadJobOptions(QStringLiteral("a")), kept);
}

TEST_F(JobTransferTest, ExportWithoutAFolderOnlyBeeps) {
  StrictMock<test::MockPrompter> prompter;
  WriteFile(QStringLiteral("Backup.rtm"), JobLine("x"));
  // One beep for each of the two calls. A folder of blanks counts as no folder, and no message may
  // appear.
  EXPECT_CALL(prompter, Beep(64)).Times(2);
  EXPECT_FALSE(ExportJobSettings(QString()));
  EXPECT_FALSE(ExportJobSettings(QStringLiteral("   ")));
}

}  // namespace
}  // namespace qv
