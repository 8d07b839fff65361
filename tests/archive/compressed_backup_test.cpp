// Compressed backups: the switches, the source list, the list file, the archive listing in
// the run log and whole runs through RunJob with real archives.
#include "archive/compressed_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>

#include <gmock/gmock.h>

#include "archive/archive_log_listing.h"
#include "archive/compress_fixture.h"
#include "archive/compress_list.h"
#include "archive/seven_zip.h"
#include "archive/seven_zip_locator.h"
#include "archive/seven_zip_runner.h"
#include "archive/seven_zip_warnings.h"
#include "engine/run_context.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "platform/private_temp.h"
#include "run/job_table_load.h"
#include "run/run_driver.h"
#include "run/run_notice.h"
#include "run/verify_backup.h"
#include "util/locale_text.h"
#include "util/run_control.h"

namespace qv {
namespace {

using test::ChildCommandLines;
using test::CompressTest;
using test::MockPrompter;
using test::NoSevenZip;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::StrictMock;

// Compared as a whole by the tests below. The same text is expected for a destination that cannot
// be used and for file types that choose nothing.
const QString kCompressError = QStringLiteral(
    "在執行壓縮備份任務時發生錯誤！！\r\n\r\n"
    "發生錯誤的原因：使用者中斷壓縮動作或來源資料夾不存在！！");

// ---------------------------------------------------------------- texts

TEST(CompressSwitch, ByLevelAndEncryption) {
  const QString bcj2 = QStringLiteral(
      "-t7z -m0=BCJ2 -m1=LZMA:d23 -m2=LZMA:d19 -m3=LZMA:d19 -mb0:1 -mb0s1:2 -mb0s2:3");
  struct Case {
    int level;
    bool encrypt;
    QString password;
    QString expected;
  } cases[] = {
      {0, false, "pw", "-t7z -m0=Copy -r"},
      {1, false, "pw", "-t7z -m0=Deflate -r"},
      {2, false, "pw", bcj2 + " -r"},
      // Encrypted: the headers too, so that the names of the files stay hidden.
      {0, true, "80962", "-t7z -m0=Copy -mhe=on -p80962"},
      {1, true, "S3cret,密", QString::fromUtf8("-t7z -m0=Deflate -mhe=on -pS3cret,密")},
      {2, true, "pw", bcj2 + " -mhe=on -ppw"},
      // The splitter would cut the password at a blank or a tab.
      {1, true, "two words", "-t7z -m0=Deflate -mhe=on -p\"two words\""},
      {1, true, "tab\there", "-t7z -m0=Deflate -mhe=on -p\"tab\there\""},
      // A double quote cannot be written: the password travels beside the line.
      {1, true, "say \"hi\"", "-t7z -m0=Deflate -mhe=on -p"},
      // No level chosen: no switch, but never an open archive for an encrypted job.
      {-1, false, "pw", ""},
      {3, true, "pw", "-mhe=on -ppw"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompressSwitch(c.level, c.encrypt, c.password), c.expected)
        << c.level << " " << c.encrypt << " " << c.password.toStdString();
  }
  EXPECT_TRUE(PasswordFitsCommandLine("a b,c"));
  EXPECT_FALSE(PasswordFitsCommandLine("a\"b"));
}

TEST(SourceListOf, OneFolderOrNulSeparatedTexts) {
  // A text without NUL is one folder, taken whole.
  EXPECT_EQ(SourceListOf("/home/u/Data"), QStringList{"/home/u/Data"});
  // the root "/" with its separator dropped
  EXPECT_EQ(SourceListOf(""), QStringList{""});
  // The closing pair of NULs ends the list and adds no empty entries: "/a", NUL, "/b", NUL, NUL
  // gives two folders.
  EXPECT_EQ(SourceListOf(QStringLiteral("/a") + QChar(u'\0') + "/b" + QChar(u'\0') + QChar(u'\0')),
            (QStringList{"/a", "/b"}));
}

TEST(CompressListLine, QuotesWhatTheArchiverWouldTrimOrSplit) {
  // A blank, a comma, a tab or a leading double quote brings an outer pair of quotes. Quotes
  // inside are not doubled or escaped: the name "q".txt keeps its own two and gains one at either
  // end.
  const char* cases[][2] = {
      {"plain.txt", "plain.txt"},         {"x/a b.txt", "\"x/a b.txt\""},
      {"a,b.txt", "\"a,b.txt\""},         {"tab\tname", "\"tab\tname\""},
      {"\"q\".txt", "\"\"q\".txt\""},  // the archiver takes off one pair of outer quotes
      {"中文/檔案.doc", "中文/檔案.doc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompressListLine(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

TEST(ArchiveListingText, ColumnsRuleAndTotals) {
  const QString rule = ListingRule();
  // The column widths with one blank between them, 91 characters in total. The columns before the
  // name take 55 of these, which is also the indent of the totals line further down.
  EXPECT_EQ(rule.size(), 15 + 1 + 7 + 1 + 10 + 1 + 8 + 1 + 10 + 1 + 36);
  const QString line =
      ListingEntryLine(2345678, "7-Zip", "2007/05/03 14:05:06", "00001A2B", "docs/a b.txt");
  // Columns counted from 1: size ends in 15, type in 22, date in 43, CRC in 53.
  EXPECT_EQ(line.left(15), "      2,345,678");
  // Past the size, the slices start with two blanks, the gap and one column of padding, so a field
  // that moves by one character fails its own check.
  EXPECT_EQ(line.mid(15, 7), "  7-Zip");
  EXPECT_EQ(line.mid(22, 21), "  2007/05/03 14:05:06");
  EXPECT_EQ(line.mid(43, 10), "  00001A2B");
  EXPECT_EQ(line.mid(53), "  docs/a b.txt");
  // Empty fields keep the columns; an oversized one pushes the rest instead of being cut.
  EXPECT_EQ(ListingEntryLine(0, "7-Zip", "", "00000000", "d").size(), 56);
  // 2 to the power of 62 takes 25 characters with its separators, ten more than the size column
  // has.
  EXPECT_TRUE(ListingEntryLine(Q_INT64_C(1) << 62, "7-Zip", "", "", "n")
                  .startsWith(QStringLiteral("4,611,686,018,427,387,904")));

  EXPECT_EQ(
      ListingHeader("/b/x.7z"),
      QString::fromUtf8("壓縮檔名稱：/b/x.7z\r\n\r\n") + rule + "\r\n" +
          QString::fromUtf8("  檔 案 大 小    類 型    日  期    時  間   CRC 校驗  檔 案 名 稱") +
          "\r\n" + rule);
  // The totals text ends with a line break of its own, unlike the header, which stops right after
  // the rule.
  EXPECT_EQ(ListingTotals(3), rule + "\r\n" + QString(55, ' ') +
                                  QString::fromUtf8("檔案 / 資料夾總計： 3 個\r\n") + rule +
                                  "\r\n");
}

TEST(ReadArchiverWarnings, CountsAndLinesOfEitherBlock) {
  // The first missing file is told twice, once on the spot and once in the block after the
  // heading. Only the block may supply lines, or missing1.txt would be listed two times.
  const QString scan = QStringLiteral(
      "WARNING: errno=2 : No such file or directory\nmissing1.txt\n\n"
      "Scan WARNINGS for files and folders:\n\n"
      "missing1.txt : errno=2 : No such file or directory\n"
      "missing2.txt : errno=2 : No such file or directory\n"
      "----------------\nScan WARNINGS: 2\n");
  ArchiverWarnings w = ReadArchiverWarnings(scan);
  // The number comes from the closing "Scan WARNINGS: 2".
  EXPECT_EQ(w.count, 2);
  EXPECT_EQ(w.lines, (QStringList{"missing1.txt : errno=2 : No such file or directory",
                                  "missing2.txt : errno=2 : No such file or directory"}));

  // The other form of the block: CR LF line ends, another heading, and the number inside the
  // sentence "Cannot open 1 file".
  w = ReadArchiverWarnings(
      u"\r\nWARNINGS for files:\r\n\r\nx/a.txt : Permission denied\r\n"
      u"----------------\r\nWARNING: Cannot open 1 file\r\n");
  EXPECT_EQ(w.count, 1);
  EXPECT_EQ(w.lines, QStringList{"x/a.txt : Permission denied"});

  // Cut short before the totals: the named files count.
  w = ReadArchiverWarnings(u"Scan WARNINGS for files and folders:\n\na : e\nb : e\nc");
  // Without a total the lines after the heading are counted, the last one too although it has no
  // line end: a, b and c make 3.
  EXPECT_EQ(w.count, 3);
  // Nothing recognisable: one failure all the same, since the program warned.
  EXPECT_EQ(ReadArchiverWarnings(u"\x01garbage\nScan WARNINGS: x").count, 1);
  // The number is too large for a 64-bit integer, so the result falls back to one.
  EXPECT_EQ(ReadArchiverWarnings(u"Scan WARNINGS: 99999999999999999999").count, 1);
  // Any output reads without harm, and the count never falls below one.
  QRandomGenerator rng(7);
  // The seed is fixed, so a failing round can be repeated. Half of the characters are drawn from
  // the ASCII range to make line breaks and ordinary letters likely, the others from the whole
  // 16-bit range, lone surrogates included.
  for (int i = 0; i < 200; ++i) {
    QString text;
    for (int n = rng.bounded(400); n > 0; --n)
      text += QChar(char16_t(rng.bounded(2) ? rng.bounded(128) : rng.bounded(0x10000)));
    // Odd rounds wrap the noise in a real heading and total. 4294967296 is 2 to the power of 32,
    // which cut down to 32 bits would become 0 and break the lower bound of one.
    if (i % 2)
      text = "Scan WARNINGS for files and folders:\n" + text +
             "\nWARNING: Cannot open 4294967296 file";
    EXPECT_GE(ReadArchiverWarnings(text).count, 1);
  }
}

// ---------------------------------------------------------------- the private folder

class PrivateTempTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    env_.Unset("XDG_RUNTIME_DIR");
    QDir().mkpath(Path("tmp"));
    env_.Set("TMPDIR", QFile::encodeName(Path("tmp")));
  }
  void TearDown() override {
    env_.Restore();
    DataFolderTest::TearDown();
  }
  QString Fixed() const { return Path("tmp/quorvane-") + QString::number(::geteuid()); }
  static mode_t ModeOf(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
  }
  test::EnvironmentOverride env_;
};

TEST_F(PrivateTempTest, RuntimeFolderElseAFolderOfTheUsersOwn) {
  QDir().mkpath(Path("run"));
  ::chmod(QFile::encodeName(Path("run")).constData(), 0700);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Path("run")));
  // With mode 0700 the folder named by the environment is returned as it is, without a subfolder.
  EXPECT_EQ(PrivateTempFolder(), Path("run"));
  // A runtime folder others may enter is not taken.
  ::chmod(QFile::encodeName(Path("run")).constData(), 0755);
  EXPECT_EQ(PrivateTempFolder(), Fixed());
  // The mask keeps the permission bits and the set-id and sticky bits but drops the file type,
  // which is checked separately on the next line.
  EXPECT_EQ(ModeOf(Fixed()) & 07777, 0700u);
  EXPECT_TRUE(S_ISDIR(ModeOf(Fixed())));
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(PrivateTempFolder(), Fixed());  // made once, then found
}

TEST_F(PrivateTempTest, ANamePlacedBeforehandIsNeverUsed) {
  // Round 0 puts a link to another folder at the expected name, round 1 a real folder that anybody
  // may write to. In both the name is taken, so a different folder must come back.
  for (int kind = 0; kind < 2; ++kind) {
    QDir(Fixed()).removeRecursively();
    // At the start of round 1 the link of round 0 is still there. Removing it takes QFile::remove,
    // since a link cannot be removed as a folder.
    QFile::remove(Fixed());
    QDir().mkpath(Path("elsewhere"));
    if (kind == 0) {
      ASSERT_EQ(::symlink(QFile::encodeName(Path("elsewhere")).constData(),
                          QFile::encodeName(Fixed()).constData()),
                0);
    } else {
      QDir().mkpath(Fixed());
      ::chmod(QFile::encodeName(Fixed()).constData(), 0777);
    }
    const QString folder = PrivateTempFolder();
    // An empty answer would satisfy both inequalities below, so it is ruled out first.
    ASSERT_FALSE(folder.isEmpty()) << kind;
    EXPECT_NE(folder, Fixed()) << kind;
    EXPECT_NE(folder, Path("elsewhere")) << kind;
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u) << kind;
    EXPECT_EQ(PrivateTempFolder(), folder) << "the same folder for the whole process";
  }
}

