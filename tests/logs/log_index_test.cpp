/*
 * Checks the list of past runs, the index file Log/RADove.log that stores it, and the log files
 * its rows point at. Rows go from a LogList through a save into quoted text and come back through
 * a load, so the tests look at the list, the raw file or both. The IndexRecordTest cases work on
 * text alone; the LogIndexTest cases use a data folder on disk. Since the last field of a row is
 * the path of a log file, the tests that remove rows also check which files went with them and
 * which had to stay.
 */
#include "logs/log_index.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <limits>

#include "logs/index_record.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/text_codec.h"

namespace qv {
namespace {

// The fields stand in the order of the record: job name, status, copied, existing and failed
// files, start of the run, next run, path of the log. They are display texts, so a count may hold
// group commas.
LogRow MakeRow(const QString& name, const QString& logPath) {
  LogRow row;
  row.fields[0] = name;
  row.fields[1] = QStringLiteral("備份完成");
  row.fields[2] = QStringLiteral("1,234");
  row.fields[3] = QStringLiteral("5");
  row.fields[4] = QStringLiteral("0");
  row.fields[5] = QStringLiteral("2007/11/23 下午 01:39:58");
  row.fields[6] = QStringLiteral("2007/11/24");
  row.fields[7] = logPath;
  return row;
}

std::vector<QString> Names(const LogList& list) {
  std::vector<QString> names;
  for (const LogRow& row : list.Rows()) names.push_back(row.fields[0]);
  return names;
}

class LogIndexTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("Log")));
  }

  // n rows named "job0" ... each pointing at an existing log file in Log/.
  void FillRowsWithFiles(int n) {
    // Job and file share the number i, so a test can tell which files should have gone with which
    // rows.
    for (int i = 0; i < n; ++i) {
      const QString file = WriteFile(QStringLiteral("Log/run%1.txt").arg(i), "x");
      data.logs.Append(MakeRow(QStringLiteral("job%1").arg(i), file));
    }
  }
  bool LogExists(int i) const {
    return QFile::exists(Path(QStringLiteral("Log/run%1.txt").arg(i)));
  }
  QString IndexText() const {
    return FromSystemCodePage(ReadFile(QStringLiteral("Log/RADove.log")));
  }
};

TEST_F(LogIndexTest, SavesQuotedFieldsAndReadsThemBack) {
  LogRow odd = MakeRow(QStringLiteral("備份, 含逗號"), Path(QStringLiteral("Log/a.txt")));
  odd.fields[3] = QStringLiteral("名字 \"引號\"");  // cannot be stored as it is
  data.logs.Append(MakeRow(QStringLiteral("Job A"), Path(QStringLiteral("Log/b.txt"))));
  data.logs.Append(odd);
  ASSERT_TRUE(SaveLogIndex(data.logs));

  const QString text = IndexText();
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("\"Job A\",\"備份完成\",\"1,234\",\"5\",\"0\",\"2007/11/23 "
                                     "下午 01:39:58\",\"2007/11/24\",\"")));
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), 2);
  EXPECT_TRUE(text.endsWith(QStringLiteral("a.txt\"\r\n")));

  data.logs.Clear();
  LoadLogIndex(data.logs);
  ASSERT_EQ(data.logs.Count(), 2);
  // The selection holds one flag per row and has to match the loaded rows, because deletion goes
  // by position.
  EXPECT_EQ(data.logs.Selected().size(), 2u);
  EXPECT_EQ(data.logs.Rows()[0].fields[7], Path(QStringLiteral("Log/b.txt")));
  const LogRow& back = data.logs.Rows()[1];
  EXPECT_EQ(back.fields[0], QStringLiteral("備份, 含逗號"));
  EXPECT_EQ(back.fields[2], QStringLiteral("1,234"));
  // A double quote inside a field would be taken for its end, so it is stored as an apostrophe.
  // Commas need no such change, as the field is quoted.
  EXPECT_EQ(back.fields[3], QStringLiteral("名字 '引號'"));
  EXPECT_EQ(back.fields[7], Path(QStringLiteral("Log/a.txt")));
}

