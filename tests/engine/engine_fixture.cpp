/*
 * Gives engine tests their surroundings: SetUp fixes the clock and makes the recording sink, the
 * helpers build trees, jobs and rules from relative names, and LinesWith reads back what a run
 * logged. SetUp has to come first, since AddJob takes NextRun from the clock.
 */
#include "engine_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "engine/restore.h"
#include "engine/run_context.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/job_options.h"
#include "rules/exclusions.h"

namespace qv::test {

void EngineTest::SetUp() {
  DataFolderTest::SetUp();
  QDir().mkpath(Path(QStringLiteral("Log")));
  clock = std::make_unique<FakeClock>(QDateTime(QDate(2007, 11, 23), QTime(13, 39, 58)));
  sink = std::make_unique<RecordingSink>();
}

// Releases in the reverse order of SetUp, the base class last.
void EngineTest::TearDown() {
  sink.reset();
  clock.reset();
  DataFolderTest::TearDown();
}

// The reference points into data.JobTable itself, so do not use it after the table is cleared. The
// source folder is created here, the destination is not.
BackupJob& EngineTest::AddJob(const QString& name) {
  BackupJob job;
  job.Name = name;
  job.Active = true;
  job.Index = static_cast<qint32>(data.JobTable.size());
  job.ListPosition = job.Index + 1;
  job.Source.Path = Path(QStringLiteral("src/"));
  job.Destination.Path = Path(QStringLiteral("dst/"));
  job.FileTypes = QStringLiteral("*.*");
  job.SubFolders = true;
  job.ChangedOnly = true;
  job.EveryMinutes = 10;
  job.NextRun = ToDateValue(clock->Get());
  QDir().mkpath(Path(QStringLiteral("src")));
  data.JobTable.push_back(job);
  return data.JobTable.back();
}

void EngineTest::SwitchOffGuard(const BackupJob& job) const {
  JobOptions options;
  options.maxDeletePercent = 0;
  EXPECT_EQ(WriteJobOptions(job.Name, options), 0);
}

void EngineTest::AddRule(const QString& folder, const QString& file) {
  ExcRule rule;
  rule.Enabled = true;
  rule.Drive = QStringLiteral("*");
  rule.Folder = folder;
  rule.File = file;
  // Runs once the fields are set and before the pushes, so the copies in both lists carry the
  // keys.
  SetExcRuleKeys(rule);
  data.exclusions.ExcRules.push_back(rule);
  if (rule.File == QStringLiteral("*")) data.exclusions.ExcFolderRules.push_back(rule);
  data.exclusions.ExclusionsEnabled = true;
}

QStringList EngineTest::LogLines() const { return test::ReadRunLogLines(data.runLog.FilePath()); }

QStringList EngineTest::LinesWith(const QString& marker) const {
  const QString now = LogNow();
  QStringList out;
  for (const QString& line : LogLines()) {
    if (!line.contains(marker)) continue;
    // A line that does not begin with the current LogNow() text keeps its whole front.
    out.append(line.startsWith(now) ? line.mid(now.size()) : line);
  }
  return out;
}

void EngineTest::SetWriteTime(const QString& path, const QDateTime& localTime) const {
  const qint64 ms = localTime.toMSecsSinceEpoch();
  timespec times[2];
  // Splits milliseconds into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ms / 1000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000;
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW),
            0)
      << path.toStdString();
}

void EngineTest::MakeLink(const QString& target, const QString& relative) const {
  const QString link = Path(relative);
  // Only the link's own folder is made; the target is not checked, so a link may dangle.
  QDir().mkpath(link.left(link.lastIndexOf(QLatin1Char('/'))));
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
            0);
}

QStringList EngineTest::FilesBelow(const QString& relative) const {
  const QString root = Path(relative);
  QStringList out;
  // Without FollowSymlinks the iterator does not enter linked folders. Cutting root.size() + 1
  // characters also drops the slash: dst/sub/b.txt becomes sub/b.txt.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out.append(it.next().mid(root.size() + 1));
  out.sort();
  return out;
}

}  // namespace qv::test
