#include "model/job_settings.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "run/job_table_load.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/locale_text.h"
#include "util/name_codec.h"
#include "util/run_control.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::Return;
using ::testing::StrictMock;

// A DateValue counts days, with the time of day as its fraction: 23 November 2007 at 12:00 is
// 39409.5.
DateValue At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return ToDateValue(QDate(y, mo, d), QTime(h, mi, s));
}

// Fields joined by TABs, each followed by one, and the line end.
QByteArray Line(const QStringList& fields) {
  QString s;
  for (const QString& f : fields) s += f + QLatin1Char('\t');
  return (s + QStringLiteral("\r\n")).toUtf8();
}

// The 24 fields of a plain active daily job named name, due at nextRun.
QStringList Fields(const QString& name, const QString& nextRun, bool active = true) {
  // Tests overwrite entries by position: 0 is Active, 7 the file types, 8 the next run, 9 to 13
  // the counts from minutes to months, 15 the refused days, 16 the last run, 18 RecycleDeleted, 22
  // the password and 23 CreateSourceFolder.
  return {active ? "1" : "0",
          name,
          "1",
          "0",
          "/src/",
          "/dst/",
          "1",
          "*.*",
          nextRun,
          "0",
          "0",
          "1",
          "0",
          "0",
          "0",
          "0",
          "上午 12:00:00",
          "0",
          "0",
          "0",
          "0",
          "0",
          "pw",
          "1"};
}

class JobSettingsTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    // A load compares each next run with this moment, so it must be in place before a test loads
    // anything.
    clock_ = std::make_unique<test::FakeClock>(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
  }
  void TearDown() override {
    clock_.reset();
    DataFolderTest::TearDown();
  }
  std::unique_ptr<test::FakeClock> clock_;
  std::vector<BackupJob> table;
};

// Builds a job whose values depend on n, so that fields swapped in the file, or records mixed up,
// do not compare equal. Calling it again with the same n gives the expected record after a load.
BackupJob FullJob(int n) {
  BackupJob j;
  j.Active = n % 2;
  j.Name = QStringLiteral("備份 %1 ünï").arg(n);
  j.SubFolders = n % 3 == 0;
  j.Compressed = n % 2 == 0;
  j.Source.Path = QStringLiteral("/home/u/來源 %1/").arg(n);
  j.Destination.Path =
      n == 1 ? QStringLiteral("//nas/share/") : QStringLiteral("ftp://h/%1/").arg(n);
  j.ChangedOnly = n % 2 == 1;
  j.FileTypes = QStringLiteral("*.doc;*.x%1").arg(n);
  // Lies years after the fixed clock, so a load does not treat the job as overdue and change the
  // value.
  j.NextRun = At(2030 + n, 1 + n, 2 + n, 13, 14, 15);
  j.EveryMinutes = 10 * n;
  j.EveryHours = -n;
  j.EveryDays = n + 1;
  j.EveryWeeks = n + 2;
  j.EveryMonths = n + 3;
  j.SkipFileTypes = n % 2 == 0;
  j.RefusedDays = 2 << n;
  // Job 1 covers the zero value, which is written as a bare midnight time without a date.
  j.LastRun = n == 1 ? 0.0 : At(2020, 5, 6, 0, 0, n);
  j.Mirror = n % 2 == 1;
  j.RecycleDeleted = n % 2 == 1;
  j.LimitSize = n % 2 == 0;
  j.SizeLimitKB = 2147483647 - n;
  j.Encrypt = n % 2 == 0;
  j.Password = QStringLiteral("p@ss 密碼%1").arg(n);
  j.CreateSourceFolder = n % 2 == 0;
  return j;
}

TEST_F(JobSettingsTest, EverySavedFieldReadsBack) {
  for (int n = 1; n <= 3; ++n) table.push_back(FullJob(n));
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  // Emptied so that the checks below can only see what the load has read.
  table.clear();
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    const BackupJob want = FullJob(n);
    const BackupJob& got = table[n - 1];
    SCOPED_TRACE(n);
    // Neither number is taken from the line: the load gives Index from 0 and ListPosition from 1,
    // in file order.
    EXPECT_EQ(got.Index, n - 1);
    EXPECT_EQ(got.ListPosition, n);
    EXPECT_EQ(got.Active, want.Active);
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.SubFolders, want.SubFolders);
    EXPECT_EQ(got.Compressed, want.Compressed);
    EXPECT_EQ(got.Source.Path, want.Source.Path);
    EXPECT_EQ(got.Source.Kind, kPathLocal);
    EXPECT_EQ(got.Destination.Path, want.Destination.Path);
    EXPECT_EQ(got.Destination.Kind, n == 1 ? kPathNetwork : kPathFtp);
    EXPECT_EQ(got.ChangedOnly, want.ChangedOnly);
    EXPECT_EQ(got.FileTypes, want.FileTypes);
    EXPECT_EQ(got.NextRun, want.NextRun);
    EXPECT_EQ(got.EveryMinutes, want.EveryMinutes);
    EXPECT_EQ(got.EveryHours, want.EveryHours);
    EXPECT_EQ(got.EveryDays, want.EveryDays);
    EXPECT_EQ(got.EveryWeeks, want.EveryWeeks);
    EXPECT_EQ(got.EveryMonths, want.EveryMonths);
    EXPECT_EQ(got.SkipFileTypes, want.SkipFileTypes);
    EXPECT_EQ(got.RefusedDays, want.RefusedDays);
    EXPECT_EQ(got.LastRun, want.LastRun);
    EXPECT_EQ(got.Mirror, want.Mirror);
    EXPECT_EQ(got.RecycleDeleted, want.RecycleDeleted);
    EXPECT_EQ(got.LimitSize, want.LimitSize);
    EXPECT_EQ(got.SizeLimitKB, want.SizeLimitKB);
    EXPECT_EQ(got.Encrypt, want.Encrypt);
    EXPECT_EQ(got.Password, want.Password);
    EXPECT_EQ(got.CreateSourceFolder, want.CreateSourceFolder);
    // Nothing of a run is stored.
    EXPECT_FALSE(got.Deleted || got.Interrupted);
    EXPECT_EQ(got.RunStart, 0);
    EXPECT_EQ(got.CopiedFiles + got.FailedFiles + got.WarningFiles + got.SourceFolders, 0);
    EXPECT_EQ(got.BytesCopied, 0);
    EXPECT_TRUE(got.Source.RunPath.isEmpty() && got.Destination.RunPath.isEmpty());
  }
}

