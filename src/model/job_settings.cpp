#include "model/job_settings.h"

#include <QStringView>
#include <cerrno>
#include <cstring>

#include "model/next_run.h"
#include "model/options.h"
#include "model/text_values.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/read_file.h"
#include "util/clock.h"
#include "util/locale_text.h"
#include "util/stored_date.h"
#include "util/text_codec.h"

namespace qv {
namespace {

// The fields of one line: at most the 24 the format knows, and how many there were.
struct LineFields {
  QStringView field[kJobFieldCount];
  int count = 0;  // split parts, counted up to kJobFieldCount + 1
};

LineFields SplitFields(QStringView line) {
  LineFields f;
  qsizetype start = 0;
  for (;;) {
    const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
    if (f.count < kJobFieldCount) f.field[f.count] = line.mid(start, tab < 0 ? -1 : tab - start);
    ++f.count;
    if (tab < 0 || f.count > kJobFieldCount) break;
    start = tab + 1;
  }
  return f;
}

bool FlagOf(QStringView text) { return text == QLatin1String("1"); }

qint32 IntOf(QStringView text, qint32 fallback) { return ParseInt32Text(text).value_or(fallback); }

// A date value within years 100 to 9999, else nothing (the field keeps its default). The check
// is on the wall-clock value: no time-zone lookup per date, and a time that a daylight-saving
// change skips is a time like any other.
std::optional<DateValue> InCalendarValue(std::optional<DateValue> v) {
  if (v && InCalendar(*v)) return v;
  return std::nullopt;
}

QString FlagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// A TAB or a line end inside a text would split the record when read back.
bool FitsOneField(const QString& text) {
  return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r'));
}

// The pattern list and the password: a TAB or a line break becomes a blank.
QString OneLine(QString text) {
  for (QChar& c : text)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      c = QLatin1Char(' ');
  return text;
}

template <typename Fn>
void ForEachLine(QStringView text, Fn&& fn) {
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
    if (cr < 0) {
      fn(text.mid(start));
      return;
    }
    fn(text.mid(start, cr - start));
    start = cr + 1;
    if (start < text.size() && text[start] == QLatin1Char('\n')) ++start;
  }
}

// A job line's record and its two date texts, which are read with the file's other dates.
struct ParsedLine {
  BackupJob job;
  QString nextRun;
  QString lastRun;  // empty when the line has no field 16
};

std::optional<ParsedLine> ParseLine(QStringView line, const QString& defaultPassword) {
  const LineFields f = SplitFields(line);
  if (f.count < kRequiredJobFields) return std::nullopt;
  // Fields a short line lacks read as empty text.
  auto field = [&](int i) { return i < f.count ? f.field[i] : QStringView(); };
  auto has = [&](int i) { return i < f.count; };

  ParsedLine parsed;
  BackupJob& job = parsed.job;
  job.Active = FlagOf(field(0));
  job.Name = field(1).toString();
  job.Name.replace(QLatin1Char('"'), QLatin1Char('\''));
  job.SubFolders = FlagOf(field(2));
  job.Compressed = FlagOf(field(3));
  job.Source.Path = field(4).toString();
  job.Source.Kind = GetPathKind(job.Source.Path);
  job.Destination.Path = field(5).toString();
  job.Destination.Kind = GetPathKind(job.Destination.Path);
  job.ChangedOnly = FlagOf(field(6));
  job.FileTypes = field(7).isEmpty() ? QStringLiteral("*.*") : field(7).toString();
  parsed.nextRun = field(8).toString();
  job.EveryMinutes = IntOf(field(9), 0);
  job.EveryHours = IntOf(field(10), 0);
  job.EveryDays = IntOf(field(11), 0);
  job.EveryWeeks = IntOf(field(12), 0);
  job.EveryMonths = IntOf(field(13), 0);
  job.SkipFileTypes = has(14) && FlagOf(field(14));
  job.RefusedDays = has(15) ? IntOf(field(15), 0) : 0;
  parsed.lastRun = has(16) ? field(16).toString() : QString();
  job.Mirror = FlagOf(field(17));
  job.RecycleDeleted = has(18) && ParseBoolText(field(18)).value_or(false);
  job.LimitSize = FlagOf(field(19));
  job.SizeLimitKB = IntOf(field(20), 0);
  job.Encrypt = FlagOf(field(21));
  job.Password = field(22).isEmpty() ? defaultPassword : field(22).toString();
  job.CreateSourceFolder = field(23).isEmpty() || FlagOf(field(23));
  return parsed;
}

// Fills NextRun and LastRun of the lines from their texts, read together (Backup.rtm of an
// earlier version holds the dates of one locale's form). A number is the value itself. A date
// that can be read more than one way is listed in uncertain.
void ReadLineDates(std::vector<ParsedLine>& lines, std::vector<UncertainDate>* uncertain) {
  std::vector<QString> texts;
  std::vector<DateValue> notAfter;
  texts.reserve(lines.size() * 2);
  notAfter.reserve(lines.size() * 2);
  // A job's last run lies in the past: a reading after today is not the one written.
  const DateValue lastRunBound = NowValue() + 1;
  auto add = [&](const QString& text, DateValue& target, DateValue bound) {
    target = 0;
    notAfter.push_back(bound);
    if (const auto n = ParseNumberText(text)) {
      target = InCalendarValue(*n).value_or(0);
      texts.emplace_back();
    } else {
      texts.push_back(text);
    }
  };
  for (ParsedLine& line : lines) {
    add(line.nextRun, line.job.NextRun, 0);
    add(line.lastRun, line.job.LastRun, lastRunBound);
  }
  const std::vector<StoredDate> dates = ReadStoredDates(texts, notAfter);
  for (size_t i = 0; i < lines.size(); ++i) {
    for (int which = 0; which < 2; ++which) {
      const StoredDate& d = dates[2 * i + which];
      if (!d.value) continue;
      BackupJob& job = lines[i].job;
      (which == 0 ? job.NextRun : job.LastRun) = *d.value;
      if (d.Uncertain() && uncertain)
        uncertain->push_back(UncertainDate{static_cast<qint32>(i), which == 0, texts[2 * i + which],
                                           *d.value, d.readings, d.byUserLocale});
    }
  }
}

}  // namespace