// ---------------------------------------------------------------- the list file

TEST_F(CompressTest, ListFileByPatternsModesAndSizeLimit) {
  Put("src/a.doc", "a");
  Put("src/sub/b.doc", "b");
  Put("src/sub/c.txt", "c");
  Put("src/x/a b.txt", "ab");
  // One file exactly at the limit of 100 * 1024 = 102400 bytes and one a single byte above it, to
  // fix which side of the comparison the limit belongs to.
  Put("src/edge.bin", QByteArray(102400, 'e'));
  Put("src/big.bin", QByteArray(102401, 'b'));
  struct Case {
    const char* patterns;
    bool exclude;
    bool limit;
    QStringList lines;
  } cases[] = {
      {"*.*",
       false,
       false,
       {"a.doc", "big.bin", "edge.bin", "sub/b.doc", "sub/c.txt", "\"x/a b.txt\""}},
      {"",
       false,
       false,
       {"a.doc", "big.bin", "edge.bin", "sub/b.doc", "sub/c.txt", "\"x/a b.txt\""}},
      {"*.doc", false, false, {"a.doc", "sub/b.doc"}},
      {"*.DOC", false, false, {}},  // letters compare case-sensitively
      {"a.doc", false, false, {}},  // a pattern is matched against the whole path
      {"*.doc;*.bin", true, false, {"sub/c.txt", "\"x/a b.txt\""}},
      {"*.bin", false, true, {"edge.bin"}},  // 102,400 bytes listed, 102,401 not
  };
  for (const Case& c : cases) {
    // The list of the previous case is removed first; otherwise a case that chooses nothing would
    // find that old file and fail.
    QFile::remove(CompressListPath());
    RunContext run;
    run.sourceList = SourceListOf(Path("src"));
    // -1 stands for no limit, so big.bin is listed in the cases that do not ask for one.
    run.settings.sizeLimitBytes = c.limit ? 100 * 1024 : -1;
    const QString path = WriteCompressList(run, c.patterns, c.exclude);
    // When no file is chosen, the returned path is empty and no list file is made, not even an
    // empty one.
    if (c.lines.isEmpty()) {
      EXPECT_TRUE(path.isEmpty()) << c.patterns;
      EXPECT_FALSE(QFile::exists(CompressListPath())) << c.patterns;
      continue;
    }
    EXPECT_EQ(path, CompressListPath());
    EXPECT_EQ(ListLines(), c.lines) << c.patterns;
  }
  EXPECT_EQ(QFileInfo(CompressListPath()).fileName(), "~complist.lst");
  // The list names the user's files, so neither the group nor others may read it. The last case of
  // the table did write a list, so there is a file to look at here.
  EXPECT_EQ(QFileInfo(CompressListPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(CompressTest, ListFileReplacesALinkInsteadOfWritingThroughIt) {
  Put("src/a.txt", "a");
  // The link planted at the list's path points here. If the list were written through it, this
  // text would be replaced.
  const QString victim = Put("victim.txt", "keep me");
  QFile::remove(CompressListPath());
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                      QFile::encodeName(CompressListPath()).constData()),
            0);
  RunContext run;
  run.sourceList = SourceListOf(Path("src"));
  EXPECT_EQ(WriteCompressList(run, "*.*", false), CompressListPath());
  // The link itself must have been replaced by a regular file; the two checks after this show that
  // the list is complete and the link's old target untouched.
  EXPECT_FALSE(QFileInfo(CompressListPath()).isSymLink());
  EXPECT_EQ(ListLines(), QStringList{"a.txt"});
  EXPECT_EQ(ReadFile("victim.txt"), "keep me");
}

// ---------------------------------------------------------------- whole runs

// The compression methods the archive reports, one per file.
QStringList Methods(const QString& archive, const QString& password) {
  QProcess p;
  p.setProgram(SevenZipProgram());
  // "-slt" prints a block of "Name = value" lines per entry. "-p" is passed even with an empty
  // password, so that the program has an answer and does not stop to ask for one.
  p.setArguments({"l", "-slt", "-p" + password, archive});
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  p.waitForFinished(60000);
  QStringList methods;
  for (const QString& line : QString::fromUtf8(p.readAll()).split('\n'))
    if (line.startsWith("Method = ")) methods << line.mid(9).trimmed();
  return methods;
}

TEST_F(CompressTest, EveryLevelWithAndWithoutPasswordsMakesArchivesThatOpen) {
  Put("src/docs/a.txt", "alpha\n");
  Put("src/docs/b c.txt", QByteArray(5000, 'b'));
  Put("src/top.bin", QByteArray("\x7f"
                                "ELF",
                                4) +
                         QByteArray(3000, '\x90'));
  Put(QString::fromUtf8("src/中文,逗號.txt"), "zh");
  ASSERT_EQ(::symlink("docs/a.txt", QFile::encodeName(Path("src/link")).constData()), 0);
  const QStringList files{"docs/a.txt", "docs/b c.txt", "link", "top.bin",
                          QString::fromUtf8("中文,逗號.txt")};
  SetDefaultArchivePassword(QString::fromUtf8("預設 密碼"));
  data.jobFile.StartedFromCommandLine = true;
  const test::RecordingSevenZip recorder(
      Path("bin"));  // no overdue questions when the table is read back

  const char* methodOf[] = {"Copy", "Deflate", "BCJ2"};
  enum Password { kNone, kOwn, kDefault };
  for (int level = 0; level < 3; ++level) {
    for (Password kind : {kNone, kOwn, kDefault}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " password " << kind);
      QDir(Path("dst")).removeRecursively();
      data.JobTable.clear();
      BackupJob& job = AddJob();
      job.Encrypt = kind != kNone;
      job.Password = kind == kOwn ? QString::fromUtf8("my \"own\" 密碼") : QString();
      if (kind == kDefault) {
        // A job whose settings line holds no password gets the default one.
        ASSERT_TRUE(SaveJobSettings(data.JobTable, data.jobFile));
        ASSERT_TRUE(LoadJobSettings(data.JobTable, data.jobFile));
        ASSERT_EQ(data.JobTable.front().Password, DefaultArchivePassword());
      }
      const QString password = data.JobTable.front().Password;
      runs.CompressLevel = level;
      RunJob(data, data.JobTable.front());

      ASSERT_TRUE(QFile::exists(ArchivePath()));
      EXPECT_EQ(data.JobTable.front().FailedFiles, 0);
      EXPECT_GT(data.JobTable.front().LastRun, 0);
      if (kind == kNone) {
        EXPECT_EQ(Extracted(ArchivePath()), files);
        EXPECT_TRUE(QFileInfo(LastExtraction() + "/link").isSymLink()) << "stored as a link";
        EXPECT_EQ(Run7z({"t", ArchivePath()}), 0);
      } else {
        EXPECT_TRUE(Extracted(ArchivePath()).isEmpty()) << "opened without its password";
        EXPECT_EQ(Extracted(ArchivePath(), password), files);
        EXPECT_EQ(Run7z({"t", "-p" + password, ArchivePath()}), 0);
      }
      const QStringList methods = Methods(ArchivePath(), password);
      ASSERT_FALSE(methods.isEmpty());
      for (const QString& m : methods) EXPECT_THAT(m.toStdString(), HasSubstr(methodOf[level]));
      const std::vector<QStringList> calls = recorder.Calls();
      ASSERT_FALSE(calls.empty());
      for (const QStringList& call : calls)
        if (call.value(0) == "a") {
          EXPECT_FALSE(call.join(' ').contains(QString::fromUtf8("密碼")))
              << call.join(' ').toStdString();
        }
      // The list file went to the trash after the run.
      EXPECT_FALSE(QFile::exists(CompressListPath()));
    }
  }
}