TEST_F(LogIndexTest, MissingFolderAndIndexAreCreated) {
  QDir(Path(QStringLiteral("Log"))).removeRecursively();
  // Loading replaces the list even when there is nothing to read, so this row must be gone
  // afterwards.
  data.logs.Append(MakeRow(QStringLiteral("stale"), QString()));
  LoadLogIndex(data.logs);
  EXPECT_EQ(data.logs.Count(), 0);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Log/RADove.log"))));
  EXPECT_TRUE(ReadFile(QStringLiteral("Log/RADove.log")).isEmpty());
}

TEST_F(LogIndexTest, APipeStandingAsTheIndexIsNotReadButReplaced) {
  data.logs.Append(MakeRow(QStringLiteral("stale"), QString()));
  // Opening a pipe for reading normally waits until someone opens it for writing, so a load that
  // simply opened the index would hang here.
  const bool hung = test::HangsOnFifo(Path(QStringLiteral("Log/RADove.log")), [&] {
    LoadLogIndex(data.logs);
    EXPECT_EQ(data.logs.Count(), 0);
    // As for any index that cannot be read, an empty one takes its place.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("Log/RADove.log"))).isFile());
    EXPECT_TRUE(ReadFile(QStringLiteral("Log/RADove.log")).isEmpty());
  });
  EXPECT_FALSE(hung);
}

TEST_F(LogIndexTest, LogsAndTheIndexAreTheOwnersAlone) {
  // The mask 07777 drops the file-type bits and keeps the permissions. A failed stat gives 0,
  // which cannot pass for 0600.
  auto mode = [&](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
  };
  // Under this mask a file created in the ordinary way would come out as 0644, so 0600 shows that
  // the narrower mode is set on purpose and does not come from the tester's own umask.
  const mode_t mask = ::umask(022);
  test::FakeClock clock(QDateTime(QDate(2007, 11, 23), QTime(13, 39, 58)));
  data.runLog.Open();
  data.runLog.Write(QStringLiteral("copied /home/u/secret.txt"));
  data.runLog.Close();
  ASSERT_FALSE(data.runLog.Failed());
  EXPECT_EQ(mode(data.runLog.FilePath()), 0600u);

  data.logs.Append(MakeRow(QStringLiteral("Job A"), data.runLog.FilePath()));
  ASSERT_TRUE(SaveLogIndex(data.logs));  // a new index
  EXPECT_EQ(mode(Path(QStringLiteral("Log/RADove.log"))), 0600u);
  // An index an older version left readable by others is tightened when rewritten.
  ASSERT_EQ(::chmod(QFile::encodeName(Path(QStringLiteral("Log/RADove.log"))).constData(), 0644),
            0);
  ASSERT_TRUE(SaveLogIndex(data.logs));
  EXPECT_EQ(mode(Path(QStringLiteral("Log/RADove.log"))), 0600u);
  ::umask(mask);
}

// The reader is lenient. Blank lines give no row, unquoted fields are trimmed, and text between a
// closing quote and the next comma is dropped, so "q"x,y gives q and y. A quote left open ends
// with its line, which keeps the next record intact. Fields after the eighth are ignored, and
// missing ones stay empty.
TEST(IndexRecordTest, ReadsWhatHandsAndOtherProgramsWrite) {
  struct Case {
    const char* text;
    std::vector<std::vector<QString>> rows;  // leading fields of each row; the rest empty
  };
  const Case cases[] = {
      {"\"a\",\"b,c\",\"d\"\r\n", {{"a", "b,c", "d"}}},
      {"\"a\",\"b\"\n\n  \r\n\"c\"", {{"a", "b"}, {"c"}}},  // LF lines, blank lines, no end
      {" plain , text ,\"q\"x,y\r\n", {{"plain", "text", "q", "y"}}},  // unquoted, junk after quote
      {"\"never closed, at all\r\n\"next\"", {{"never closed, at all"}, {"next"}}},
      {"1,2,3,4,5,6,7,8,9,10\r\n", {{"1", "2", "3", "4", "5", "6", "7", "8"}}},  // extra fields
      {",,\r\n", {{"", "", ""}}},
  };
  for (const Case& c : cases) {
    const std::vector<LogRow> rows = ParseLogIndex(QString::fromUtf8(c.text));
    ASSERT_EQ(rows.size(), c.rows.size()) << c.text;
    for (size_t r = 0; r < rows.size(); ++r)
      for (int f = 0; f < 8; ++f) {
        const QString want = f < static_cast<int>(c.rows[r].size()) ? c.rows[r][f] : QString();
        EXPECT_EQ(rows[r].fields[f], want) << c.text << " row " << r << " field " << f;
      }
  }
}