// The closing save of a program that ran jobs writes the table only when the last save did not
// write it as it is: a run saves it at its end already.
TEST_F(JobSettingsTest, ASaveOfTheTableAsLastWrittenWritesNothing) {
  const auto inode = [] {
    struct stat st {};
    return ::stat(JobSettingsPath().toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
  };
  JobFile file;
  table = {FullJob(1), FullJob(2)};
  ASSERT_TRUE(SaveJobSettingsIfChanged(table, file));  // nothing written yet: written now
  const auto first = inode();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(SaveJobSettingsIfChanged(table, file));
  EXPECT_EQ(inode(), first);
  table[1].LastRun = At(2024, 3, 9, 9, 30, 0);
  ASSERT_TRUE(SaveJobSettingsIfChanged(table, file));
  const auto second = inode();
  EXPECT_NE(second, first);
  // A load that moved jobs on and could not save is saved even when the text is the same.
  file.unsavedMoves = true;
  ASSERT_TRUE(SaveJobSettingsIfChanged(table, file));
  EXPECT_NE(inode(), second);
  EXPECT_FALSE(file.unsavedMoves);
}

TEST_F(JobSettingsTest, PathsKeepTheirBytesThroughTheTable) {
  // A folder named in Big5 on another system: its bytes are no valid UTF-8.
  const QByteArray source("/mnt/old/\xb3\xc6\xa5\xf7/");
  const QByteArray destination("/d/caf\xe9/");
  BackupJob j = FullJob(1);
  // The name codec has to carry bytes that are not valid UTF-8 through a QString and back,
  // otherwise the saved path would name another folder.
  j.Source.Path = NameFromBytes(source);
  j.Destination.Path = NameFromBytes(destination);
  table.push_back(j);
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  const QByteArray file = ReadFile(QStringLiteral("Backup.rtm"));
  // The raw bytes stand between the TABs, with no replacement characters in their place.
  EXPECT_TRUE(file.contains("\t" + source + "\t" + destination + "\t"));
  table.clear();
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(NameToBytes(table[0].Source.Path), source);
  EXPECT_EQ(NameToBytes(table[0].Destination.Path), destination);
  // Saved again unchanged, the file keeps the same bytes.
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), file);
}

TEST_F(JobSettingsTest, WrittenLineLayout) {
  BackupJob j = FullJob(1);
  j.Name = QStringLiteral("  a \"b\"  ");
  j.Source.Path = QStringLiteral(" /s/ ");
  j.Destination.Path = QStringLiteral("/d/  ");
  j.NextRun = At(2007, 11, 23, 13, 39, 58);
  j.LastRun = 0;
  table.push_back(j);
  BackupJob gone = FullJob(2);
  gone.Deleted = true;
  table.push_back(gone);
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  const QByteArray expected = Line({"1",
                                    "a \"b\"",
                                    "0",
                                    "0",
                                    "/s/",
                                    "/d/",
                                    "1",
                                    "*.doc;*.x1",
                                    "2007/11/23 下午 01:39:58",
                                    "10",
                                    "-1",
                                    "2",
                                    "3",
                                    "4",
                                    "0",
                                    "4",
                                    "上午 12:00:00",
                                    "1",
                                    "1",
                                    "0",
                                    "2147483646",
                                    "0",
                                    "p@ss 密碼1",
                                    "0"});
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), expected);
  // The record holds what was written.
  EXPECT_EQ(table[0].Name, QStringLiteral("a \"b\""));
  EXPECT_EQ(table[0].Source.Path, QStringLiteral("/s/"));
  EXPECT_EQ(table[0].Destination.Path, QStringLiteral("/d/"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path("Backup.rtm")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The deleted record is gone and a double quote comes back as an apostrophe.
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Name, QStringLiteral("a 'b'"));
}

TEST_F(JobSettingsTest, DeletedJobsVanishAndIndicesCloseTheGap) {
  for (int n = 1; n <= 3; ++n) table.push_back(FullJob(n));
  // The cleared job stays in the table until the save leaves it out; jobs 2 and 3 then come back
  // with Index 0 and 1.
  ClearDeletedJob(table[0]);
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(table[i].Name, FullJob(i + 2).Name);
    EXPECT_EQ(table[i].Index, i);
    EXPECT_EQ(table[i].ListPosition, i + 1);
    EXPECT_FALSE(table[i].Deleted);
  }
}

