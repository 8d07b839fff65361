/*
 * Keeps each job's extra settings in an INI file by turning its bytes into a map from job name to
 * settings and back. Reads go from file bytes through the parser to that map; changing one job
 * loads the whole map, edits one entry and writes the whole file again. Jobs with default settings
 * are left out of both map and file, so a missing entry means defaults. The single-job writers
 * skip the write when nothing would change.
 */
#include "model/job_options.h"

#include <QSettings>
#include <cerrno>

#include "model/options.h"
#include "model/text_values.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/read_file.h"

namespace qv {

namespace {

const QString kKeepRuns = QStringLiteral("KeepRuns");
const QString kLinkUnchanged = QStringLiteral("LinkUnchanged");
const QString kMaxDeletePercent = QStringLiteral("MaxDeletePercent");

// A group name holds the job's name whole: the store's separator "/" (and the escape
// character itself) are written as %2F and %25.
QString GroupOf(const QString& name) {
  QString g = name;
  // The percent sign goes first, or the one in a fresh %2F would be escaped again: "a/b%" becomes
  // "a%2Fb%25".
  g.replace(QLatin1Char('%'), QStringLiteral("%25"));
  g.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  return g;
}

QString NameOfGroup(const QString& group) {
  QString n = group;
  n.replace(QStringLiteral("%2F"), QStringLiteral("/"), Qt::CaseInsensitive);
  // Undone last, so a job really named "%2F", stored as "%252F", comes back as "%2F" and not as
  // "/".
  n.replace(QStringLiteral("%25"), QStringLiteral("%"));
  return n;
}

std::optional<qint32> IntIn(const QVariant& v, int low, int high) {
  // A value that is not a single string is refused, not converted.
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const std::optional<qint32> n = ParseInt32Text(v.toString().trimmed());
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

}  // namespace

JobOptions NewJobOptions() { return JobOptions{}; }

QString JobOptionsPath() { return DataFilePath(QString::fromLatin1(kJobOptionsFileName)); }

std::map<QString, JobOptions> ParseJobOptions(const QByteArray& bytes) {
  QSettings::SettingsMap map;
  std::map<QString, JobOptions> all;
  if (!ParseIniText(bytes, map)) return all;
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
    // Skips keys that have no group or an empty group name.
    if (slash <= 0) continue;
    const QString name = NameOfGroup(it.key().left(slash));
    const QString key = it.key().mid(slash + 1);
    // This creates the entry even for an unknown key; the loop at the end drops it if it stays at
    // defaults.
    JobOptions& o = all[name];
    if (key == kKeepRuns) {
      o.keepRuns = IntIn(it.value(), 0, 1000000).value_or(0);
    } else if (key == kLinkUnchanged) {
      const QVariant& v = it.value();
      o.linkUnchanged =
          v.typeId() == QMetaType::QString && ParseBoolText(v.toString()).value_or(false);
    } else if (key == kMaxDeletePercent) {
      // 150 reads as 50, while 0 is in range and stays 0, which switches the guard off.
      o.maxDeletePercent = IntIn(it.value(), 0, 100).value_or(kDefaultMaxDeletePercent);
    }
  }
  for (auto it = all.begin(); it != all.end();) it = it->second.IsDefault() ? all.erase(it) : ++it;
  return all;
}

QByteArray JobOptionsText(const std::map<QString, JobOptions>& all) {
  QSettings::SettingsMap map;
  for (const auto& [name, o] : all) {
    if (o.IsDefault()) continue;
    const QString g = GroupOf(name) + QLatin1Char('/');
    if (o.keepRuns != 0) map.insert(g + kKeepRuns, QString::number(o.keepRuns));
    if (o.linkUnchanged) map.insert(g + kLinkUnchanged, QStringLiteral("true"));
    // A guard of 0 differs from the default, so it is written; left out, it would read back as 50.
    if (o.maxDeletePercent != kDefaultMaxDeletePercent)
      map.insert(g + kMaxDeletePercent, QString::number(o.maxDeletePercent));
  }
  return IniText(map);
}

std::map<QString, JobOptions> ReadAllJobOptions(const QString& path) {
  QByteArray bytes;
  if (ReadRegularFile(path, bytes) != 0) return {};
  return ParseJobOptions(bytes);
}

SysError WriteAllJobOptions(const std::map<QString, JobOptions>& all, const QString& path) {
  return WriteFileAtomically(path, JobOptionsText(all), true);
}

JobOptions ReadJobOptions(const QString& jobName) {
  const std::map<QString, JobOptions> all = ReadAllJobOptions();
  const auto it = all.find(jobName);
  return it == all.end() ? JobOptions{} : it->second;
}

SysError WriteJobOptions(const QString& jobName, const JobOptions& options) {
  std::map<QString, JobOptions> all = ReadAllJobOptions();
  const auto it = all.find(jobName);
  if (options.IsDefault()) {
    if (it == all.end()) return {};
    all.erase(it);
  } else {
    if (it != all.end() && it->second == options) return {};
    all[jobName] = options;
  }
  return WriteAllJobOptions(all);
}

SysError RenameJobOptions(const QString& from, const QString& to) {
  if (from == to) return {};
  std::map<QString, JobOptions> all = ReadAllJobOptions();
  const auto it = all.find(from);
  if (it == all.end()) {
    // The old name had defaults, so a leftover group under the new name must go, or the renamed
    // job would take over its settings.
    if (all.erase(to) == 0) return {};
  } else {
    // Copied first, because erasing the entry invalidates the iterator.
    const JobOptions moved = it->second;
    all.erase(it);
    all[to] = moved;
  }
  return WriteAllJobOptions(all);
}

SysError RemoveJobOptions(const QString& jobName) { return WriteJobOptions(jobName, JobOptions{}); }

}  // namespace qv