TEST(IndexRecordTest, AnyBytesAreReadWithoutFailing) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  QRandomGenerator gen(20071123);
  const char alphabet[] = {'"', ',', '\r', '\n', ' ', 'a', '\0', '\xff', '\xe5', '\x80'};
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes;
    const int n = gen.bounded(200);
    // About a quarter of the bytes come from the full range, the rest from the alphabet, which is
    // rich in quotes, commas and line ends; purely random bytes would seldom form records. The
    // length runs from 0 to 199, so empty input can occur too.
    for (int i = 0; i < n; ++i)
      bytes += gen.bounded(4) == 0 ? static_cast<char>(gen.bounded(256))
                                   : alphabet[gen.bounded(static_cast<int>(sizeof alphabet))];
    const std::vector<LogRow> rows = ParseLogIndex(FromSystemCodePage(bytes));
    for (const LogRow& row : rows) {
      EXPECT_GE(FailedCountOfRow(row), 0);
      (void)ResultOfRow(row);
    }
    // A record never spans lines, and what is written reads back the same.
    EXPECT_LE(rows.size(), static_cast<size_t>(bytes.count('\n') + 1));
    const std::vector<LogRow> again = ParseLogIndex(FormatLogIndex(rows));
    ASSERT_EQ(again.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
      for (int f = 0; f < 8; ++f) {
        // Writing turns a double quote into an apostrophe and a carriage return into a space, so
        // the second reading is compared with the fields after the same changes. A line feed needs
        // none, because it ends the record.
        QString cleaned = rows[r].fields[f];
        cleaned.replace(QLatin1Char('"'), QLatin1Char('\''));
        cleaned.replace(QLatin1Char('\r'), QLatin1Char(' '));
        ASSERT_EQ(again[r].fields[f], cleaned);
      }
  }
}

// How a run ended is read from the record's status and failed count, as every index holds
// them, whatever the file was written by.
TEST(IndexRecordTest, TheResultOfARunIsReadFromItsStatusAndFailedCount) {
  // An interrupted status outweighs the failed count; a finished run with a count above 0 is
  // Failed. Both 1,234 and 1.234 are read as 1234, dashes or an empty field as 0, and a number too
  // long for qint64 as its maximum. In the last case the opening quote is not closed, so the whole
  // line is the name and x is not a failed count.
  struct Case {
    const char* line;
    LogRowResult result;
    qint64 failed;
  } cases[] = {
      {R"("Daily","備份完成","3","4","0","2026/1/1","2026/1/2","/l/1.txt")", LogRowResult::Done, 0},
      {R"("Daily","備份完成","3","4","1,234","2026/1/1","","/l/1.txt")", LogRowResult::Failed,
       1234},
      {R"("Daily","備份完成","3","4","1.234","2026/1/1")", LogRowResult::Failed, 1234},
      {R"("Daily","備份中斷","3","4","0")", LogRowResult::Interrupted, 0},
      {R"("Daily","備份中斷","0","0","2")", LogRowResult::Interrupted, 2},
      {R"("Zip","備份完成","7","---","---","2026/1/1")", LogRowResult::Done, 0},
      {R"("Home","還原完成","3","4","0")", LogRowResult::Done, 0},
      {R"("Home","備份失敗：來源資料夾不存在","0","0","1")", LogRowResult::Failed, 1},
      {R"("Daily","備份完成","3","4","99999999999999999999999")", LogRowResult::Failed,
       std::numeric_limits<qint64>::max()},
      {R"("Daily")", LogRowResult::Done, 0},
      {R"(",,,,x)", LogRowResult::Done, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<LogRow> rows = ParseLogIndex(QString::fromUtf8(c.line));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ResultOfRow(rows[0]), c.result);
    EXPECT_EQ(FailedCountOfRow(rows[0]), c.failed);
  }
}