// Names and paths keep every character through a save: only the blanks before and after
// them go. A LF reads back inside its field; a TAB or a CR would split the record, so a
// table holding one is not written at all (the file keeps the jobs as they were) instead of
// pointing the job at another folder.
TEST_F(JobSettingsTest, NamesAndPathsKeepTheirCharacters) {
  BackupJob j = FullJob(2);
  j.Name = QStringLiteral(" \u3000全形\u3000 ");
  j.Source.Path = QStringLiteral("/home/u/s\nrc/");
  j.Destination.Path = QStringLiteral(" /d/nbsp\u00a0/\u00a0");
  table.push_back(j);
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  EXPECT_EQ(table[0].Name, QStringLiteral("\u3000全形\u3000"));
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Name, QStringLiteral("\u3000全形\u3000"));
  EXPECT_EQ(table[0].Source.Path, QStringLiteral("/home/u/s\nrc/"));
  EXPECT_EQ(table[0].Destination.Path, QStringLiteral("/d/nbsp\u00a0/\u00a0"));
  EXPECT_EQ(table[0].CreateSourceFolder, FullJob(2).CreateSourceFolder);

  const QByteArray before = ReadFile(QStringLiteral("Backup.rtm"));
  for (const QString& bad :
       {QStringLiteral("/s\trc/"), QStringLiteral("/s\rrc/"), QStringLiteral("/s\r\nrc/")}) {
    for (int field = 0; field < 3; ++field) {
      std::vector<BackupJob> changed = table;
      changed.push_back(FullJob(3));
      BackupJob& k = changed.back();
      (field == 0 ? k.Name : field == 1 ? k.Source.Path : k.Destination.Path) = bad;
      EXPECT_FALSE(JobFitsTheFile(k));
      EXPECT_FALSE(SaveJobSettings(changed, data.jobFile)) << field;
      EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), before) << field;
      EXPECT_EQ(changed.back().Source.Path, field == 1 ? bad : FullJob(3).Source.Path);
    }
  }
  // The pattern list and the password cannot split the record either.
  j.Password = QStringLiteral("x\r\n1\tinjected");
  table = {j};
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Password, QStringLiteral("x  1 injected"));
  EXPECT_EQ(table[0].CreateSourceFolder, FullJob(2).CreateSourceFolder);
}

// A byte-order mark an editor put before the first line is not part of its first field.
TEST_F(JobSettingsTest, AByteOrderMarkIsSkipped) {
  const QByteArray lines = Line(Fields(QStringLiteral("a"), QStringLiteral("2030/1/1"))) +
                           Line(Fields(QStringLiteral("b"), QStringLiteral("2030/1/1")));
  WriteFile(QStringLiteral("Backup.rtm"), "\xef\xbb\xbf" + lines);
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_TRUE(table[0].Active);
  EXPECT_TRUE(table[1].Active);
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")).left(2), QByteArray("1\t"));
}

TEST_F(JobSettingsTest, ShortAndEmptyFieldsTakeTheirDefaults) {
  QStringList full = Fields(QStringLiteral("full"), QStringLiteral("2030/1/1"));
  // Emptied, not removed: the line keeps its 24 fields, and each of these three takes its default
  // on loading.
  full[7] = full[22] = full[23] = QString();
  // Fields 0 to 13, the fewest that still make a job line.
  QStringList fourteen = full.mid(0, 14);
  fourteen[0] = QStringLiteral("1");
  // 13 parts: not a job line.
  const QByteArray thirteen = full.mid(0, 13).join(QLatin1Char('\t')).toUtf8() + "\r\n";
  // 14 parts without a trailing TAB is still a job line: fields 0 to 13.
  const QByteArray bare = fourteen.join(QLatin1Char('\t')).toUtf8() + "\r\n";
  // The second line is too short and is dropped, so the three accepted ones get Index 0, 1 and 2.
  WriteFile(QStringLiteral("Backup.rtm"), Line(full) + thirteen + Line(fourteen) + bare);
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 3u);
  const BackupJob& f = table[0];
  EXPECT_EQ(f.FileTypes, QStringLiteral("*.*"));
  EXPECT_EQ(f.Password, QStringLiteral("80962"));
  EXPECT_TRUE(f.CreateSourceFolder);
  for (size_t i = 1; i < 3; ++i) {
    const BackupJob& s = table[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Index, static_cast<int>(i));  // the 13-field line does not count
    // These fields lie beyond the fourteenth and are absent, so they take the values of a blank
    // record.
    EXPECT_FALSE(s.SkipFileTypes || s.Mirror || s.RecycleDeleted || s.LimitSize || s.Encrypt);
    EXPECT_EQ(s.RefusedDays, 0);
    EXPECT_EQ(s.LastRun, 0);
    EXPECT_EQ(s.SizeLimitKB, 0);
    EXPECT_EQ(s.Password, QStringLiteral("80962"));
    EXPECT_TRUE(s.CreateSourceFolder);
    EXPECT_EQ(s.EveryDays, 1);
    EXPECT_EQ(s.NextRun, At(2030, 1, 1));
  }
}

TEST_F(JobSettingsTest, UnconvertibleFieldsKeepBlankDefaults) {
  // A bad field costs only itself, never the record. Whole numbers may have blanks or a plus sign
  // around them, but one outside 32 bits gives 0 and is not clamped. RecycleDeleted accepts "True"
  // or a nonzero number, whereas Active needs exactly "1". Dates that are not finite or far out of
  // range give 0. A time alone is a fraction of a day, so six in the morning is 0.25.
  const struct {
    int field;
    const char* text;
    const char* what;  // what the loaded record shows, as text
  } cases[] = {
      {9, "abc", "min=0"},
      {9, " 42 ", "min=42"},
      {9, "+7", "min=7"},
      {9, "-2147483648", "min=-2147483648"},
      {9, "2147483648", "min=0"},
      {9, "99999999999999999999", "min=0"},
      {9, "1.5", "min=0"},
      {9, "", "min=0"},
      {15, "x", "refused=0"},
      {15, "130", "refused=130"},
      {18, "True", "recycle=1"},
      {18, "2", "recycle=1"},
      {18, "-1", "recycle=1"},
      {18, "false", "recycle=0"},
      {18, "yes", "recycle=0"},
      {18, "0", "recycle=0"},
      {0, "True", "active=0"},
      {0, " 1", "active=0"},
      {8, "garbage", "next=0"},
      {8, "nan", "next=0"},
      {8, "inf", "next=0"},
      {8, "1e308", "next=0"},
      {8, "-1e7", "next=0"},
      {8, "39409.5", "next=39409.5"},
      {8, "2007/11/23 下午 01:39:58", "next=39409.5694"},
      {8, "2007/11/23", "next=39409"},
      {16, "上午 06:00:00", "last=0.25"},
      {16, "#", "last=0"},
  };
  data.jobFile.StartedFromCommandLine = true;  // no overdue handling: the values stay as read
  for (const auto& c : cases) {
    QStringList f = Fields(QStringLiteral("j"), QStringLiteral("2030/1/1"), false);
    f[c.field] = QString::fromUtf8(c.text);
    WriteFile(QStringLiteral("Backup.rtm"), Line(f));
    ASSERT_TRUE(LoadJobSettings(table, data.jobFile)) << c.text;
    const BackupJob& j = table.at(0);
    const QString what = QString::fromUtf8(c.what);
    const QString key = what.section(QLatin1Char('='), 0, 0);
    const QString value = what.section(QLatin1Char('='), 1);
    QString got;
    if (key == "min") got = QString::number(j.EveryMinutes);
    if (key == "refused") got = QString::number(j.RefusedDays);
    if (key == "recycle") got = QString::number(j.RecycleDeleted);
    if (key == "active") got = QString::number(j.Active);
    if (key == "next") got = QString::number(j.NextRun, 'f', 4);
    if (key == "last") got = QString::number(j.LastRun, 'f', 4);
    // The dates were turned into text with four decimals, so they can only be compared to about
    // 1e-4 of a day, some nine seconds.
    if (key == "next" || key == "last")
      EXPECT_NEAR(got.toDouble(), value.toDouble(), 1e-4) << c.text;
    else
      EXPECT_EQ(got, value) << c.field << " " << c.text;
  }
}

