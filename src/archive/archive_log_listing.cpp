/*
 * Writes the entries of an archive to the run log as a table with fixed columns, then adds a row
 * for the run to the log list. WriteArchiveListing gets the listing with the run's password, opens
 * the log, writes the waiting notes and then the table, whose lines come from the formatting
 * functions above it. Without entries the table is left out, but the notes and the row are still
 * written.
 */
#include "archive/archive_log_listing.h"

#include <algorithm>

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
// The dash groups before the name in ListingRule, with their blanks, are also 55 wide; change both
// together.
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
  // Each width is the distance from the end of the field before: "7-Zip" gets two blanks in front
  // to fill 7. An empty date still takes its 21 columns, so the CRC stays in place.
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

QString DosDateTimeText(quint16 date, quint16 time) {
  if (date == 0) return {};
  // Written digit by digit: one archive entry after another, this is on a hot path.
  char16_t text[19];
  // Fills the digits from the last to the first, which gives leading zeros: the month 5 becomes
  // "05".
  auto put = [&text](int at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = char16_t(u'0' + value % 10);
  };
  put(0, 1980 + (date >> 9), 4);
  text[4] = u'/';
  put(5, (date >> 5) & 15, 2);
  text[7] = u'/';
  put(8, date & 31, 2);
  text[10] = u' ';
  put(11, time >> 11, 2);
  text[13] = u':';
  put(14, (time >> 5) & 63, 2);
  text[16] = u':';
  // Seconds are stored in steps of two, so 14:05:07 comes back as 14:05:06.
  put(17, (time & 31) * 2, 2);
  return QString(reinterpret_cast<const QChar*>(text), 19);
}

QString CrcText(quint32 crc) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // The text may start uninitialized because the loop writes all eight places, lowest digit last
  // in the text: 0x1A2B puts B in place 7 and zeros in places 0 to 3.
  QString text(8, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (int i = 7; i >= 0; --i, crc >>= 4) out[i] = kDigits[crc & 0xF];
  return text;
}

void WriteArchiveListing(RunContext& run, LogList& list, const QString& archivePath,
                         const BackupJob& job) {
  const std::optional<QString> password = RunArchivePassword(run);
  std::shared_ptr<const ArchiveListing> listing;
  // When the check does not find an archive, the listing stays null and the count is 0.
  if (IsArchive(CheckArchive(archivePath, password)))
    listing = SharedArchiveListing(archivePath, password);
  // Capped before the cast, so that the count cannot turn negative.
  const qint32 entries =
      listing ? qint32(std::min<std::size_t>(listing->entries.size(), 0x7FFFFFFF)) : 0;
  const bool listed = entries > 0;
  // The shared pointer held here keeps the entries alive for the loop below.
  ForgetArchiveListing();
  // The log is opened in every case, so that the row below names this run's log (with the
  // notes of the run, if any) and never the log of an earlier run.
  if (run.log != nullptr) run.log->Open();
  // A reference, so that clearing it empties the run's own list and a later call does not write
  // the same notes again.
  QStringList& notes = run.archiveNotes;
  for (const QString& note : notes) run.Log(note);
  notes.clear();
  if (listed) {
    run.Log(QString());
    run.Log(QStringLiteral("來源資料夾：") + job.Source.Path);
    run.Log(QStringLiteral("目標資料夾：") + ExpandDateTags(job.Destination.Path) +
            GetSourceFolderName(job.Source.Path));
    run.Log(ListingHeader(archivePath));
    const QString type = QStringLiteral("7-Zip");
    for (qint32 i = 0; i < entries; ++i) {
      const SevenZipEntry& e = listing->entries[std::size_t(i)];
      // A nameless entry gets no line but still counts in the total and in the row.
      if (e.fileName.isEmpty()) continue;
      run.Log(ListingEntryLine(e.originalSize, type, DosDateTimeText(e.date, e.time),
                               CrcText(e.crc), e.fileName));
    }
    run.Log(ListingTotals(entries));
  }
  if (run.log != nullptr) run.log->Close();

  // Built whether or not a table was written; without a listing the count reads "0", and without a
  // log the path is empty.
  LogRow row;
  row.fields[0] = job.Name;
  row.fields[1] = job.Interrupted ? QStringLiteral("備份中斷") : QStringLiteral("備份完成");
  row.fields[2] = QString::number(entries);
  row.fields[3] = QStringLiteral("---");
  row.fields[4] = QStringLiteral("---");
  row.fields[5] = GeneralDateText(job.RunStart);
  row.fields[6] = GeneralDateText(job.NextRun);
  row.fields[7] = run.log != nullptr ? run.log->FilePath() : QString();
  AddLogRowTexts(list, row);
}

}  // namespace qv