TEST(IndexRecordTest, AHugeIndexKeepsOnlyTheNewestRows) {
  QString text;
  // Rows are numbered from 0 and five too many, so 0 to 4 are dropped from the front and the first
  // one kept is 5.
  for (int i = 0; i < kMaxIndexRows + 5; ++i) text += QStringLiteral("\"%1\"\r\n").arg(i);
  const std::vector<LogRow> rows = ParseLogIndex(text);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kMaxIndexRows));
  EXPECT_EQ(rows.front().fields[0], QStringLiteral("5"));
  EXPECT_EQ(rows.back().fields[0], QString::number(kMaxIndexRows + 4));
}

TEST_F(LogIndexTest, RestrictionRemovesExactlyTheOldestRows) {
  struct Case {
    int restriction;
    int rows;
    int left;
  };
  // Going over the limit cuts the list far below it: with index 0, 100 rows stay whole, but 101
  // shrink to the newest 31. That removes 101 - 31 = 70 rows, job0 to job69, with their files, and
  // job70 becomes the first. Index -1 leaves its 150 rows alone.
  const Case cases[] = {{0, 101, 31}, {0, 100, 100}, {4, 501, 31}, {1, 200, 200}, {-1, 150, 150}};
  for (const Case& c : cases) {
    data.logs.Clear();
    data.logs.SetRestrictionIndex(c.restriction);
    FillRowsWithFiles(c.rows);
    ApplyLogRestriction(data.logs);
    ASSERT_EQ(data.logs.Count(), c.left) << c.restriction << "/" << c.rows;
    const int removed = c.rows - c.left;
    EXPECT_EQ(data.logs.Rows().front().fields[0], QStringLiteral("job%1").arg(removed));
    EXPECT_EQ(data.logs.Rows().back().fields[0], QStringLiteral("job%1").arg(c.rows - 1));
    for (int i = 0; i < c.rows; ++i) ASSERT_EQ(LogExists(i), i >= removed) << i;
    // This holds for the cases that remove nothing as well: the folder was emptied after the case
    // before, so the index found here was written in this one.
    EXPECT_EQ(IndexText().count(QStringLiteral("\r\n")), c.left);
    QDir(Path(QStringLiteral("Log"))).removeRecursively();
    QDir().mkpath(Path(QStringLiteral("Log")));
  }
}

