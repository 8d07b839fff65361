/*
 * Converts exclusion rules to rows of display text and back, checks the text entered for a rule
 * and collects the drives a rule can name. RuleOfRow undoes the display form that RowOfRule and
 * RowOfPanel produce, and SaveExclusionRows writes the resulting rules and reloads them from the
 * file. The validators return a message, with an empty string meaning that the input is accepted.
 * Drive names come from the mount table: local ones are taken as they stand, network ones only
 * after a probe, with the caller's hooks and the stop flag in NetworkSearch steering that walk.
 */
#include "rules/exc_editing.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/mount_table.h"
#include "platform/path_helpers.h"
#include "util/error_text.h"

namespace qv {

const QString kFileNameChars = QStringLiteral("|\"<>/?*\\:");
const QString kFilePatternChars = QStringLiteral("|\"<>/\\:");
const QString kFolderNameChars = QStringLiteral("|\"<>\\?*");
const QString kFolderPatternChars = QStringLiteral("|\"<>\\:");

const QString kRuleOn = QStringLiteral("啟動");
const QString kRuleOff = QStringLiteral("關閉");

namespace {

// IsAllPattern compares with its own copy of this text, so the two must change together; otherwise
// a row showing it would be saved as a literal pattern.
const QString kAllShown = QStringLiteral("* ( 全部 )");
const QString kAll = QStringLiteral("*");
const QString kRoot = QStringLiteral("/");

bool HasAnyOf(const QString& text, const QString& chars) {
  for (const QChar c : chars)
    if (text.contains(c)) return true;
  return false;
}

void AppendOnce(QStringList& names, const QString& name) {
  if (!name.isEmpty() && !names.contains(name)) names.append(name);
}

}  // namespace

// The order of the set, not of the name, decides which character is reported: "a*b|" checked
// against kFileNameChars names "|".
QString CheckInvalidChars(const QString& name, const QString& chars) {
  const QString t = name.trimmed();
  if (t.isEmpty()) return QStringLiteral("檔案或資料夾並未設定");
  for (const QChar c : chars)
    if (t.contains(c, Qt::CaseInsensitive)) return QStringLiteral("Invalid Character - ") + c;
  return {};
}

QString DisplayPattern(const QString& text) {
  const QString t = text.trimmed();
  return (t.isEmpty() || t == kAll) ? kAllShown : t;
}

// Looks at the end of the output rather than at the input, so a run of any length leaves one star:
// "a***b" gives "a*b".
QString CollapseStars(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text)
    if (c != QLatin1Char('*') || !out.endsWith(QLatin1Char('*'))) out.append(c);
  return out;
}

// The root is tested first because "/" is not in kFolderNameChars and would otherwise count as a
// name. "Temp/" gives 1, "Te*p/" gives 2, and an empty value gives 1.
int FolderOptionOf(const QString& value) {
  if (value == kRoot) return 3;
  if (IsAllPattern(value)) return 0;
  return HasAnyOf(value, kFolderNameChars) ? 2 : 1;
}

int FileOptionOf(const QString& value) {
  if (IsAllPattern(value)) return 0;
  return HasAnyOf(value, kFileNameChars) ? 2 : 1;
}

QString ValidateFileChoice(int option, const QString& nameText, const QString& patternText) {
  QString problem;
  if (option == 1) problem = CheckInvalidChars(nameText, kFileNameChars);
  if (option == 2) problem = CheckInvalidChars(patternText, kFilePatternChars);
  return problem.isEmpty() ? QString() : QStringLiteral("檔案名稱無效：") + problem;
}

QString ValidateFolderChoice(int option, const QString& nameText, const QString& patternText,
                             const QString& folderValue) {
  QString problem;
  if (option == 1) problem = CheckInvalidChars(nameText, kFolderNameChars);
  if (option == 2) problem = CheckInvalidChars(patternText, kFolderPatternChars);
  if (!problem.isEmpty()) return QStringLiteral("資料夾名稱無效：") + problem;
  // Runs for every option, since it looks at the folder value itself and not at the two text
  // fields.
  if (folderValue.contains(QLatin1String("//")))
    return QStringLiteral("資料夾名稱請勿使用「//」，只要加入「/」即可。");
  return {};
}