// 7-Zip's listing of an archive as a user would ask for it, the password on its command line
// (none: a bare "-p", so that it never waits for one); its output, empty when it failed.
QString UserListing(const QString& archive, const QString& password) {
  QProcess p;
  p.setProgram(SevenZipProgram());
  p.setArguments({"l", "-slt", "-p" + password, "--", archive});
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  p.closeWriteChannel();
  p.waitForFinished(60000);
  const QString output = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? output : QString();
}

// An encrypted job's archive hides the names of its files too; the run's own listing and a
// verify read it with the job's password. An archive made before, with its names in the
// clear, still lists and verifies.
TEST_F(CompressTest, AnEncryptedArchiveShowsNoNameWithoutItsPassword) {
  Put("src/secret-plan.txt", "plan");
  BackupJob& job = AddJob();
  job.Encrypt = true;
  job.Password = QString::fromUtf8("pw 密");
  for (const int level : {1, 3}) {  // a level, and none chosen
    SCOPED_TRACE(level);
    QFile::remove(ArchivePath());
    runs.CompressLevel = level;
    RunJob(data, job);
    ASSERT_TRUE(QFile::exists(ArchivePath()));
    EXPECT_EQ(job.FailedFiles, 0);
    EXPECT_THAT(LogLines().join('\n').toStdString(), HasSubstr("  secret-plan.txt"));

    for (const QString& wrong : {QString(), QStringLiteral("wrong")}) {
      const QString listed = UserListing(ArchivePath(), wrong);
      EXPECT_FALSE(listed.contains("secret-plan")) << listed.toStdString();
      EXPECT_FALSE(ListArchive(ArchivePath(), wrong).opened);
    }
    EXPECT_TRUE(ListArchive(ArchivePath()).headersEncrypted);
    EXPECT_THAT(UserListing(ArchivePath(), job.Password).toStdString(), HasSubstr("secret-plan"));
    const ArchiveListing opened = ListArchive(ArchivePath(), job.Password);
    ASSERT_TRUE(opened.opened);
    ASSERT_EQ(opened.entries.size(), 1u);
    EXPECT_EQ(opened.entries.front().fileName, "secret-plan.txt");

    EXPECT_TRUE(VerifyLatestBackup(job, nullptr, 1).Ok());
    ForgetArchiveListing();
  }

  // The old way: contents encrypted, names in the clear.
  QFile::remove(ArchivePath());
  Pack(QDir(Home()).relativeFilePath(ArchivePath()), "src", {"secret-plan.txt"},
       {"-t7z", "-p" + job.Password});
  EXPECT_THAT(UserListing(ArchivePath(), {}).toStdString(), HasSubstr("secret-plan"));
  const std::shared_ptr<const ArchiveListing> clear =
      SharedArchiveListing(ArchivePath(), job.Password);
  ASSERT_EQ(clear->entries.size(), 1u);
  EXPECT_EQ(clear->entries.front().fileName, "secret-plan.txt");
  EXPECT_TRUE(VerifyLatestBackup(job, nullptr, 1).Ok());
  job.Password = QStringLiteral("wrong");
  EXPECT_FALSE(VerifyLatestBackup(job, nullptr, 1).Ok());
}

