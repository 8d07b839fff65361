/*
 * Turns a job's two run dates into display text by way of a general date text; each is read on its
 * own, so two unreadable dates bring two messages.
 */
#include "run/summary_dates.h"

#include "util/locale_text.h"
#include "util/prompter.h"

namespace qv {

QString FormatDateText(const QString& dateText) {
  const std::optional<QString> text = LongDateText(dateText);
  if (text) return *text;
  Prompts().ShowMessage(QStringLiteral("非正確的日期格式！"), MsgIcon::Information);
  return QString();
}

SummaryDates JobSummaryDates(const BackupJob& job) {
  SummaryDates dates;
  dates.runStart = FormatDateText(GeneralDateText(job.RunStart));
  dates.nextRun = FormatDateText(GeneralDateText(job.NextRun));
  return dates;
}

}  // namespace qv