TEST_F(LogIndexTest, TheIndexIsWrittenAgainOnlyAfterItsListChanged) {
  const QString index = Path(QStringLiteral("Log/RADove.log"));
  LogList fresh;
  ASSERT_TRUE(SaveLogIndexIfChanged(fresh));  // a list never written is written
  EXPECT_TRUE(QFile::exists(index));

  FillRowsWithFiles(3);
  ASSERT_TRUE(SaveLogIndex(data.logs));
  // A list just loaded agrees with its file and counts as saved, so the next conditional save has
  // to leave the marker alone.
  LoadLogIndex(data.logs);
  // A marker the list does not hold shows whether the file was written again.
  const QByteArray marker = ReadFile(QStringLiteral("Log/RADove.log")) + "\"marker\"\r\n";
  WriteFile(QStringLiteral("Log/RADove.log"), marker);
  ASSERT_TRUE(SaveLogIndexIfChanged(data.logs));
  EXPECT_EQ(ReadFile(QStringLiteral("Log/RADove.log")), marker);

  data.logs.Append(MakeRow(QStringLiteral("new"), Path(QStringLiteral("Log/new.txt"))));
  ASSERT_TRUE(SaveLogIndexIfChanged(data.logs));
  EXPECT_FALSE(ReadFile(QStringLiteral("Log/RADove.log")).contains("marker"));
  EXPECT_EQ(IndexText().count(QStringLiteral("\r\n")), 4);

  // Trimming is a change, and the next save writes it.
  data.logs.Clear();
  data.logs.SetRestrictionIndex(0);
  FillRowsWithFiles(101);
  // Appending 101 rows has already marked the list as changed. Clearing that mark without writing
  // leaves the trimming as the one reason for the index to be saved.
  data.logs.MarkSaved();
  ApplyLogRestriction(data.logs);
  EXPECT_FALSE(data.logs.Unsaved());  // the restriction saved the index itself
  EXPECT_EQ(IndexText().count(QStringLiteral("\r\n")), 31);
}

TEST_F(LogIndexTest, DeletesSelectedRowsAndTheirFiles) {
  FillRowsWithFiles(10);
  EXPECT_TRUE(DeleteSelectedLogs(data.logs).isEmpty());  // nothing selected: nothing happens
  EXPECT_EQ(data.logs.Count(), 10);

  // Flags are set by row position. Rows 2, 5 and 9 go together with run2, run5 and run9, and the
  // seven others keep their order.
  for (int i : {2, 5, 9}) data.logs.Selected()[static_cast<size_t>(i)] = true;
  const QString caption = DeleteSelectedLogs(data.logs);
  EXPECT_EQ(caption, QStringLiteral("Quorvane 2007 Ver 2.05 專業版 [ 備份紀錄總計：7 筆 ]"));
  EXPECT_EQ(Names(data.logs),
            (std::vector<QString>{"job0", "job1", "job3", "job4", "job6", "job7", "job8"}));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(LogExists(i), i != 2 && i != 5 && i != 9) << i;
  EXPECT_EQ(IndexText().count(QStringLiteral("\r\n")), 7);
  EXPECT_EQ(data.logs.Selected().size(), 7u);
}

// Clearing goes by the folder, not by the rows: a .txt file that no row names goes too, and so
// does one ending in .TXT. Files of other types and those outside Log stay, and the index remains
// as an empty file.
TEST_F(LogIndexTest, ClearAllRemovesEveryTextFileOfTheLogFolder) {
  FillRowsWithFiles(3);
  WriteFile(QStringLiteral("Log/unreferenced.txt"), "x");
  WriteFile(QStringLiteral("Log/UPPER.TXT"), "x");
  WriteFile(QStringLiteral("Log/keep.dat"), "x");
  WriteFile(QStringLiteral("elsewhere.txt"), "x");

  EXPECT_EQ(ClearAllLogs(data.logs, data.runLog.IsOpen() ? data.runLog.FilePath() : QString()),
            QStringLiteral("Quorvane 2007 Ver 2.05 專業版 [ 備份紀錄總計：0 筆 ]"));
  EXPECT_EQ(data.logs.Count(), 0);
  const QStringList left = QDir(Path(QStringLiteral("Log"))).entryList(QDir::Files);
  // entryList() sorts by name without regard to case by default, so keep.dat comes before
  // RADove.log.
  EXPECT_EQ(left, (QStringList{"keep.dat", "RADove.log"}));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("elsewhere.txt"))));
  EXPECT_TRUE(IndexText().isEmpty());
  EXPECT_TRUE(ClearAllLogs(data.logs, data.runLog.IsOpen() ? data.runLog.FilePath() : QString())
                  .isEmpty());  // an empty list: nothing to do
}