// A next run that falls into the hour a spring-forward day skips is a wall-clock time like
// any other: it loads as written instead of as no date at all.
TEST_F(JobSettingsTest, ATimeInADaylightSavingGapLoadsAsWritten) {
  const QByteArray oldTz = qgetenv("TZ");
  // In this rule summer time begins on the last Sunday of March at 02:00, when the clock jumps to
  // 03:00. 28 March 2021 is that Sunday, so 02:30 does not exist there, and 02:00 is the first
  // time skipped.
  qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ::tzset();
  BackupJob job;
  job.Name = QStringLiteral("gap");
  job.EveryDays = 1;
  job.NextRun = At(2021, 3, 28, 2, 30, 0);
  job.LastRun = At(2021, 3, 28, 2, 0, 0);
  // Done before the zone is put back, and checked only afterwards, so a failed assertion cannot
  // leave the changed zone to other tests.
  const std::optional<BackupJob> back = ParseJobLine(JobLineText(job));
  if (oldTz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  ::tzset();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->NextRun, job.NextRun);
  EXPECT_EQ(back->LastRun, job.LastRun);
}

// A daily 13:00 job saved and loaded under every locale Qt knows keeps its times, and a
// file written under another locale, in the fixed form or as day numbers loads the same.
TEST_F(JobSettingsTest, DatesReadBackUnderEveryLocale) {
  BackupJob daily;
  daily.Name = QStringLiteral("daily");
  daily.EveryDays = 1;
  // An afternoon hour, so a locale that loses the difference between 01:00 and 13:00 is noticed.
  daily.NextRun = At(2024, 3, 10, 13, 0, 0);
  // No run yet, a time with seconds, midnight and noon, the last on a leap day. Midnight and noon
  // are the hours a 12-hour clock most easily confuses.
  const DateValue lastRuns[] = {0.0, At(2024, 3, 9, 13, 0, 7), At(1999, 12, 31, 0, 0, 0),
                                At(2040, 2, 29, 12, 0, 0)};
  const struct {
    const char* next;
    DateValue value;
  } stored[] = {
      {"2024/3/10 下午 01:00:00", At(2024, 3, 10, 13, 0, 0)},
      {"2024-03-10 13:00:00", At(2024, 3, 10, 13, 0, 0)},
      {"45361.541666666664", At(2024, 3, 10, 13, 0, 0)},
      {"39409.5", At(2007, 11, 23, 12, 0, 0)},
      {"0", 0.0},
  };
  const QList<QLocale> all =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  for (const QLocale& l : all) {
    // Set for the whole process, so both writing and parsing in this round happen under the same
    // locale.
    SetUserLocale(l);
    const std::string name = l.bcp47Name().toStdString();
    for (DateValue last : lastRuns) {
      daily.LastRun = last;
      const QString line = JobLineText(daily);
      const std::optional<BackupJob> back = ParseJobLine(line);
      ASSERT_TRUE(back) << name;
      // 1e-9 of a day is about a tenth of a millisecond, enough for rounding but far less than one
      // second.
      EXPECT_NEAR(back->NextRun, daily.NextRun, 1e-9) << name << " " << line.toStdString();
      EXPECT_NEAR(back->LastRun, last, 1e-9) << name << " " << line.toStdString();
    }
    for (const auto& s : stored) {
      QStringList f = Fields(QStringLiteral("j"), QString::fromUtf8(s.next));
      // ParseJobLine takes a line without its end, so the CR and LF that Line adds are cut off.
      const std::optional<BackupJob> back = ParseJobLine(QString::fromUtf8(Line(f)).chopped(2));
      ASSERT_TRUE(back) << name;
      EXPECT_NEAR(back->NextRun, s.value, 1e-9) << name << " " << s.next;
      EXPECT_EQ(back->LastRun, 0.0) << name;
    }
  }
  // The setting outlives this test, so Taiwan Chinese is put back for those that follow.
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// Writer and reader locales of a table: the window, the service, cron and terminals each
// have their own LANG; a run without one uses the Taiwan forms (the C locale itself is here
// too).
QList<QLocale> TableLocales() {
  return {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
          QLocale::c(),
          QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::English, QLocale::Australia),
          QLocale(QLocale::Spanish, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::Dutch, QLocale::Netherlands),
          QLocale(QLocale::Russian, QLocale::Russia),
          QLocale(QLocale::Portuguese, QLocale::Brazil),
          QLocale(QLocale::Japanese, QLocale::Japan),
          QLocale(QLocale::Korean, QLocale::SouthKorea),
          QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
          QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::Persian, QLocale::Iran)};
}

