/*
 * Puts the prompts around the unpacking of an archive. ListArchives gets a path from the user, and
 * ExtractArchive hands it to UnpackArchive together with a callback for the password. The report
 * that comes back is turned into messages only after the extraction has ended.
 */
#include "run/restore_archive.h"

#include <QFileInfo>
#include <QStringList>

#include "archive/archive_restore.h"
#include "util/prompter.h"

namespace qv {
namespace {

constexpr std::size_t kNamesShown = 10;

// Lists at most kNamesShown names, so that a long list cannot outgrow the message. The closing
// line gives the total, not the rest: 12 names give 10 lines and then 12 as the count.
QString NamesText(const std::vector<QByteArray>& names) {
  QStringList lines;
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i)
    lines.append(QString::fromUtf8(names[i]));
  if (names.size() > kNamesShown) lines.append(QStringLiteral("……共 %1 個檔案").arg(names.size()));
  return lines.join(QStringLiteral("\r\n"));
}

std::optional<QString> AskArchivePassword(const PasswordRequest& request) {
  const QString prompt = request.retry
                             ? QStringLiteral("密碼不正確，請重新輸入壓縮檔「%1」的密碼：")
                             : QStringLiteral("請輸入壓縮檔「%1」的密碼：");
  return Prompts().AskPassword(prompt.arg(request.archiveName));
}

// The findings are tested one by one, so one extraction can bring up several messages; only the
// two texts for a damaged archive exclude each other.
void ShowReport(const QString& archivePath, const ExtractionReport& report) {
  const QString name = QFileInfo(archivePath).fileName();
  if (!report.noWorkFolderIn.isEmpty())
    Prompts().ShowMessage(
        QStringLiteral("無法在「%1」中建立暫存資料夾，未還原任何檔案。").arg(report.noWorkFolderIn),
        MsgIcon::Exclamation);
  // Damage without names means that the archive as a whole could not be read; with names, just
  // those files failed their check and the others were restored.
  if (report.damaged && report.damagedNames.empty())
    Prompts().ShowMessage(
        QStringLiteral("壓縮檔「%1」已損壞，無法讀取，未還原任何檔案。").arg(name),
        MsgIcon::Exclamation);
  else if (report.damaged)
    Prompts().ShowMessage(
        QStringLiteral("壓縮檔「%1」已損壞（不是密碼錯誤）。下列檔案未通過檢查，沒有還原，"
                       "其餘檔案已還原：")
                .arg(name) +
            QStringLiteral("\r\n\r\n") + NamesText(report.damagedNames),
        MsgIcon::Exclamation);
  if (!report.unwrittenNames.empty())
    Prompts().ShowMessage(QStringLiteral("下列檔案無法寫入，沒有還原：") +
                              QStringLiteral("\r\n\r\n") + NamesText(report.unwrittenNames),
                          MsgIcon::Exclamation);
  if (report.wrongPassword)
    Prompts().ShowMessage(
        QStringLiteral("密碼不正確，未還原任何檔案。若確定密碼無誤，則是壓縮檔已損壞。"),
        MsgIcon::Exclamation);
}

}  // namespace

QString ListArchives(const QString& folder) {
  const QStringList paths = ArchivesIn(folder);
  // A folder named like an archive is no archive: without one there is nothing to choose.
  if (paths.isEmpty()) return {};
  return Prompts().ChoosePath(QStringLiteral("請選擇已存在的壓縮備份檔"), paths);
}

void ExtractArchive(RunContext& run, const QString& archivePath, const QString& targetFolder) {
  // The argument is evaluated first: password prompts come up during the unpacking, the report
  // after it.
  ShowReport(archivePath, UnpackArchive(run, archivePath, targetFolder, AskArchivePassword));
}

}  // namespace qv