TEST_F(LogIndexTest, ClearAllSparesTheLogOfARunStillUnderWay) {
  FillRowsWithFiles(2);
  data.runLog.Open();
  ASSERT_TRUE(data.runLog.IsOpen());
  data.runLog.Write(QStringLiteral("still running"));
  // The path of the open log is handed over so that this one file is spared; with no run under way
  // the argument is an empty string.
  ClearAllLogs(data.logs, data.runLog.IsOpen() ? data.runLog.FilePath() : QString());
  EXPECT_TRUE(QFile::exists(data.runLog.FilePath()));
  data.runLog.Close();
  QFile log(data.runLog.FilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log is read as UTF-16 from its third byte on. The array returned by readAll() lives until
  // the end of the whole expression, so the pointer into it holds while fromUtf16() copies the
  // text.
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(log.readAll().constData() + 2))
                  .contains(QStringLiteral("still running")));
}

// An index can name any path, so only files directly in Log may be deleted. The rows try a file
// outside, one reached through "..", one in a subfolder, a relative path and the Log folder
// itself. All five rows disappear, while what they name stays.
TEST_F(LogIndexTest, PathsOutsideTheLogFolderAreNeverDeleted) {
  QDir().mkpath(Path(QStringLiteral("Log/sub")));
  const QString targets[] = {
      WriteFile(QStringLiteral("victim.txt"), "keep"),
      WriteFile(QStringLiteral("Log/sub/nested.txt"), "keep"),
      WriteFile(QStringLiteral("Backup.rtm"), "keep"),
  };
  data.logs.Append(MakeRow(QStringLiteral("a"), targets[0]));
  // This text begins with the Log folder but leads out of it, so a check of the unresolved prefix
  // would let victim.txt be deleted.
  data.logs.Append(MakeRow(QStringLiteral("b"), Path(QStringLiteral("Log/../victim.txt"))));
  data.logs.Append(MakeRow(QStringLiteral("c"), targets[1]));
  data.logs.Append(MakeRow(QStringLiteral("d"), QStringLiteral("Backup.rtm")));  // relative
  data.logs.Append(MakeRow(QStringLiteral("e"), Path(QStringLiteral("Log"))));
  for (size_t i = 0; i < 5; ++i) data.logs.Selected()[i] = true;

  DeleteSelectedLogs(data.logs);
  EXPECT_EQ(data.logs.Count(), 0);
  for (const QString& t : targets) EXPECT_TRUE(QFile::exists(t)) << t.toStdString();
  EXPECT_TRUE(QDir(Path(QStringLiteral("Log/sub"))).exists());
}

// The job's numbers become display texts: 1234567 turns into 1,234,567, 13:39:58 into an afternoon
// time of 01:39:58, and the next run keeps its date without the time. Interrupted decides the
// status even though one file failed.
TEST_F(LogIndexTest, RowOfARunAndTheCaption) {
  BackupJob job;
  job.Name = QStringLiteral("每日");
  job.Interrupted = true;
  job.CopiedFiles = 1234567;
  job.ExistingFiles = 3;
  job.FailedFiles = 1;
  job.RunStart = ToDateValue(QDate(2007, 11, 23), QTime(13, 39, 58));
  job.NextRun = ToDateValue(QDate(2007, 11, 24), QTime(0, 0));
  AddLogRow(data.logs, job, data.runLog.FilePath());
  ASSERT_EQ(data.logs.Count(), 1);
  const LogRow& row = data.logs.Rows()[0];
  const QString want[] = {"每日",       "備份中斷",
                          "1,234,567",  "3",
                          "1",          "2007/11/23 下午 01:39:58",
                          "2007/11/24", data.runLog.FilePath()};
  for (int f = 0; f < 8; ++f) EXPECT_EQ(row.fields[f], want[f]) << f;
  EXPECT_EQ(LogCountCaption(data.logs),
            QStringLiteral("Quorvane 2007 Ver 2.05 專業版 [ 備份紀錄總計：1 筆 ]"));
}

}  // namespace
}  // namespace qv