TEST_F(CompressTest, ThePasswordNeverAppearsAmongTheArguments) {
  Put("src/big.bin", QByteArray(64 << 20, '\0'));  // keeps the program busy for a moment
  BackupJob& job = AddJob();
  job.Encrypt = true;
  job.Password = QString::fromUtf8("a \"quoted\" pass");
  runs.CompressLevel = 0;
  test::ChildWatch watch;
  RunJob(data, job);
  const QStringList seen = watch.Stop();
  ASSERT_FALSE(seen.isEmpty()) << "the program ended before it could be seen";
  for (const QString& cmd : seen) EXPECT_FALSE(cmd.contains("quoted")) << cmd.toStdString();
  EXPECT_EQ(Run7z({"t", "-p" + job.Password, ArchivePath()}), 0);
  EXPECT_NE(Run7z({"t", "-pa ", ArchivePath()}), 0);
}

TEST_F(CompressTest, TheRunLogListsTheArchive) {
  const QDateTime may3(QDate(2007, 5, 3), QTime(14, 5, 6));
  Put("src/check.txt", "123456789", may3);  // CRC-32 CBF43926
  Put("src/sub dir/big.bin", QByteArray(2345678, 'x'), may3);
  BackupJob& job = AddJob(QStringLiteral("壓縮 & 排程"));
  job.CreateSourceFolder = false;
  runs.CompressLevel = 1;
  RunJob(data, job);

  const QString archive = ArchivePath();
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 16) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("################### - 開始時間：")));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], QString::fromUtf8("來源資料夾：") + Path("src"));
  // The source folder's name follows whatever CreateSourceFolder says.
  EXPECT_EQ(lines[3], QString::fromUtf8("目標資料夾：") + Path("dst/") + "src");
  EXPECT_EQ(lines[4], QString::fromUtf8("壓縮檔名稱：") + archive);
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], ListingRule());
  EXPECT_EQ(lines[7], QString::fromUtf8(
                          "  檔 案 大 小    類 型    日  期    時  間   CRC 校驗  檔 案 名 稱"));
  EXPECT_EQ(lines[8], ListingRule());
  QStringList entries{lines[9], lines[10]};
  entries.sort();
  EXPECT_EQ(entries[0],
            ListingEntryLine(9, "7-Zip", "2007/05/03 14:05:06", "CBF43926", "check.txt"));
  EXPECT_TRUE(entries[1].startsWith("      2,345,678  7-Zip  2007/05/03 14:05:06  "));
  EXPECT_TRUE(entries[1].endsWith("  sub dir/big.bin"));
  EXPECT_EQ(lines[11], ListingRule());
  EXPECT_EQ(lines[12], QString(55, ' ') + QString::fromUtf8("檔案 / 資料夾總計： 2 個"));
  // Every file the archive took is a copied file, told as such.
  EXPECT_EQ(job.CopiedFiles, 2);
  EXPECT_EQ(job.BytesCopied, 9 + 2345678);
  EXPECT_EQ(NoticeOfRun(job, QString(), archive).body,
            QString::fromUtf8("已複製 2 個檔案，未變更 0 個，失敗 0 個。"));
  EXPECT_EQ(lines[13], ListingRule());
  EXPECT_EQ(lines[14], "");
  EXPECT_TRUE(lines[15].startsWith(QString::fromUtf8("################### - 完成時間：")));

  ASSERT_EQ(data.logs.Count(), 1);
  const LogRow& row = data.logs.Rows().front();
  EXPECT_EQ(row.fields[0], job.Name);
  EXPECT_EQ(row.fields[1], QString::fromUtf8("備份完成"));
  EXPECT_EQ(row.fields[2], "2");
  EXPECT_EQ(row.fields[3], "---");
  EXPECT_EQ(row.fields[4], "---");
  EXPECT_EQ(row.fields[5], GeneralDateText(job.RunStart));
  EXPECT_EQ(row.fields[6], GeneralDateText(job.NextRun));
  EXPECT_EQ(row.fields[7], data.runLog.FilePath());
  EXPECT_GT(job.NextRun, ToDateValue(clock->Get()));
}

