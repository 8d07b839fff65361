#pragma once
// One backup run of one job, from the reset of the counters to the saved job table.
#include <QString>
#include <QtGlobal>

namespace qv {

struct BackupJob;

void RunJob(BackupJob& job);

// Text after the last separator (one trailing separator dropped); the first character
// when there is none.
QString GetSourceFolderName(const QString& path);
quint64 ElapsedTicks(quint64 start);
QString ElapsedText(quint64 milliseconds);

}  // namespace qv