QString ValidateDriveChoice(int fileOption, int folderOption, int driveOption) {
  if (fileOption == 0 && folderOption == 0 && driveOption == 0)
    return QStringLiteral(
        "磁碟機設定錯誤，指定磁碟機位置前請先確定檔案或資料夾排除設定是否正確，一旦設定錯誤備份會出"
        "問題。");
  return {};
}

ExcRow RowOfRule(const ExcRule& rule) {
  return {rule.Description, rule.Enabled ? kRuleOn : kRuleOff, DisplayPattern(rule.File),
          DisplayPattern(rule.Folder), DisplayPattern(rule.Drive)};
}

// Stars are collapsed before the display form is chosen, so "**" becomes "*" and is then shown as
// every file, folder or drive.
ExcRow RowOfPanel(const QString& description, bool enabled, const QString& file,
                  const QString& folder, const QString& drive) {
  return {description, enabled ? kRuleOn : kRuleOff, DisplayPattern(CollapseStars(file)),
          DisplayPattern(CollapseStars(folder)), DisplayPattern(CollapseStars(drive))};
}

ExcRule RuleOfRow(const ExcRow& row) {
  ExcRule rule;
  rule.Description = row.description;
  rule.Enabled = row.state.compare(kRuleOn, Qt::CaseInsensitive) == 0;
  rule.Drive = IsAllPattern(row.drive) ? kAll : row.drive;
  rule.Folder = IsAllPattern(row.folder) ? kAll : AddBackslash(row.folder);
  rule.File = IsAllPattern(row.file) ? kAll : row.file;
  // Must come last, as the keys are derived from the Drive, Folder and File set above.
  SetExcRuleKeys(rule);
  return rule;
}

SysError SaveExclusionRows(ExclusionRules& exclusions, const std::vector<ExcRow>& rows) {
  std::vector<ExcRule> rules;
  rules.reserve(rows.size());
  for (const ExcRow& row : rows) rules.push_back(RuleOfRow(row));
  const SysError error = SaveExclusionRules(exclusions.ExcHeaderLines, rules);
  // Reloading makes the rules in memory match what the file parses to; after a failed write they
  // keep their former state.
  if (error.ok()) LoadExclusions(exclusions);
  return error;
}

void FillLocalDrives(QStringList& names) {
  for (const MountEntry& e : MountTable())
    if (!IsPseudoFsType(e.fsType) && !IsNetworkFsType(e.fsType)) AppendOnce(names, e.mountPoint);
}

QString NetErrorQuestion(const QString& subject, const QString& errorText) {
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral("Error accessing computer ") + subject + crlf + crlf + errorText + crlf +
         crlf + QStringLiteral("Would you like to continue searching network") + crlf +
         QStringLiteral("for other network shares?");
}

// Neither stopped nor abort is reset here, so the caller must clear them before a new walk. If the
// second of three shares fails, Yes still adds the first and third, while No adds none.
void FillNetworkShares(NetworkSearch& search, QStringList& names, const NetWalkHooks& hooks,
                       bool afterRescan, bool& abort) {
  if (search.stopped) return;
  std::vector<NetShareRec>& shares = search.shares;
  shares.clear();
  for (const MountEntry& e : MountTable()) {
    if (search.stopped) break;
    if (!IsNetworkFsType(e.fsType)) continue;
    const SysError error = hooks.probe ? hooks.probe(e.mountPoint) : SysError();
    // Checked again because the flag may be set while the probe runs; its result is then dropped
    // and no question is asked.
    if (search.stopped) break;
    if (error.ok()) {
      shares.push_back({e.fsType, e.source, e.mountPoint});
      continue;
    }
    const QString subject = e.source.isEmpty() ? e.mountPoint : e.source;
    // Without an ask hook a failure counts as No and ends the walk. Cancel is offered only when
    // this is not a rescan.
    const NetAnswer answer = hooks.ask
                                 ? hooks.ask(NetErrorQuestion(subject, error.text()), !afterRescan)
                                 : NetAnswer::No;
    if (answer != NetAnswer::Yes) {
      search.stopped = true;
      if (answer == NetAnswer::Cancel) abort = true;
    }
  }
  if (search.stopped) return;
  for (const NetShareRec& share : shares) AppendOnce(names, share.mountPoint);
}

SysError ProbeMountPoint(const QString& mountPoint, const bool* stopped, int timeoutMs) {
  return ProbeFileSystem(mountPoint, timeoutMs,
                         [stopped] { return stopped != nullptr && *stopped; });
}

}  // namespace qv