// Paths and names with double quotes, blanks, a leading "-" or "@" and wildcard characters
// reach the archiver as they are: the archive lands at its own path and holds the source's
// files, never a sibling's or the data folder's; a restore writes only into its target.
TEST_F(CompressTest, OddCharactersInPathsAndNamesAreTakenLiterally) {
  const QStringList names{"f.txt",       "-x.txt",    "@y.txt", "w*.txt",   "w?.txt",
                          "\"q\" r.txt", " pad .txt", "sub/-z", "sub/@list"};
  struct Case {
    const char* source;       // a sibling "src" holds other files
    const char* destination;  // below the data folder, with a trailing "/"
    const char* restore;      // a sibling "res" holds a file that must stay
  } cases[] = {
      {"s\"rc\"", "dst", "r\"es\""},
      {"src2", "d\"st", "res2"},
      {"a b\"c d\"", "d e\"f g", "r e\"s\" t"},
      {"-lead", "-dst", "-res"},
      {"@at", "@dst", "@res"},
      {"st*r", "d?st*", "r*s?"},
  };
  Put("src/sibling.txt", "not this one");
  Put("res/keep.txt", "keep");
  QString lastArchive;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const QString tag = QString::number(++n);
    const QString source = Path(QString::fromUtf8(c.source));
    for (const QString& name : names) Put(QString::fromUtf8(c.source) + "/" + name, name.toUtf8());
    data.JobTable.clear();
    BackupJob& job = AddJob();
    job.Source.Path = source;
    job.Destination.Path = Path(QString::fromUtf8(c.destination) + tag) + "/";
    RunJob(data, job);

    const QString archive = job.Destination.Path + QString::fromUtf8("2007年11月23日13時.7z");
    ASSERT_TRUE(QFileInfo(archive).isFile());
    lastArchive = archive;
    EXPECT_EQ(job.FailedFiles, 0);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(Extracted(archive), sorted);
    EXPECT_EQ(ReadFile(LastExtraction().mid(Home().size() + 1) + "/\"q\" r.txt"), "\"q\" r.txt");

    // Restore through the archiver, as the restore does.
    const QString target = Path(QString::fromUtf8(c.restore) + tag);
    QDir().mkpath(target);
    ASSERT_TRUE(IsArchive(CheckArchive(archive)));
    SevenZipOptions x;
    x.operation = SevenZipOperation::Extract;
    x.archive = archive;
    x.switches = {"-r", "-y"};
    x.workingFolder = target;
    EXPECT_EQ(RunSevenZip(x).status, SevenZipStatus::Done);
    EXPECT_EQ(FilesBelow(target), sorted);
    EXPECT_EQ(FilesBelow(Path("res")), QStringList{"keep.txt"});
    EXPECT_EQ(ReadFile("res/keep.txt"), "keep");
  }
  // A target that cannot be made is the archiver's failure, never "no archiver".
  SevenZipOptions x;
  x.operation = SevenZipOperation::Extract;
  x.archive = lastArchive;
  x.switches = {"-r", "-y"};
  x.workingFolder = Path("res/keep.txt/sub");
  const SevenZipStatus refused = RunSevenZip(x).status;
  EXPECT_NE(refused, SevenZipStatus::Done);
  EXPECT_NE(refused, SevenZipStatus::Missing);
  // Nothing landed anywhere else: no archive beside the data folder's own files, and the
  // sibling source was never packed.
  for (const QString& file : FilesBelow(Home()))
    if (file.endsWith(".7z")) {
      EXPECT_EQ(file.count('/'), 1) << file.toStdString();
    }
}