// Every date a table holds reads back exactly under every other locale: none is lost, none
// moves to another day.
TEST_F(JobSettingsTest, DatesSurviveAChangeOfLocaleBetweenRuns) {
  const DateValue values[][2] = {
      {At(2024, 3, 10, 13, 0, 0), At(2024, 3, 9, 13, 0, 7)},  // day and month both below 13
      {At(2026, 12, 5), 0.0},                                 // midnight: date alone; never run
      {At(2024, 2, 25, 0, 30, 1), At(1999, 12, 31, 23, 59, 59)},
      {At(2045, 7, 4, 12, 0, 0), At(1899, 12, 30, 13, 0, 0)},  // noon; day 0: time alone
  };
  std::vector<BackupJob> jobs;
  for (const auto& v : values) {
    BackupJob j = FullJob(static_cast<int>(jobs.size()) + 1);
    j.NextRun = v[0];
    j.LastRun = v[1];
    jobs.push_back(j);
  }
  QStringList lost;
  for (const QLocale& writer : TableLocales()) {
    SetUserLocale(writer);
    const QByteArray bytes = WriteJobTable(jobs);
    for (const QLocale& reader : TableLocales()) {
      SetUserLocale(reader);
      const JobTableReadResult r = ReadJobTable(bytes, table, true);
      ASSERT_EQ(table.size(), jobs.size());
      EXPECT_TRUE(r.uncertainDates.empty());
      for (size_t i = 0; i < jobs.size(); ++i)
        if (table[i].NextRun != jobs[i].NextRun || table[i].LastRun != jobs[i].LastRun)
          lost << writer.bcp47Name() + QStringLiteral("→") + reader.bcp47Name();
    }
  }
  lost.removeDuplicates();
  EXPECT_TRUE(lost.isEmpty()) << lost.size() << " pairs: " << lost.join(' ').toStdString();
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// Tables of earlier versions hold their locale's own general form. Read under another locale,
// a date comes back exactly when the file shows how its locale orders day and month (a day
// above 12 in another date, or a last run that only one order puts in the past); otherwise
// it is never taken the wrong way silently: either it reads exactly or it is told as
// uncertain, with its true reading among those offered, and under the locale that wrote it,
// it reads exactly.
TEST_F(JobSettingsTest, TablesOfEarlierVersionsReadUnderAnotherLocale) {
  const DateValue tellingFiles[2][2][2] = {
      {{At(2024, 3, 10, 13, 0, 0), At(2024, 2, 25, 13, 0, 7)}, {At(2024, 4, 5), 0.0}},
      {{At(2024, 3, 10, 13, 0, 0), At(2024, 3, 9, 1, 0, 7)}, {At(2024, 4, 5), 0.0}}};
  const DateValue alone[][2] = {{At(2024, 3, 10, 13, 0, 0), 0.0}, {At(2024, 4, 5), 0.0}};
  auto fileOf = [](const DateValue(&dates)[2][2]) {
    QByteArray bytes;
    for (const auto& d : dates) {
      QStringList f = Fields(QStringLiteral("j"), GeneralDateText(d[0]));
      f[16] = GeneralDateText(d[1]);
      bytes += Line(f);
    }
    return bytes;
  };
  int uncertain = 0;
  for (const QLocale& writer : TableLocales()) {
    SetUserLocale(writer);
    const QByteArray tellingFile[] = {fileOf(tellingFiles[0]), fileOf(tellingFiles[1])};
    const QByteArray aloneFile = fileOf(alone);
    for (const QLocale& reader : TableLocales()) {
      SetUserLocale(reader);
      const std::string pair = (writer.bcp47Name() + " → " + reader.bcp47Name()).toStdString();
      JobTableReadResult r;
      for (int file = 0; file < 2; ++file) {
        r = ReadJobTable(tellingFile[file], table, true);
        ASSERT_EQ(table.size(), 2u);
        EXPECT_TRUE(r.uncertainDates.empty()) << pair << " " << file;
        for (size_t i = 0; i < 2; ++i) {
          EXPECT_EQ(table[i].NextRun, tellingFiles[file][i][0]) << pair << " " << file;
          EXPECT_EQ(table[i].LastRun, tellingFiles[file][i][1]) << pair << " " << file;
        }
      }

      r = ReadJobTable(aloneFile, table, true);
      ASSERT_EQ(table.size(), 2u);
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(table[i].LastRun, 0.0) << pair;
        if (table[i].NextRun == alone[i][0]) continue;
        const auto told = std::find_if(r.uncertainDates.begin(), r.uncertainDates.end(),
                                       [&](const UncertainDate& d) { return d.job == int(i); });
        ASSERT_NE(told, r.uncertainDates.end()) << pair << " read silently wrong";
        EXPECT_TRUE(told->nextRun);
        EXPECT_EQ(told->taken, table[i].NextRun);
        EXPECT_NE(std::find(told->readings.begin(), told->readings.end(), alone[i][0]),
                  told->readings.end())
            << pair;
        EXPECT_NE(writer, reader) << pair;
      }
      uncertain += static_cast<int>(r.uncertainDates.size());
    }
  }
  EXPECT_GT(uncertain, 0);  // d/M and M/d locales meet in the list
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// Date fields of every kind read alike under every locale: numbers are the value itself;
// numbers as a locale writes them, near misses and junk are no date; the general forms of
// locales whose separators are quoted words, ideographs or direction marks read exactly.
TEST_F(JobSettingsTest, NumbersAndTextsThatAreNoDate) {
  const DateValue written = At(2007, 11, 23, 13, 39, 58);
  auto generalForm = [&](const QLocale& l) {
    return l.toString(DatePart(written), ShortDateFormatOf(l)) + QLatin1Char(' ') +
           l.toString(TimePart(written), LongTimeFormatOf(l));
  };
  const struct {
    QString text;
    DateValue value;
  } cases[] = {
      {QStringLiteral("46418.141932870368"), 46418.141932870368},
      {QStringLiteral("46418"), 46418.0},
      {QStringLiteral(" 4.6418E+04 "), 46418.0},
      {QStringLiteral("-1.25"), -1.25},
      {QStringLiteral("46418,141932870368"), 0.0},
      {QStringLiteral("46,418.141933"), 0.0},
      {QStringLiteral("46.418,141933"), 0.0},
      {QStringLiteral("1e9999"), 0.0},
      {QStringLiteral("12/5"), 0.0},
      {QStringLiteral("0/0"), 0.0},
      {QStringLiteral("5:"), 0.0},
      {QStringLiteral("下午 12"), 0.0},
      {QStringLiteral("2007/13/45 上午 99:99:99"), 0.0},
      {QStringLiteral("31/31/2031 25:00:00"), 0.0},
      {QStringLiteral("上午 06:00:00"), 0.25},
      {QStringLiteral("2007/11/23 下午 01:39:58"), written},
      {QStringLiteral("2007-11-23T13:39:58"), written},
      {QStringLiteral("23.11.2007 13:39:58"), written},
      {QStringLiteral("11/23/2007 1:39:58 PM"), written},
      {generalForm(QLocale(QLocale::Japanese, QLocale::Japan)), written},
      {generalForm(QLocale(QLocale::French, QLocale::Belgium)), written},
      {generalForm(QLocale(QLocale::Arabic, QLocale::Egypt)), written},
  };
  for (const QLocale& reader : TableLocales()) {
    SetUserLocale(reader);
    for (const auto& c : cases) {
      const std::string what = (reader.bcp47Name() + QStringLiteral(": ") + c.text).toStdString();
      QStringList f = Fields(QStringLiteral("j"), c.text, false);
      f[16] = c.text;
      const JobTableReadResult r = ReadJobTable(Line(f), table, true);
      ASSERT_EQ(table.size(), 1u) << what;
      EXPECT_EQ(table[0].NextRun, c.value) << what;
      EXPECT_EQ(table[0].LastRun, c.value) << what;
      EXPECT_TRUE(r.uncertainDates.empty()) << what;
    }
  }
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// A date that the locales which may have written it read as different days is told once,
// with every reading and the one taken; the next save writes it in the form every locale
// reads back.
TEST_F(JobSettingsTest, AnUncertainDateIsToldOnceAndSavedForGood) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  SetUserLocale(us);
  QStringList f = Fields(QStringLiteral("j"), GeneralDateText(At(2024, 3, 10, 13, 0, 0)));
  f[16] = GeneralDateText(0.0);
  ASSERT_EQ(f[8], QStringLiteral("3/10/2024 1:00:00 PM"));
  WriteFile(QStringLiteral("Backup.rtm"), Line(f));
  {
    StrictMock<test::MockPrompter> prompter;
    EXPECT_CALL(prompter,
                ShowMessage(QStringLiteral("備份設定檔中有以其他地區設定寫下的日期，無法確定月與日"
                                           "的順序：\r\n\r\n【j】的下次執行時間「3/10/2024 1:00:00 "
                                           "PM」可讀作 2024/3/10 下午 01:00:00 或 2024/10/3 下午 "
                                           "01:00:00，已依目前的地區設定讀作 2024/3/10 下午 "
                                           "01:00:00。\r\n\r\n請在編輯備份排程中確認這些備份排程"
                                           "的時間。"),
                            MsgIcon::Information));
    ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
    EXPECT_EQ(table[0].NextRun, At(2024, 3, 10, 13, 0, 0));
    ASSERT_TRUE(LoadJobSettings(table, data.jobFile));  // told already
  }
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
  // Another locale and no prompter: the earlier reading, told on the standard error stream.
  JobFile other;
  ASSERT_TRUE(LoadJobSettings(table, other));
  EXPECT_EQ(table[0].NextRun, At(2024, 3, 10, 13, 0, 0));
  SetUserLocale(us);
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  EXPECT_TRUE(ReadFile(QStringLiteral("Backup.rtm")).contains("\t2024/3/10 下午 01:00:00\t"));
  for (const QLocale& reader : TableLocales()) {
    SetUserLocale(reader);
    ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
    EXPECT_EQ(table[0].NextRun, At(2024, 3, 10, 13, 0, 0)) << reader.bcp47Name().toStdString();
  }
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

TEST_F(JobSettingsTest, LineEnds) {
  // CR alone ends a line; a LF alone stays in the field; the last line may lack its end.
  const QByteArray a = Line(Fields(QStringLiteral("a"), QStringLiteral("2030/1/1")));
  const QByteArray b = Line(Fields(QStringLiteral("b\nc"), QStringLiteral("2030/1/1")));
  const QByteArray c = Line(Fields(QStringLiteral("d"), QStringLiteral("2030/1/1")));
  QByteArray crOnly = a;
  // Drops only the LF, which leaves a lone CR between the first two jobs.
  crOnly.chop(1);
  QByteArray noEnd = c;
  noEnd.chop(2);
  WriteFile(QStringLiteral("Backup.rtm"), crOnly + b + "\r\n\n" + noEnd);
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].Name, QStringLiteral("a"));
  EXPECT_EQ(table[1].Name, QStringLiteral("b\nc"));
  EXPECT_EQ(table[2].Name, QStringLiteral("d"));
  // The blank line between the last two jobs neither makes a record nor uses up an index.
  EXPECT_EQ(table[2].Index, 2);
}

