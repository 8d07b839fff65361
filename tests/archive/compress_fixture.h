#pragma once
// Compressed runs of a job in a test's own data folder, with a fixed clock, a recording
// progress sink and real 7-Zip archives.
#include <QString>
#include <QStringList>
#include <memory>

#include "archive/archive_fixture.h"
#include "model/backup_job.h"
#include "run/program_data.h"

namespace qv::test {

class CompressTest : public ArchiveTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A compressed job in data.JobTable packing Path("src") into Path("dst/"): every file type,
  // no source folder name appended, a 10-minute interval.
  BackupJob& AddJob(const QString& name = QStringLiteral("壓縮排程"));
  // The archive the run at the fixed clock writes: dst/2007年11月23日13時.7z.
  QString ArchivePath() const;
  // The lines of the last run log (UTF-16LE, CR LF), without the final empty text.
  QStringList LogLines() const;
  // Extracts an archive with the 7-Zip program into a new folder below the data folder
  // (the password, when given, through standard input); the files, relative and sorted.
  // Empty when the program failed.
  QStringList Extracted(const QString& archive, const QString& password = {});
  // The folder of the last extraction.
  QString LastExtraction() const { return Path(QStringLiteral("extracted%1").arg(extractions_)); }
  // The list file's lines (CR LF ends).
  QStringList ListLines() const;

  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<RecordingSink> sink;

 private:
  int extractions_ = 0;
};

}  // namespace qv::test