// A listed file that the archive does not hold is a failure with a line of its own, also
// when the archiver says nothing about it (a wildcard character in any listed name makes it
// skip missing files silently); fifos and sockets are never packed and are failures too.
TEST_F(CompressTest, NoListedFileGoesMissingWithoutAFailure) {
  // The archiver as the run finds it, removing one listed file just before it starts.
  const QString real = SevenZipProgram();
  const QString gone = Path("src/gone.txt");
  // The file is removed after the list was written and before it is packed. "exec" hands over
  // standard input and the exit status unchanged, and "-f" keeps a second start quiet when the
  // file is already gone. Both paths stand in single quotes, so they must not contain one.
  const QString wrapper = Put("bin/7z-wrapper", "#!/bin/sh\n/bin/rm -f '" + gone.toUtf8() +
                                                    "'\nexec '" + real.toUtf8() + "' \"$@\"\n");
  ASSERT_EQ(::chmod(QFile::encodeName(wrapper).constData(), 0755), 0);
  // Hides the installed program for the rest of the test. The setting is written after this, so
  // the wrapper is the only archiver left to find, which the assertion below confirms before a run
  // is started.
  NoSevenZip none;
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  settings.setValue(QStringLiteral("Settings/SevenZipPath"), wrapper);
  settings.sync();
  ASSERT_EQ(SevenZipProgram(), wrapper);

  for (const bool wildcardName : {true, false}) {
    SCOPED_TRACE(wildcardName);
    QDir(Path("src")).removeRecursively();
    QDir(Path("dst")).removeRecursively();
    Put("src/a.txt", "a");
    Put(wildcardName ? "src/w*.txt" : "src/w.txt", "w");
    Put("src/gone.txt", "listed, then removed");
    // Nobody opens the other end of this fifo, so reading it as a file would block the run.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("src/fifo")).constData(), 0644), 0);
    ASSERT_EQ(::mknod(QFile::encodeName(Path("src/sock")).constData(), S_IFSOCK | 0644, 0), 0);
    data.JobTable.clear();
    BackupJob& job = AddJob();
    RunJob(data, job);

    ASSERT_TRUE(QFile::exists(ArchivePath()));
    EXPECT_EQ(Extracted(ArchivePath()), (QStringList{"a.txt", wildcardName ? "w*.txt" : "w.txt"}));
    // The removed file, the fifo and the socket.
    EXPECT_EQ(job.FailedFiles, 3);
    const QString failed = QString::fromUtf8(": 壓縮檔案 (失敗)：");
    QStringList failures;
    // What follows the label starts with the path; the blank checked after it separates the path
    // from the rest of the line.
    for (const QString& line : LogLines())
      if (line.contains(failed)) failures << line.mid(line.indexOf(failed) + failed.size());
    ASSERT_EQ(failures.size(), 3) << LogLines().join("\n").toStdString();
    // After sorting, the three come as fifo, gone.txt and sock, since their paths differ only in
    // the last part.
    failures.sort();
    EXPECT_TRUE(failures[0].startsWith(Path("src/fifo") + " ")) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].startsWith(gone + " ")) << failures[1].toStdString();
    EXPECT_TRUE(failures[2].startsWith(Path("src/sock") + " ")) << failures[2].toStdString();
    EXPECT_TRUE(
        LogLines().contains(QString(55, ' ') + QString::fromUtf8("檔案 / 資料夾總計： 2 個")));
  }
  // The setting is stored outside the test's objects, so it is taken back for the tests that
  // follow.
  settings.remove(QStringLiteral("Settings/SevenZipPath"));
}