TEST_F(JobSettingsTest, MissingEmptyAndUnreadableFiles) {
  StrictMock<test::MockPrompter> prompter;
  // A leftover from before the load: even a load that fails must empty the table.
  table.push_back(FullJob(1));
  EXPECT_FALSE(LoadJobSettings(table, data.jobFile));  // missing: silent
  EXPECT_TRUE(table.empty());

  WriteFile(QStringLiteral("Backup.rtm"), {});
  EXPECT_FALSE(LoadJobSettings(table, data.jobFile));  // empty

  // Three fields are too few for a job line, so the file counts as having no jobs, without a
  // message.
  WriteFile(QStringLiteral("Backup.rtm"), "not\ta\tjob\r\n");
  EXPECT_FALSE(LoadJobSettings(table, data.jobFile));  // no job line

  QFile::remove(Path("Backup.rtm"));
  // A directory under the file's name is there but cannot be read as a file. Unlike the cases
  // before, this one is reported, with the error number and its text.
  ASSERT_TRUE(QDir().mkpath(Path("Backup.rtm")));
  EXPECT_CALL(prompter,
              ShowMessage(QStringLiteral("無法載入設定，錯誤的原因如下：\r\n\r\n%1 ( %2 )")
                              .arg(EISDIR)
                              .arg(QString::fromLocal8Bit(strerror(EISDIR))),
                          MsgIcon::Critical));
  EXPECT_FALSE(LoadJobSettings(table, data.jobFile));
  EXPECT_TRUE(table.empty());
}

