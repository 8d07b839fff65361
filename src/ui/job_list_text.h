#pragma once
// The texts of the main window's job list: the fourteen cells of a job's row and the row's
// tool tip.
#include <QString>
#include <QStringList>

#include "util/date_value.h"

namespace qv {
struct BackupJob;
}

namespace qv::ui {

constexpr int kJobColumnCount = 14;

// A date cell: the general date-time text, empty for 0.
QString JobDateCell(DateValue value);
// The job's refused week days as abbreviated day names joined by ", "; "不指定" when none.
QString RefusedDaysText(const BackupJob& job);
// "每 " + the non-zero interval parts + "備份一次".
QString IntervalText(const BackupJob& job);
// The fourteen cells of the job's row, in column order.
QStringList JobRowTexts(const BackupJob& job);
// The tool tip of a row: fourteen labelled lines joined by CR LF. Missing cells are empty.
QString JobInfoTip(const QStringList& cells);

}  // namespace qv::ui