QString JobSettingsPath() { return DataFilePath(QStringLiteral("Backup.rtm")); }

std::optional<BackupJob> ParseJobLine(const QString& line) {
  std::optional<ParsedLine> parsed = ParseLine(line, DefaultArchivePassword());
  if (!parsed) return std::nullopt;
  std::vector<ParsedLine> lines;
  lines.push_back(std::move(*parsed));
  ReadLineDates(lines, nullptr);
  return std::move(lines.front().job);
}

bool JobFitsTheFile(const BackupJob& job) {
  return FitsOneField(job.Name) && FitsOneField(job.Source.Path) &&
         FitsOneField(job.Destination.Path);
}

QString JobLineText(const BackupJob& job) {
  const QString fields[kJobFieldCount] = {
      FlagText(job.Active),
      TrimBlanks(job.Name),
      FlagText(job.SubFolders),
      FlagText(job.Compressed),
      TrimBlanks(job.Source.Path),
      TrimBlanks(job.Destination.Path),
      FlagText(job.ChangedOnly),
      OneLine(job.FileTypes),
      StoredDateText(job.NextRun),
      QString::number(job.EveryMinutes),
      QString::number(job.EveryHours),
      QString::number(job.EveryDays),
      QString::number(job.EveryWeeks),
      QString::number(job.EveryMonths),
      FlagText(job.SkipFileTypes),
      QString::number(job.RefusedDays),
      StoredDateText(job.LastRun),
      FlagText(job.Mirror),
      FlagText(job.RecycleDeleted),
      FlagText(job.LimitSize),
      QString::number(job.SizeLimitKB),
      FlagText(job.Encrypt),
      OneLine(job.Password),
      FlagText(job.CreateSourceFolder),
  };
  QString line;
  for (const QString& f : fields) {
    line += f;
    line += QLatin1Char('\t');
  }
  return line;
}

QByteArray WithoutByteOrderMark(const QByteArray& bytes) {
  return bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes;
}