TEST_F(JobSettingsTest, AFailedSaveLeavesTheOldFile) {
  table.push_back(FullJob(1));
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  const QByteArray before = ReadFile(QStringLiteral("Backup.rtm"));
  // Makes the new contents much longer than the old, so the size limit below is certain to be hit.
  for (int i = 0; i < 50; ++i) table.push_back(FullJob(2));
  table[0].Name = QStringLiteral("  changed  ");
  // A file size limit makes the write fail part-way, even for root.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process. Ignored, it lets the write return an error that the
  // save can handle.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Ten bytes above the old size: the write gets going and then fails part-way.
  small.rlim_cur = static_cast<rlim_t>(before.size() + 10);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = SaveJobSettings(table, data.jobFile);
  // Lifted before the checks, because the limit holds for every file this process writes.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), before);
  // The outer blanks are still there, so names are trimmed in the table only once the file is
  // safely replaced.
  EXPECT_EQ(table[0].Name, QStringLiteral("  changed  "));  // the table is untouched
  // Hidden files are counted too, as a temporary file may begin with a dot.
  EXPECT_EQ(QDir(Home()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST_F(JobSettingsTest, ATableThatCouldNotBeReadIsNeverWrittenOver) {
  ::testing::NiceMock<test::MockPrompter> prompter;
  const QByteArray name = QFile::encodeName(Path("Backup.rtm"));
  // Looks at the name itself without following links, to prove that the save put no ordinary file
  // in its place.
  auto isFifo = [&] {
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
  };
  // A pipe exists under the name but is no readable table, and the load must report that instead
  // of waiting for a writer.
  ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
  EXPECT_CALL(prompter, ShowMessage(::testing::Truly([](const QString& text) {
                                      return text.startsWith(QStringLiteral("無法載入設定"));
                                    }),
                                    MsgIcon::Critical));
  EXPECT_FALSE(LoadJobSettings(table, data.jobFile));
  table.push_back(FullJob(1));  // e.g. a job made in the editor afterwards
  // The table holds only the new job here. Saving it would replace jobs that were never loaded, so
  // the save is refused.
  EXPECT_FALSE(SaveJobSettings(table, data.jobFile));
  EXPECT_TRUE(isFifo());

  // Once the file is gone (or readable again), saving works again.
  ASSERT_EQ(::unlink(name.constData()), 0);
  // False again, but because the file is missing, and a missing file does not block the next save.
  EXPECT_FALSE(LoadJobSettings(table, data.jobFile));
  // Added anew, since the load has just emptied the table.
  table.push_back(FullJob(1));
  EXPECT_TRUE(SaveJobSettings(table, data.jobFile));
  EXPECT_TRUE(LoadJobSettings(table, data.jobFile));

  if (::geteuid() != 0) {  // permissions refuse nothing to root
    const QByteArray before = ReadFile(QStringLiteral("Backup.rtm"));
    ASSERT_EQ(::chmod(name.constData(), 0), 0);
    EXPECT_FALSE(LoadJobSettings(table, data.jobFile));
    table.push_back(FullJob(2));
    // Replacing a file needs rights on its folder, not on the file, so the system alone would not
    // stop this save.
    EXPECT_FALSE(SaveJobSettings(table, data.jobFile));
    ::chmod(name.constData(), 0600);
    EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), before);
  }
}

// Overdue jobs found by a load.
class OverdueTest : public JobSettingsTest {
 protected:
  // The question names the job and its missed time in the form the file uses.
  QString Message(const QString& name, const QString& when) {
    return QStringLiteral("Quorvane發現到【%1】在【%2】時間內並未做備份，您要：").arg(name, when);
  }
};

TEST_F(OverdueTest, ExactlyNowIsNotOverdueOneSecondEarlierIs) {
  StrictMock<test::MockPrompter> prompter;
  WriteFile(QStringLiteral("Backup.rtm"),
            Line(Fields(QStringLiteral("now"), QStringLiteral("2024/3/9 上午 09:00:00"))) +
                Line(Fields(QStringLiteral("before"), QStringLiteral("2024/3/9 上午 08:59:59"))));
  // The first flag of the answer means "later" and moves the job on; the second tells that the
  // prompt timed out. The strict mock also proves that the job due exactly now is not asked about.
  EXPECT_CALL(prompter, AskOverdue(Message(QStringLiteral("before"),
                                           QStringLiteral("2024/3/9 上午 08:59:59")),
                                   QStringLiteral("立刻備份")))
      .WillOnce(Return(OverdueAnswer{true, false}));
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  EXPECT_EQ(table[0].NextRun, At(2024, 3, 9, 9));
  EXPECT_EQ(table[1].NextRun, At(2024, 3, 10, 8, 59, 59));  // later: the next daily slot
  // The move was saved.
  EXPECT_TRUE(ReadFile(QStringLiteral("Backup.rtm")).contains("2024/3/10 上午 08:59:59"));
}

TEST_F(OverdueTest, ATimedOutPromptAnswersForTheRest) {
  StrictMock<test::MockPrompter> prompter;
  const QByteArray file =
      Line(Fields(QStringLiteral("one"), QStringLiteral("2024/3/8 上午 01:00:00"))) +
      Line(Fields(QStringLiteral("two"), QStringLiteral("2024/3/8 上午 02:00:00")));
  WriteFile(QStringLiteral("Backup.rtm"), file);
  // Expected once: the time-out with "now" as its answer also settles job two, so a second
  // question would fail the test.
  EXPECT_CALL(
      prompter,
      AskOverdue(Message(QStringLiteral("one"), QStringLiteral("2024/3/8 上午 01:00:00")), _))
      .WillOnce(Return(OverdueAnswer{false, true}));
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  // Both stay due, so the first tick runs them; nothing was moved, nothing rewritten.
  EXPECT_EQ(table[0].NextRun, At(2024, 3, 8, 1));
  EXPECT_EQ(table[1].NextRun, At(2024, 3, 8, 2));
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), file);
}