// A private source gives a private archive in private folders: the archive takes the source
// folder's bits without execute permission, the folders made for it the source's bits.
TEST_F(CompressTest, TheArchiveIsNoWiderThanItsSource) {
  // A fixed mask makes the expected modes independent of the caller's. By itself 022 would leave
  // files at 0644 and folders at 0755, so the narrower modes in the table must come from the
  // source.
  const mode_t savedMask = ::umask(022);
  auto modeOf = [](const QString& path) {
    struct stat st;
    // A path that cannot be read gives 07777, which equals none of the expected modes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
  };
  // Source 0750 without its execute bits gives 0640 for the archive. The last case shows the
  // exception for folders: the source's 0500 would not let the archive be written into them, so
  // they get 0700, while the archive still takes 0400.
  const struct {
    mode_t source, archive, folders;
  } cases[] = {{0700, 0600, 0700}, {0750, 0640, 0750}, {0755, 0644, 0755}, {0500, 0400, 0700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.source);
    QDir(Path("dst")).removeRecursively();
    data.JobTable.clear();
    BackupJob& job = AddJob();
    // Neither "dst" nor "deep" exists at this point, so the run has to make two levels, and both
    // are checked.
    job.Destination.Path = Path("dst/deep/");
    Put("src/a.txt", "secret");
    ASSERT_EQ(::chmod(QFile::encodeName(Path("src/a.txt")).constData(), 0600), 0);
    // The mode is set only after the file was written, because a folder with 0500 takes no new
    // files. It is widened again right after the run, so that the next round can write.
    ASSERT_EQ(::chmod(QFile::encodeName(Path("src")).constData(), c.source), 0);
    RunJob(data, job);
    ::chmod(QFile::encodeName(Path("src")).constData(), 0755);
    const QString archive = Path(QString::fromUtf8("dst/deep/2007年11月23日13時.7z"));
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_EQ(modeOf(archive), c.archive);
    EXPECT_EQ(modeOf(Path("dst/deep")), c.folders);
    EXPECT_EQ(modeOf(Path("dst")), c.folders);
  }
  ::umask(savedMask);
}

