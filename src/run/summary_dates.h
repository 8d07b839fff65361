#pragma once
// The dates of a run's summary block, told to the user when one cannot be read.
#include <QString>

#include "logs/run_log.h"
#include "model/backup_job.h"

namespace qv {

// The long form of a date text (LongDateText); when the text is no date, shows
// "非正確的日期格式！" and gives an empty text.
QString FormatDateText(const QString& dateText);

// The job's RunStart and NextRun for its summary, each through FormatDateText.
SummaryDates JobSummaryDates(const BackupJob& job);

}  // namespace qv
