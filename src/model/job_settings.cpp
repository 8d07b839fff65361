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
#include "util/prompter.h"
#include "util/text_codec.h"

namespace qv {
namespace {

const QString kOverdueMessage =
    QStringLiteral("Quorvane發現到【%Job%】在【%JobStart%】時間內並未做備份，您要：");
const QString kOverdueAction = QStringLiteral("立刻備份");
const QString kLoadErrorText = QStringLiteral("無法載入設定，錯誤的原因如下：");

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

// A date in the locale's general form, else the value itself as a number. Values outside
// years 100 to 9999 (and anything that is not a finite number) keep the fallback. The check
// is on the wall-clock value: no time-zone lookup per date, and a time that a daylight-saving
// change skips is a time like any other.
DateValue DateOf(QStringView text, DateValue fallback) {
  if (const auto v = ParseDateText(text.toString()); v && InCalendar(*v)) return *v;
  if (const auto v = ParseNumberText(text); v && InCalendar(*v)) return *v;
  return fallback;
}

QString FlagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// A TAB or a line break inside a text would split the record when read back.
QString OneLine(QString text) {
  for (QChar& c : text)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      c = QLatin1Char(' ');
  return text;
}

QString OverdueMessage(const QString& name, DateValue missed) {
  // One pass, so that a name holding "%JobStart%" stays as it is.
  QString out;
  const QString job = QStringLiteral("%Job%");
  const QString start = QStringLiteral("%JobStart%");
  for (qsizetype i = 0; i < kOverdueMessage.size();) {
    if (QStringView(kOverdueMessage).mid(i).startsWith(start)) {
      out += GeneralDateText(missed);
      i += start.size();
    } else if (QStringView(kOverdueMessage).mid(i).startsWith(job)) {
      out += name;
      i += job.size();
    } else {
      out += kOverdueMessage[i++];
    }
  }
  return out;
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

std::optional<BackupJob> ParseLine(QStringView line, const QString& defaultPassword) {
  const LineFields f = SplitFields(line);
  if (f.count < kRequiredJobFields) return std::nullopt;
  // Fields a short line lacks read as empty text.
  auto field = [&](int i) { return i < f.count ? f.field[i] : QStringView(); };
  auto has = [&](int i) { return i < f.count; };

  BackupJob job;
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
  job.NextRun = DateOf(field(8), 0);
  job.EveryMinutes = IntOf(field(9), 0);
  job.EveryHours = IntOf(field(10), 0);
  job.EveryDays = IntOf(field(11), 0);
  job.EveryWeeks = IntOf(field(12), 0);
  job.EveryMonths = IntOf(field(13), 0);
  job.SkipFileTypes = has(14) && FlagOf(field(14));
  job.RefusedDays = has(15) ? IntOf(field(15), 0) : 0;
  job.LastRun = has(16) ? DateOf(field(16), 0) : 0;
  job.Mirror = FlagOf(field(17));
  job.RecycleDeleted = has(18) && ParseBoolText(field(18)).value_or(false);
  job.LimitSize = FlagOf(field(19));
  job.SizeLimitKB = IntOf(field(20), 0);
  job.Encrypt = FlagOf(field(21));
  job.Password = field(22).isEmpty() ? defaultPassword : field(22).toString();
  job.CreateSourceFolder = field(23).isEmpty() || FlagOf(field(23));
  return job;
}

void ShowLoadError(int err) {
  Prompts().ShowMessage(kLoadErrorText + QStringLiteral("\r\n\r\n") + QString::number(err) +
                            QStringLiteral(" ( ") + QString::fromLocal8Bit(std::strerror(err)) +
                            QStringLiteral(" )"),
                        MsgIcon::Critical);
}

}  // namespace

QString JobSettingsPath() { return DataFilePath(QStringLiteral("Backup.rtm")); }

std::optional<BackupJob> ParseJobLine(const QString& line) {
  return ParseLine(line, DefaultArchivePassword());
}

QString JobLineText(const BackupJob& job) {
  const QString fields[kJobFieldCount] = {
      FlagText(job.Active),
      OneLine(job.Name).trimmed(),
      FlagText(job.SubFolders),
      FlagText(job.Compressed),
      OneLine(job.Source.Path).trimmed(),
      OneLine(job.Destination.Path).trimmed(),
      FlagText(job.ChangedOnly),
      OneLine(job.FileTypes),
      GeneralDateText(job.NextRun),
      QString::number(job.EveryMinutes),
      QString::number(job.EveryHours),
      QString::number(job.EveryDays),
      QString::number(job.EveryWeeks),
      QString::number(job.EveryMonths),
      FlagText(job.SkipFileTypes),
      QString::number(job.RefusedDays),
      GeneralDateText(job.LastRun),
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

std::vector<QString> SplitJobLines(const QString& text) {
  std::vector<QString> lines;
  ForEachLine(QStringView(text), [&](QStringView line) { lines.push_back(line.toString()); });
  return lines;
}

JobTableReadResult ReadJobTable(const QByteArray& bytes, std::vector<BackupJob>& table,
                                bool keepOverdue) {
  table.clear();
  JobTableReadResult result;
  const QString text = FromSystemCodePage(bytes);
  const QString defaultPassword = DefaultArchivePassword();
  bool promptTimedOut = false;
  bool lastChoseLater = false;
  // The clock is read once for the load, and again after each question (an answer takes time).
  DateValue now = keepOverdue ? 0 : NowValue();
  ForEachLine(QStringView(text), [&](QStringView line) {
    std::optional<BackupJob> parsed = ParseLine(line, defaultPassword);
    if (!parsed) return;
    table.push_back(std::move(*parsed));
    BackupJob& job = table.back();
    job.Index = static_cast<qint32>(table.size() - 1);
    job.ListPosition = job.Index + 1;
    result.anyLoaded = true;

    // A run missed while the program was not running: inactive jobs move on silently,
    // active ones are offered to the user, who may run them now (they stay due) or later.
    if (keepOverdue) return;
    if (!(job.NextRun < now)) return;
    const DateValue missed = job.NextRun;
    const DateValue next = ScheduleNextRun(job);
    if (!job.Active) {
      job.NextRun = next;
      result.nextRunChanged = true;
      return;
    }
    // After a prompt ran out of time nobody is there to answer: its answer holds for the rest.
    if (!promptTimedOut) {
      const OverdueAnswer answer =
          Prompts().AskOverdue(OverdueMessage(job.Name, missed), kOverdueAction);
      lastChoseLater = answer.choseLater;
      promptTimedOut = answer.timedOut;
      now = NowValue();
    }
    if (lastChoseLater) {
      job.NextRun = next;
      result.nextRunChanged = true;
    }
  });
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

bool LoadJobSettings(std::vector<BackupJob>& table, JobFile& file) {
  table.clear();
  QByteArray bytes;
  const int err = ReadRegularFile(JobSettingsPath(), bytes);
  const bool missing = err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG;
  // A file that stands but could not be read: a save would replace every job in it by what
  // the table holds then. A later load that reads it (or finds none) clears this.
  file.unreadablePath = err != 0 && !missing ? JobSettingsPath() : QString();
  if (missing) return false;
  if (err) {
    ShowLoadError(err);
    return false;
  }
  if (bytes.isEmpty()) return false;
  const JobTableReadResult result = ReadJobTable(bytes, table, file.StartedFromCommandLine);
  if (result.nextRunChanged) SaveJobSettings(table, file);
  return result.anyLoaded;
}

bool SaveJobSettings(std::vector<BackupJob>& table, const JobFile& file) {
  if (!file.unreadablePath.isEmpty() && file.unreadablePath == JobSettingsPath()) return false;
  if (WriteFileAtomically(JobSettingsPath(), WriteJobTable(table), true) != 0) return false;
  // The records now hold what the file holds.
  for (BackupJob& job : table) {
    if (job.Deleted) continue;
    job.Name = OneLine(job.Name).trimmed();
    job.Source.Path = OneLine(job.Source.Path).trimmed();
    job.Destination.Path = OneLine(job.Destination.Path).trimmed();
    job.FileTypes = OneLine(job.FileTypes);
    job.Password = OneLine(job.Password);
  }
  return true;
}

}  // namespace qv
