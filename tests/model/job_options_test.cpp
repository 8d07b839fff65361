#include "model/job_options.h"

#include <sys/stat.h>

#include <QFile>

#include "support/test_env.h"

namespace qv {
namespace {

using JobOptionsTest = test::DataFolderTest;

JobOptions Options(int keep, bool link, int guard) {
  JobOptions o;
  o.keepRuns = keep;
  o.linkUnchanged = link;
  o.maxDeletePercent = guard;
  return o;
}

// Names are kept whole whatever they hold, and each job reads back what was written.
TEST_F(JobOptionsTest, EveryNameReadsBackItsOwnSettings) {
  // Slashes, brackets, percent signs and outer blanks could be mistaken for file syntax or
  // escapes; each name must still lead to its own settings.
  const QString names[] = {"每日備份", "a/b",      "a//b/", "50% off", "[x]=y;z",
                           "General",  " spaced ", "%2F",   "C:\\Data"};
  std::map<QString, JobOptions> all;
  int i = 1;
  for (const QString& name : names) {
    // Gives 7, 14 and so on up to 63, distinct values inside the allowed 0 to 100.
    all[name] = Options(i, i % 2 == 0, i * 7 % 101);
    ++i;
  }
  ASSERT_EQ(WriteAllJobOptions(all), 0);
  EXPECT_EQ(ReadAllJobOptions(), all);
  for (const QString& name : names) EXPECT_EQ(ReadJobOptions(name), all[name]);

  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(JobOptionsPath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(JobOptionsTest, ValuesOutOfRangeOrUnreadableReadAsAbsent) {
  WriteFile(QString::fromLatin1(kJobOptionsFileName),
            "[a]\nKeepRuns=-1\nMaxDeletePercent=101\nLinkUnchanged=maybe\n"
            "[b]\nKeepRuns=3\nMaxDeletePercent=abc\nLinkUnchanged=True\n"
            "[c]\nKeepRuns=12x\n[d\n\x01\xff=\"\n");
  const std::map<QString, JobOptions> all = ReadAllJobOptions();
  EXPECT_EQ(all.count(QStringLiteral("a")), 0u);
  EXPECT_EQ(ReadJobOptions(QStringLiteral("b")), Options(3, true, 50));
  EXPECT_TRUE(ReadJobOptions(QStringLiteral("c")).IsDefault());
  EXPECT_TRUE(ReadJobOptions(QStringLiteral("missing")).IsDefault());
}

// The guard is never switched off by a value that does not read as 0-100, nor by a missing
// group or key: those keep the default of new jobs. Only a plain 0 switches it off, and a 0
// written reads back as 0.
TEST_F(JobOptionsTest, OnlyAPlainZeroSwitchesTheGuardOff) {
  const struct {
    const char* value;
    int percent;
  } cases[] = {{"50%", 50}, {"50.0", 50}, {"-5", 50},   {"200", 50},  {"", 50}, {"abc", 50},
               {"1,2", 50}, {"0x10", 50}, {" 30 ", 30}, {"100", 100}, {"0", 0}, {"+7", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteFile(QString::fromLatin1(kJobOptionsFileName),
              QByteArray("[j]\nKeepRuns=2\nMaxDeletePercent=") + c.value + "\n");
    EXPECT_EQ(ReadJobOptions(QStringLiteral("j")).maxDeletePercent, c.percent);
  }
  WriteFile(QString::fromLatin1(kJobOptionsFileName), "[j]\nKeepRuns=2\n");
  EXPECT_EQ(ReadJobOptions(QStringLiteral("j")).maxDeletePercent, 50);
  EXPECT_EQ(ReadJobOptions(QStringLiteral("no group")).maxDeletePercent, 50);

  ASSERT_EQ(WriteJobOptions(QStringLiteral("off"), Options(0, false, 0)), 0);
  EXPECT_EQ(ReadJobOptions(QStringLiteral("off")), Options(0, false, 0));
  ASSERT_EQ(WriteJobOptions(QStringLiteral("new"), NewJobOptions()), 0);
  EXPECT_EQ(ReadAllJobOptions().count(QStringLiteral("new")), 0u);
}

// Settings follow a renamed job, a removed job loses them, and a job renamed to the name of
// stale settings does not inherit them.
TEST_F(JobOptionsTest, RenameAndRemoveCarryTheSettings) {
  ASSERT_EQ(WriteJobOptions(QStringLiteral("old"), Options(5, true, 50)), 0);
  ASSERT_EQ(WriteJobOptions(QStringLiteral("other"), Options(2, false, 0)), 0);
  ASSERT_EQ(RenameJobOptions(QStringLiteral("old"), QStringLiteral("new")), 0);
  EXPECT_TRUE(ReadJobOptions(QStringLiteral("old")).IsDefault());
  EXPECT_EQ(ReadJobOptions(QStringLiteral("new")), Options(5, true, 50));

  // "plain" has no settings, so the rename must delete those left under "other".
  ASSERT_EQ(RenameJobOptions(QStringLiteral("plain"), QStringLiteral("other")), 0);
  EXPECT_TRUE(ReadJobOptions(QStringLiteral("other")).IsDefault());

  ASSERT_EQ(RemoveJobOptions(QStringLiteral("new")), 0);
  EXPECT_TRUE(ReadAllJobOptions().empty());
  // A new job starts with a limit of 50 percent, whereas an unreadable value reads as 0.
  EXPECT_EQ(NewJobOptions(), Options(0, false, 50));
}

}  // namespace
}  // namespace qv
