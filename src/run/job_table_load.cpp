/*
 * Loads the job table and imports another one, and turns the outcomes into prompts. A load reads
 * the table, asking about overdue jobs through a callback while it reads, then tells uncertain
 * dates and last keeps the moves. An import first replaces the stored settings and then goes
 * through the same load, so imported jobs raise the same questions. The JobFile passed along
 * remembers which dates were already told.
 */
#include "run/job_table_load.h"

#include <QStringList>
#include <QStringView>
#include <cstring>

#include "util/locale_text.h"
#include "util/prompter.h"
#include "util/stored_date.h"

namespace qv {
namespace {

const QString kOverdueMessage =
    QStringLiteral("Quorvane發現到【%Job%】在【%JobStart%】時間內並未做備份，您要：");
const QString kOverdueAction = QStringLiteral("立刻備份");
const QString kLoadErrorText = QStringLiteral("無法載入設定，錯誤的原因如下：");

QString OverdueMessage(const QString& name, DateValue missed) {
  // One pass, so that a name holding "%JobStart%" stays as it is.
  QString out;
  const QString job = QStringLiteral("%Job%");
  const QString start = QStringLiteral("%JobStart%");
  // The loop has no step of its own: each branch moves i past what it used, a whole placeholder or
  // one character. Inserted text goes to out only and is not scanned again.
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

OverdueAnswer AskOverdue(const BackupJob& job, DateValue missed) {
  return Prompts().AskOverdue(OverdueMessage(job.Name, missed), kOverdueAction);
}

// Dates that read as different days under the locales that may have written them (an earlier
// version wrote its locale's own form) are told once each, with the reading taken.
void TellUncertainDates(const std::vector<BackupJob>& table,
                        const std::vector<UncertainDate>& uncertain, JobFile& file) {
  QString lines;
  for (const UncertainDate& d : uncertain) {
    const QString name = table[static_cast<size_t>(d.job)].Name;
    // The key joins job name, which of the two dates it is, and the text as written. The same text
    // is thus told separately for the next and the last run, and a date whose text has changed is
    // told again.
    const QString key =
        name + QLatin1Char('\t') + QString::number(d.nextRun) + QLatin1Char('\t') + d.text;
    if (file.toldDates.contains(key)) continue;
    file.toldDates.insert(key);
    QStringList readings;
    for (DateValue v : d.readings) readings << StoredDateText(v);
    lines +=
        QStringLiteral("【%1】的%2「%3」可讀作 %4，已%5讀作 %6。\r\n")
            .arg(name, d.nextRun ? QStringLiteral("下次執行時間") : QStringLiteral("上次執行時間"),
                 d.text, readings.join(QStringLiteral(" 或 ")),
                 d.byUserLocale ? QStringLiteral("依目前的地區設定")
                                : QStringLiteral("取較早的時間，"),
                 StoredDateText(d.taken));
  }
  // Without this, a load whose uncertain dates were all told before would show a message with no
  // dates in it.
  if (lines.isEmpty()) return;
  Prompts().ShowMessage(
      QStringLiteral("備份設定檔中有以其他地區設定寫下的日期，無法確定月與日的順序：") +
          QStringLiteral("\r\n\r\n") + lines +
          QStringLiteral("\r\n請在編輯備份排程中確認這些備份排程的時間。"),
      MsgIcon::Information);
}

// The code is an errno value, shown as its number and the system's text for it. strerror answers
// in the locale's 8-bit encoding, hence fromLocal8Bit.
void ShowLoadError(SysError error) {
  const int err = error.code();
  Prompts().ShowMessage(kLoadErrorText + QStringLiteral("\r\n\r\n") + QString::number(err) +
                            QStringLiteral(" ( ") + QString::fromLocal8Bit(std::strerror(err)) +
                            QStringLiteral(" )"),
                        MsgIcon::Critical);
}

}  // namespace

bool LoadJobSettings(std::vector<BackupJob>& table, JobFile& file) {
  const JobLoadResult load = ReadJobSettings(table, file, AskOverdue);
  if (load.readError) {
    ShowLoadError(load.readError);
    return false;
  }
  // The uncertain dates name their jobs by position in table as it was just read, so they are told
  // before table is passed on to KeepLoadMoves.
  TellUncertainDates(table, load.read.uncertainDates, file);
  KeepLoadMoves(table, file, load);
  return load.read.anyLoaded;
}

JobImportResult ImportJobSettings(std::vector<BackupJob>& table, JobFile& file, const QString& path,
                                  const std::function<void(bool anyLoaded)>& afterLoad) {
  JobImportResult result;
  // ImportJobFile gets only the path, so in each case that returns here table and file are as the
  // caller left them, and the result keeps its default values.
  switch (ImportJobFile(path)) {
    case JobImportOutcome::Written:
      break;
    case JobImportOutcome::NoJobLine:
      Prompts().ShowMessage(
          QStringLiteral("所選的檔案沒有任何備份排程，沒有匯入。目前的備份設定維持不變。"),
          MsgIcon::Information);
      return result;
    case JobImportOutcome::TableNotKept:
      Prompts().ShowMessage(
          QStringLiteral(
              "無法保留目前的備份設定（Backup.rtm.bak），沒有匯入。目前的備份設定維持不變。"),
          MsgIcon::Critical);
      return result;
    case JobImportOutcome::Unreadable:
    case JobImportOutcome::NotWritten:
      return result;
  }
  // Set before the load, and kept if the load fails: written with anyLoaded false means that the
  // stored settings were replaced but no job came out of them.
  result.written = true;
  result.anyLoaded = LoadJobSettings(table, file);
  // Calling an empty std::function would throw, so the callback is tested first. It runs before
  // the restart message, when table already holds the new jobs.
  if (afterLoad) afterLoad(result.anyLoaded);
  Prompts().ShowMessage(QStringLiteral("請重新啟動本軟體以檢查相關備份設定的完整性。"),
                        MsgIcon::Information);
  return result;
}

}  // namespace qv
