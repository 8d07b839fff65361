#pragma once
// A data folder with a Log folder, a fixed clock, a recording progress sink and program data
// of its own (no job, no exclusion rule), plus helpers for building trees and reading the run
// log.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/records.h"
#include "run/program_data.h"
#include "support/test_env.h"

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace qv::test {

class EngineTest : public DataFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A job in data.JobTable copying Path("src/") to Path("dst/"): differential mode,
  // subfolders, every file type, no source folder name appended, a 10-minute interval.
  BackupJob& AddJob(const QString& name = QStringLiteral("測試排程"));
  // Switches the mirror deletion guard of the job off (MaxDeletePercent=0): for tests of
  // what a mirror deletes, where most of the destination goes.
  void SwitchOffGuard(const BackupJob& job) const;
  // Adds an enabled exclusion rule for every drive and switches the rules on.
  void AddRule(const QString& folder, const QString& file);
  // The lines of the last run log (UTF-16LE, CR LF), without the final empty text.
  QStringList LogLines() const;
  // The decision lines holding the marker, with the time text in front removed.
  QStringList LinesWith(const QString& marker) const;
  // Sets the last-write time (and access time) of a path, never following a link.
  void SetWriteTime(const QString& path, const QDateTime& localTime) const;
  // Creates a symbolic link at Path(relative) with the target text.
  void MakeLink(const QString& target, const QString& relative) const;
  // The regular files below a folder, relative, sorted.
  QStringList FilesBelow(const QString& relative) const;

  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<RecordingSink> sink;
};

}  // namespace qv::test
