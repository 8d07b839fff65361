#pragma once
// Real archives made by the 7-Zip program in a test's own data folder.
#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/test_env.h"

namespace qv::test {

class ArchiveTest : public DataFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the 7-Zip program directly (as a user would) in folder; its exit status.
  int Run7z(const QStringList& args, const QString& folder = {}, const QByteArray& input = {});
  // Writes a file below the data folder and gives it a modification time when valid.
  QString Put(const QString& relative, const QByteArray& bytes, const QDateTime& modified = {});
  // Packs the named files (relative to base) into archive; extra switches first.
  QString Pack(const QString& archive, const QString& base, const QStringList& names,
               const QStringList& switches = {});
  QStringList FilesBelow(const QString& folder) const;
};

// The command lines of this process's children, read while they run (blanks between the
// arguments); their environments too when asked.
QStringList ChildCommandLines(QByteArrayList* environments = nullptr);

// Gathers the command lines (and environments) of this process's children on a thread of
// its own, from its making until Stop.
class ChildWatch {
 public:
  ChildWatch();
  ~ChildWatch();
  QStringList Stop(QByteArrayList* environments = nullptr);

 private:
  std::atomic<bool> stop_{false};
  QStringList lines_;
  QByteArrayList environments_;
  std::thread thread_;
};

// Replaces PATH (and the settings key) so that no 7-Zip program can be found.
class NoSevenZip {
 public:
  NoSevenZip();
  ~NoSevenZip();

 private:
  QByteArray path_;
};

// The 7-Zip program behind a script that records the arguments of each call, one after the
// other, before it runs the program (the settings key names the script; PATH holds none).
class RecordingSevenZip {
 public:
  explicit RecordingSevenZip(const QString& folder);
  ~RecordingSevenZip();
  // The arguments of every call so far, the last call last.
  std::vector<QStringList> Calls() const;

 private:
  QString log_;
  std::unique_ptr<NoSevenZip> none_;
};

}  // namespace qv::test
