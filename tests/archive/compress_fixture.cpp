/*
 * Builds a compressed job over a temporary data folder and reads back what its run left: the
 * archive, the run log and the list file. The clock stands at 13:39:58 on 23 November 2007, so the
 * expected archive name can be a constant. SetUp must have run before AddJob, which takes the
 * job's next run time from that clock.
 */
#include "archive/compress_fixture.h"

#include <QDir>
#include <QFile>

#include "archive/compressed_backup.h"
#include "engine/run_context.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "util/text_codec.h"

namespace qv::test {

void CompressTest::SetUp() {
  ArchiveTest::SetUp();
  // A skip raised in the base SetUp does not leave this function, so it has to be asked for here.
  if (IsSkipped()) return;
  QDir().mkpath(Path(QStringLiteral("Log")));
  clock = std::make_unique<FakeClock>(QDateTime(QDate(2007, 11, 23), QTime(13, 39, 58)));
  sink = std::make_unique<RecordingSink>();
}

void CompressTest::TearDown() {
  sink.reset();
  clock.reset();
  ArchiveTest::TearDown();
}

// The reference points into data.JobTable: clearing the table ends it, and adding another job may
// do so too.
BackupJob& CompressTest::AddJob(const QString& name) {
  BackupJob job;
  job.Name = name;
  job.Active = true;
  job.Index = static_cast<qint32>(data.JobTable.size());
  job.ListPosition = job.Index + 1;
  job.Source.Path = Path(QStringLiteral("src"));
  job.Destination.Path = Path(QStringLiteral("dst/"));
  job.FileTypes = QStringLiteral("*.*");
  job.SubFolders = true;
  job.Compressed = true;
  job.EveryMinutes = 10;
  job.NextRun = ToDateValue(clock->Get());
  QDir().mkpath(Path(QStringLiteral("src")));
  data.JobTable.push_back(job);
  return data.JobTable.back();
}

QString CompressTest::ArchivePath() const {
  return Path(QStringLiteral("dst/2007年11月23日13時.7z"));
}

QStringList CompressTest::LogLines() const { return test::ReadRunLogLines(data.runLog.FilePath()); }

QStringList CompressTest::Extracted(const QString& archive, const QString& password) {
  // The counter gives a new folder per call, so files of an earlier extraction cannot appear in
  // this result.
  const QString out = Path(QStringLiteral("extracted%1").arg(++extractions_));
  QStringList args{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + out};
  // Without a password an encrypted archive fails: nobody answers the program's question.
  if (!password.isEmpty()) args << QStringLiteral("-p") + password;
  if (Run7z(args + QStringList{QStringLiteral("-sccUTF-8"), archive}) != 0) return {};
  return FilesBelow(out);
}

QStringList CompressTest::ListLines() const {
  QFile f(CompressListPath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Text ending in CR LF splits into one empty piece too many: "a", CR LF gives "a" and "", and
  // the last is dropped below.
  QStringList lines = FromSystemCodePage(f.readAll()).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace qv::test
