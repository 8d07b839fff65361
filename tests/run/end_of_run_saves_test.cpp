// The saves at the end of a copy run: the log index and the job table, written at once, each
// whole and holding what the run left.
#include <QDir>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "platform/atomic_file.h"
#include "run/job_table_load.h"
#include "run/program_data.h"
#include "run/run_driver.h"
#include "run/run_named_jobs.h"
#include "support/test_env.h"
#include "util/stored_date.h"

namespace qv {
namespace {

class EndOfRunSavesTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("Log")));
    WriteFile(QStringLiteral("src/a.txt"), "alpha");
    BackupJob job;
    job.Name = QStringLiteral("Alpha");
    job.Source.Path = Path(QStringLiteral("src/"));
    job.Destination.Path = Path(QStringLiteral("out/"));
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.EveryDays = 1;
    job.NextRun = ToDateValue(QDate(2020, 1, 1), QTime(1, 0));
    data.JobTable.push_back(job);
  }
  void TearDown() override {
    SetSaveHook({});
    DataFolderTest::TearDown();
  }
  // The entries of a folder below the data folder (the data folder itself when empty) whose
  // names begin with a dot: the temporary files of saves.
  QStringList Hidden(const QString& relative = QString()) const {
    return QDir(relative.isEmpty() ? Home() : Path(relative))
        .entryList({QStringLiteral(".*")},
                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }
  // What the files hold, read as the program reads them at its start.
  std::vector<BackupJob> JobsOnDisk() {
    std::vector<BackupJob> table;
    JobFile file;
    file.StartedFromCommandLine = true;
    LoadJobSettings(table, file);
    return table;
  }
  std::vector<LogRow> RowsOnDisk() {
    LogList list;
    LoadLogIndex(list);
    return list.Rows();
  }
};

bool SameRows(const std::vector<LogRow>& a, const std::vector<LogRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LogRow& x, const LogRow& y) {
    return std::equal(std::begin(x.fields), std::end(x.fields), std::begin(y.fields));
  });
}

TEST_F(EndOfRunSavesTest, TheLogIndexAndTheJobTableAreWrittenAtOnceAndWhole) {
  LogRow row;
  for (int f = 0; f < 8; ++f) row.fields[f] = QStringLiteral("欄 %1, 逗號").arg(f);
  data.logs.Append(row);
  data.JobTable.front().LastRun = ToDateValue(QDate(2021, 2, 3), QTime(4, 5, 6));
  // Each save, holding its temporary file, waits until the other holds its own: saved one
  // after the other, the first would wait for ever (here: a minute) and each be alone.
  std::mutex lock;
  std::condition_variable changed;
  int inside = 0;
  int most = 0;
  bool gaveUp = false;
  SetSaveHook([&] {
    std::unique_lock<std::mutex> held(lock);
    most = std::max(most, ++inside);
    changed.notify_all();
    if (!gaveUp && !changed.wait_for(held, std::chrono::minutes(1), [&] { return most >= 2; }))
      gaveUp = true;
    --inside;
  });
  SaveLogIndexAndJobTable(data);
  SetSaveHook({});
  EXPECT_EQ(most, 2);

  const std::vector<BackupJob> jobs = JobsOnDisk();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs.front().Name, QStringLiteral("Alpha"));
  EXPECT_EQ(StoredDateText(jobs.front().LastRun), StoredDateText(data.JobTable.front().LastRun));
  EXPECT_EQ(data.jobFile.written, ReadFile(QStringLiteral("Backup.rtm")));
  EXPECT_TRUE(SameRows(RowsOnDisk(), data.logs.Rows()));
  EXPECT_FALSE(data.logs.Unsaved());
  EXPECT_TRUE(Hidden().isEmpty()) << Hidden().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(Hidden(QStringLiteral("Log")).isEmpty());

  // An empty list leaves the index as it is; the job table is saved all the same.
  data.logs.Clear();
  data.JobTable.front().Name = QStringLiteral("Beta");
  SaveLogIndexAndJobTable(data);
  EXPECT_EQ(RowsOnDisk().size(), 1u);
  EXPECT_EQ(JobsOnDisk().front().Name, QStringLiteral("Beta"));
}

// A run over the log limit: the oldest rows and their logs go, and the files hold the list
// and the job as the run left them.
TEST_F(EndOfRunSavesTest, AfterARunTheFilesHoldTheTrimmedListAndTheJob) {
  data.logs.SetRestrictionIndex(0);  // more than 100 rows: the oldest 70 go
  QStringList oldLogs;
  for (int i = 0; i < 100; ++i) {
    LogRow row;
    row.fields[0] = QStringLiteral("舊排程 %1").arg(i);
    row.fields[7] = WriteFile(QStringLiteral("Log/old %1.txt").arg(i), "old log");
    oldLogs << row.fields[7];
    data.logs.Append(row);
  }
  ASSERT_TRUE(SaveLogIndex(data.logs));

  EXPECT_EQ(RunNamedJobs(data, {QStringLiteral("Alpha")}).ran, std::vector<int>{0});
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/a.txt"))));

  const std::vector<LogRow> rows = RowsOnDisk();
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_TRUE(SameRows(rows, data.logs.Rows()));
  EXPECT_EQ(rows.front().fields[0], QStringLiteral("舊排程 70"));
  EXPECT_EQ(rows.back().fields[0], QStringLiteral("Alpha"));
  EXPECT_EQ(rows.back().fields[1], QStringLiteral("備份完成"));
  EXPECT_EQ(rows.back().fields[7], data.runLog.FilePath());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(QFile::exists(oldLogs[i]), i >= 70) << i;
  // The run's log is complete: it ends with the end banner.
  QFile file(data.runLog.FilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray log = file.readAll();
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(log.constData() + 2),
                                          (log.size() - 2) / 2);
  EXPECT_TRUE(text.contains(QStringLiteral("################### - 完成時間："))) << log.size();
  EXPECT_TRUE(text.endsWith(QStringLiteral(" - ###################\r\n")));

  const std::vector<BackupJob> jobs = JobsOnDisk();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_GT(data.JobTable.front().LastRun, 0.0);
  EXPECT_EQ(StoredDateText(jobs.front().LastRun), StoredDateText(data.JobTable.front().LastRun));
  EXPECT_EQ(StoredDateText(jobs.front().NextRun), StoredDateText(data.JobTable.front().NextRun));
  EXPECT_TRUE(Hidden().isEmpty()) << Hidden().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(Hidden(QStringLiteral("Log")).isEmpty());
}

}  // namespace
}  // namespace qv