TEST_F(OverdueTest, EachPromptAnswersForItsJobUntilOneTimesOut) {
  StrictMock<test::MockPrompter> prompter;
  WriteFile(QStringLiteral("Backup.rtm"),
            Line(Fields(QStringLiteral("one"), QStringLiteral("2024/3/8 上午 01:00:00"))) +
                Line(Fields(QStringLiteral("two"), QStringLiteral("2024/3/8 上午 02:00:00"))) +
                Line(Fields(QStringLiteral("three"), QStringLiteral("2024/3/8 上午 03:00:00"))) +
                Line(Fields(QStringLiteral("four"), QStringLiteral("2024/3/8 上午 04:00:00"))));
  {
    ::testing::InSequence order;
    EXPECT_CALL(
        prompter,
        AskOverdue(Message(QStringLiteral("one"), QStringLiteral("2024/3/8 上午 01:00:00")), _))
        .WillOnce(Return(OverdueAnswer{true, false}));
    EXPECT_CALL(
        prompter,
        AskOverdue(Message(QStringLiteral("two"), QStringLiteral("2024/3/8 上午 02:00:00")), _))
        .WillOnce(Return(OverdueAnswer{false, false}));
    // Timed out with "later" pressed by the program: later holds for job four, unasked.
    EXPECT_CALL(
        prompter,
        AskOverdue(Message(QStringLiteral("three"), QStringLiteral("2024/3/8 上午 03:00:00")), _))
        .WillOnce(Return(OverdueAnswer{true, true}));
  }
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  // Daily steps from 8 March 01:00 pass over the 9th, since 01:00 that day lies before 09:00, and
  // stop at the 10th.
  EXPECT_EQ(table[0].NextRun, At(2024, 3, 10, 1));
  // Answered "now", so the past time stays and the job remains due.
  EXPECT_EQ(table[1].NextRun, At(2024, 3, 8, 2));
  EXPECT_EQ(table[2].NextRun, At(2024, 3, 10, 3));
  EXPECT_EQ(table[3].NextRun, At(2024, 3, 10, 4));
}

TEST_F(OverdueTest, InactiveJobsMoveSilentlyAndTheFileIsRewritten) {
  StrictMock<test::MockPrompter> prompter;
  QStringList f = Fields(QStringLiteral("idle"), QStringLiteral("2024/3/2 上午 07:00:00"), false);
  // Turns off the daily interval, so that the 30 minutes set next are the only one.
  f[11] = QStringLiteral("0");
  f[9] = QStringLiteral("30");      // every 30 minutes
  f[15] = QString::number(1 << 7);  // Saturday refused: inactive jobs ignore it here
  WriteFile(QStringLiteral("Backup.rtm"), Line(f));
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  // From 2 March 07:00 it takes 340 half-hour steps to reach 9 March 09:00. That is exactly now,
  // which does not count as passed, and it is kept although the day is a Saturday.
  EXPECT_EQ(table[0].NextRun, At(2024, 3, 9, 9));
  f[8] = QStringLiteral("2024/3/9 上午 09:00:00");
  // Only the next run differs in the rewritten line; the other fields come back as they were.
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), Line(f));
}

// The service's loads move jobs on as the window's do, and leave the writing to a later save.
TEST_F(OverdueTest, ALoadThatMayNotWriteKeepsItsMovesForTheNextSave) {
  StrictMock<test::MockPrompter> prompter;
  data.jobFile.SaveMovesOnLoad = false;
  QStringList f = Fields(QStringLiteral("idle"), QStringLiteral("2024/3/2 上午 07:00:00"), false);
  f[15] = QString::number(1 << 1);  // Sunday refused: inactive jobs ignore it here
  const QByteArray file = Line(f);
  WriteFile(QStringLiteral("Backup.rtm"), file);
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  EXPECT_EQ(table[0].NextRun, At(2024, 3, 10, 7));
  EXPECT_TRUE(data.jobFile.unsavedMoves);
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), file);
  ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
  EXPECT_FALSE(data.jobFile.unsavedMoves);
  f[8] = QStringLiteral("2024/3/10 上午 07:00:00");
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), Line(f));
}

TEST_F(OverdueTest, FromTheCommandLineNothingMovesAndNothingIsWritten) {
  StrictMock<test::MockPrompter> prompter;
  // This flag switches off all overdue handling: no question for the active job, and no silent
  // move for the inactive one.
  data.jobFile.StartedFromCommandLine = true;
  const QByteArray file =
      Line(Fields(QStringLiteral("a"), QStringLiteral("2024/3/8 上午 01:00:00"))) +
      Line(Fields(QStringLiteral("b"), QStringLiteral("2024/3/8 上午 01:00:00"), false));
  WriteFile(QStringLiteral("Backup.rtm"), file);
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  EXPECT_EQ(table[0].NextRun, At(2024, 3, 8, 1));
  EXPECT_EQ(table[1].NextRun, At(2024, 3, 8, 1));
  EXPECT_EQ(ReadFile(QStringLiteral("Backup.rtm")), file);
}

}  // namespace
}  // namespace qv
