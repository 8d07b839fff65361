#include "model/run_record.h"

#include <QByteArrayList>
#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/read_file.h"
#include "util/name_codec.h"

namespace qv {

namespace {

std::vector<RecordedRun> ReadAll() {
  QByteArray bytes;
  if (ReadRegularFile(RunRecordPath(), bytes) != 0) return {};
  return ParseRunRecord(bytes);
}

SysError WriteAll(const std::vector<RecordedRun>& all) {
  return WriteFileAtomically(RunRecordPath(), RunRecordText(all), true);
}

}  // namespace

QString RunRecordPath() { return DataFilePath(QString::fromLatin1(kRunRecordFileName)); }

std::vector<RecordedRun> ParseRunRecord(const QByteArray& bytes) {
  std::vector<RecordedRun> all;
  for (const QByteArray& line : bytes.split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    // Drops a line without a TAB, with an empty job name or with an empty path, and so also the
    // empty piece after the last newline.
    if (tab <= 0 || tab == line.size() - 1) continue;
    // The path is trimmed while still encoded: a stray CR goes, but blanks belonging to the path
    // stand as %20 and stay.
    RecordedRun r{QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(tab))),
                  NameFromBytes(QByteArray::fromPercentEncoding(line.mid(tab + 1).trimmed()))};
    if (r.path.startsWith(QLatin1Char('/'))) all.push_back(std::move(r));
  }
  return all;
}

// Encoding turns a TAB or newline inside a name into %09 or %0A, so neither can be taken for a
// separator. Job "A B" with path "/x y" gives "A%20B", a TAB and "/x%20y".
QByteArray RunRecordText(const std::vector<RecordedRun>& all) {
  QByteArray out;
  for (const RecordedRun& r : all)
    out += r.job.toUtf8().toPercentEncoding() + '\t' + NameToBytes(r.path).toPercentEncoding("/") +
           '\n';
  return out;
}

std::vector<QString> RecordedRuns(const QString& job) {
  std::vector<QString> paths;
  for (const RecordedRun& r : ReadAll())
    if (r.job == job) paths.push_back(r.path);
  return paths;
}

std::vector<RecordedRun> AllRecordedRuns() { return ReadAll(); }

SysError NoteRunMade(const QString& job, const QString& path) {
  std::vector<RecordedRun> all = ReadAll();
  const RecordedRun made{job, path};
  if (!all.empty() && all.back() == made) return {};
  all.erase(std::remove(all.begin(), all.end(), made), all.end());
  all.push_back(made);
  return WriteAll(all);
}

SysError ForgetRun(const QString& job, const QString& path) {
  std::vector<RecordedRun> all = ReadAll();
  const auto end = std::remove(all.begin(), all.end(), RecordedRun{job, path});
  if (end == all.end()) return {};
  all.erase(end, all.end());
  return WriteAll(all);
}

SysError RenameRunRecord(const QString& from, const QString& to) {
  if (from == to) return {};
  std::vector<RecordedRun> all = ReadAll();
  bool changed = false;
  // Runs recorded under the new name belong to a job that no longer has it.
  const auto end =
      std::remove_if(all.begin(), all.end(), [&](const RecordedRun& r) { return r.job == to; });
  changed = end != all.end();
  all.erase(end, all.end());
  for (RecordedRun& r : all) {
    if (r.job != from) continue;
    r.job = to;
    changed = true;
  }
  return changed ? WriteAll(all) : SysError();
}

SysError RemoveRunRecord(const QString& job) {
  std::vector<RecordedRun> all = ReadAll();
  const auto end =
      std::remove_if(all.begin(), all.end(), [&](const RecordedRun& r) { return r.job == job; });
  if (end == all.end()) return {};
  all.erase(end, all.end());
  return WriteAll(all);
}

}  // namespace qv