TEST_F(CompressTest, WithoutTheArchiverOnlyTheJobTableIsSaved) {
  Put("src/a.txt", "a");
  BackupJob& job = AddJob();
  StrictMock<MockPrompter> prompter;  // nothing is shown
  {
    NoSevenZip none;
    RunContext run;
    run.sourceList = SourceListOf(Path("src"));
    EXPECT_EQ(CompressFolder(run, ArchivePath(), "*.*", false), CompressOutcome::ArchiverMissing);
    RunJob(data, job);
  }
  EXPECT_TRUE(QFile::exists(JobSettingsPath()));
  EXPECT_FALSE(QFile::exists(Path("dst")));
  EXPECT_FALSE(QFile::exists(CompressListPath()));
  EXPECT_TRUE(QDir(Path("Log")).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(data.logs.Count(), 0);
}

TEST_F(CompressTest, AFailedArchiverRunShowsTheMessageAndWritesNoLog) {
  Put("src/a.txt", "a");
  Put("dst", "a file where the destination folder should be");
  BackupJob& job = AddJob();
  job.Destination.Path = Path("dst/");
  const test::RecordingSevenZip recorder(Path("bin"));
  MockPrompter prompter;
  EXPECT_CALL(prompter, ShowMessage(kCompressError, MsgIcon::Information)).Times(1);
  RunJob(data, job);
  EXPECT_GT(job.LastRun, 0);
  EXPECT_TRUE(QDir(Path("Log")).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(data.logs.Count(), 0);
  EXPECT_FALSE(QFile::exists(CompressListPath()));

  // No file chosen: the bare "@" fails the same way.
  ::testing::Mock::VerifyAndClearExpectations(&prompter);
  QFile::remove(Path("dst"));
  job.FileTypes = "*.none";
  EXPECT_CALL(prompter, ShowMessage(kCompressError, MsgIcon::Information)).Times(1);
  RunJob(data, job);
  const std::vector<QStringList> calls = recorder.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().value(0), "a");
  EXPECT_TRUE(calls.back().contains("-i@")) << calls.back().join(' ').toStdString();
}

TEST_F(CompressTest, FilesLeftOutAreFailuresOfAnArchiveThatStillCounts) {
  Put("src/good.txt", "good");
  // A name that is no text in the system code page cannot be named in the list file; a name
  // with a line break cannot be written into it at all.
  const QByteArray raw = QFile::encodeName(Path("src/")) + "bad\xff.txt";
  {
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  Put("src/line\nbreak.txt", "nl");
  BackupJob& job = AddJob();
  RunJob(data, job);

  ASSERT_TRUE(QFile::exists(ArchivePath()));
  EXPECT_EQ(Extracted(ArchivePath()), QStringList{"good.txt"});
  EXPECT_EQ(job.FailedFiles, 2);
  EXPECT_FALSE(job.Interrupted);
  EXPECT_EQ(job.CopiedFiles, 1);
  EXPECT_EQ(job.BytesCopied, 4);
  EXPECT_EQ(NoticeOfRun(job, QString(), ArchivePath()).body,
            QString::fromUtf8("已複製 1 個檔案，未變更 0 個，失敗 2 個。"));
  const QStringList lines = LogLines();
  const QString failed = QString::fromUtf8(": 壓縮檔案 (失敗)：");
  QStringList failures;
  for (const QString& line : lines)
    if (line.contains(failed)) failures << line.mid(line.indexOf(failed) + failed.size());
  ASSERT_EQ(failures.size(), 2) << lines.join("\n").toStdString();
  failures.sort();
  EXPECT_TRUE(failures[0].startsWith(Path("src/line\nbreak.txt")) ||
              failures[1].startsWith(Path("src/line\nbreak.txt")))
      << failures.join("|").toStdString();
  EXPECT_TRUE(failures.join("|").contains("bad")) << failures.join("|").toStdString();
  // The listing follows all the same.
  EXPECT_TRUE(lines.contains(QString(55, ' ') + QString::fromUtf8("檔案 / 資料夾總計： 1 個")));
  EXPECT_EQ(data.logs.Rows().front().fields[1], QString::fromUtf8("備份完成"));
  ::unlink(raw.constData());  // a name the temporary folder's removal cannot spell
}

}  // namespace
}  // namespace qv
