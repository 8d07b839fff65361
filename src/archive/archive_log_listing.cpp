#include "archive/archive_log_listing.h"

#include "archive/archive_commands.h"
#include "archive/compressed_backup.h"
#include "archive/seven_zip.h"
#include "engine/run_context.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "paths/date_tags.h"
#include "platform/path_helpers.h"
#include "util/locale_text.h"

namespace qv {
namespace {
constexpr qsizetype kNameColumn = 55;  // the name follows this column
const QString kCrLf = QStringLiteral("\r\n");
}  // namespace

QString ListingRule() {
  return QStringLiteral(
      "--------------- ------- ---------- -------- ---------- "
      "------------------------------------");
}

QString ListingHeader(const QString& archivePath) {
  return QStringLiteral("壓縮檔名稱：") + archivePath + kCrLf + kCrLf + ListingRule() + kCrLf +
         QStringLiteral("  檔 案 大 小    類 型    日  期    時  間   CRC 校驗  檔 案 名 稱") +
         kCrLf + ListingRule();
}

QString ListingEntryLine(qint64 size, const QString& type, const QString& dateTime,
                         const QString& crc, const QString& name) {
  // Each field right-aligned up to its last column: 15, 22, 43, 53.
  QString line = GroupedInteger(size).rightJustified(15);
  line += type.rightJustified(22 - 15);
  line += dateTime.rightJustified(43 - 22);
  line += crc.rightJustified(53 - 43);
  line += QString(kNameColumn - 53, QLatin1Char(' '));
  return line + name;
}

QString ListingTotals(qint32 entries) {
  return ListingRule() + kCrLf + QString(kNameColumn, QLatin1Char(' ')) +
         QStringLiteral("檔案 / 資料夾總計： ") + QString::number(entries) + QStringLiteral(" 個") +
         kCrLf + ListingRule() + kCrLf;
}

void WriteArchiveListing(RunContext& run, LogList& list, const QString& archivePath,
                         const BackupJob& job) {
  ClsArc arc;
  arc.SetListingPassword(RunArchivePassword(run));
  bool listed = arc.CheckFile(archivePath) >= 0;
  if (listed) {
    arc.OpenArchive(archivePath);
    listed = arc.ArrayCount() >= 0;
  }
  ForgetArchiveListing();
  // The log is opened in every case, so that the row below names this run's log (with the
  // notes of the run, if any) and never the log of an earlier run.
  if (run.log != nullptr) run.log->Open();
  QStringList& notes = run.archiveNotes;
  for (const QString& note : notes) run.Log(note);
  notes.clear();
  if (listed) {
    run.Log(QString());
    run.Log(QStringLiteral("來源資料夾：") + job.Source.Path);
    run.Log(QStringLiteral("目標資料夾：") + ExpandDateTags(job.Destination.Path) +
            GetSourceFolderName(job.Source.Path));
    run.Log(ListingHeader(archivePath));
    for (qint32 i = 0; i <= arc.ArrayCount(); ++i) {
      const QString name = arc.FileName(i);
      if (name.isEmpty()) continue;
      run.Log(ListingEntryLine(arc.FileSize(i).toLongLong(), arc.FileType(i), arc.FileDateTime(i),
                               arc.FileCRC(i), name));
    }
    run.Log(ListingTotals(arc.ArrayCount() + 1));
  }
  if (run.log != nullptr) run.log->Close();

  LogRow row;
  row.fields[0] = job.Name;
  row.fields[1] = job.Interrupted ? QStringLiteral("備份中斷") : QStringLiteral("備份完成");
  row.fields[2] = QString::number(arc.ArrayCount() + 1);
  row.fields[3] = QStringLiteral("---");
  row.fields[4] = QStringLiteral("---");
  row.fields[5] = GeneralDateText(job.RunStart);
  row.fields[6] = GeneralDateText(job.NextRun);
  row.fields[7] = run.log != nullptr ? run.log->FilePath() : QString();
  AddLogRowTexts(list, row);
}

}  // namespace qv