JobTableReadResult ReadJobTable(const QByteArray& bytes, std::vector<BackupJob>& table,
                                bool keepOverdue, const OverdueAsk& ask) {
  table.clear();
  JobTableReadResult result;
  // A byte-order mark that an editor put before the first line is no part of its first field.
  const QString text = FromSystemCodePage(WithoutByteOrderMark(bytes));
  const QString defaultPassword = DefaultArchivePassword();
  std::vector<ParsedLine> lines;
  ForEachLine(QStringView(text), [&](QStringView line) {
    if (std::optional<ParsedLine> parsed = ParseLine(line, defaultPassword))
      lines.push_back(std::move(*parsed));
  });
  ReadLineDates(lines, &result.uncertainDates);
  table.reserve(lines.size());
  for (ParsedLine& line : lines) {
    table.push_back(std::move(line.job));
    BackupJob& job = table.back();
    job.Index = static_cast<qint32>(table.size() - 1);
    job.ListPosition = job.Index + 1;
  }
  result.anyLoaded = !table.empty();
  if (keepOverdue) return result;

  // A run missed while the program was not running: inactive jobs move on silently,
  // active ones are offered to the user, who may run them now (they stay due) or later.
  bool promptTimedOut = false;
  bool lastChoseLater = false;
  // The clock is read once for the load, and again after each question (an answer takes time).
  DateValue now = NowValue();
  for (BackupJob& job : table) {
    if (!(job.NextRun < now)) continue;
    const DateValue missed = job.NextRun;
    const DateValue next = ScheduleNextRun(job);
    if (!job.Active) {
      job.NextRun = next;
      result.nextRunChanged = true;
      continue;
    }
    // After a prompt ran out of time nobody is there to answer: its answer holds for the rest.
    if (!promptTimedOut) {
      const OverdueAnswer answer = ask ? ask(job, missed) : OverdueAnswer();
      lastChoseLater = answer.choseLater;
      promptTimedOut = answer.timedOut;
      now = NowValue();
    }
    if (lastChoseLater) {
      job.NextRun = next;
      result.nextRunChanged = true;
    }
  }
  return result;
}

QByteArray WriteJobTable(const std::vector<BackupJob>& table) {
  QString text;
  for (const BackupJob& job : table) {
    if (job.Deleted) continue;
    text += JobLineText(job);
    text += QLatin1String("\r\n");
  }
  return ToSystemCodePage(text);
}

JobLoadResult ReadJobSettings(std::vector<BackupJob>& table, JobFile& file, const OverdueAsk& ask) {
  table.clear();
  JobLoadResult load;
  file.unsavedMoves = false;  // the table is the file's again
  QByteArray bytes;
  const SysError err = ReadRegularFile(JobSettingsPath(), bytes);
  const bool missing = err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG;
  // A file that stands but could not be read: a save would replace every job in it by what
  // the table holds then. A later load that reads it (or finds none) clears this.
  file.unreadablePath = err != 0 && !missing ? JobSettingsPath() : QString();
  if (missing) return load;
  if (err) {
    load.readError = err;
    return load;
  }
  if (bytes.isEmpty()) return load;
  load.read = ReadJobTable(bytes, table, file.StartedFromCommandLine, ask);
  return load;
}

void KeepLoadMoves(std::vector<BackupJob>& table, JobFile& file, const JobLoadResult& load) {
  if (!load.read.nextRunChanged) return;
  if (!file.SaveMovesOnLoad || !SaveJobSettings(table, file)) file.unsavedMoves = true;
}

bool SaveJobSettings(std::vector<BackupJob>& table, const JobFile& file) {
  if (!file.unreadablePath.isEmpty() && file.unreadablePath == JobSettingsPath()) return false;
  // A name or path that would not read back as it is must not become another folder's.
  for (const BackupJob& job : table)
    if (!job.Deleted && !JobFitsTheFile(job)) return false;
  QByteArray text = WriteJobTable(table);
  if (WriteFileAtomically(JobSettingsPath(), text, true) != 0) return false;
  file.written = std::move(text);
  file.unsavedMoves = false;
  // The records now hold what the file holds.
  for (BackupJob& job : table) {
    if (job.Deleted) continue;
    job.Name = TrimBlanks(job.Name);
    job.Source.Path = TrimBlanks(job.Source.Path);
    job.Destination.Path = TrimBlanks(job.Destination.Path);
    job.FileTypes = OneLine(job.FileTypes);
    job.Password = OneLine(job.Password);
  }
  return true;
}

bool SaveJobSettingsIfChanged(std::vector<BackupJob>& table, const JobFile& file) {
  if (!file.written.isEmpty() && !file.unsavedMoves && WriteJobTable(table) == file.written)
    return true;
  return SaveJobSettings(table, file);
}

}  // namespace qv
