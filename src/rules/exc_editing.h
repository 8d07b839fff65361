#pragma once
// The exclusion editor's rules that are not widgets: name checks, the display form of
// patterns, which panel option a stored value selects, the panel's validations, the rows of
// the rule list, and the drives offered for a rule (mount points, then the mounted network
// file systems that answer).
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "rules/exclusions.h"
#include "util/sys_error.h"

namespace qv {

// The characters a name may not hold, in the order in which they are looked for. "/" is the
// separator of folder values here, so the folder sets refuse "\" in its place.
extern const QString kFileNameChars;       // | " < > / ? * \ :
extern const QString kFilePatternChars;    // | " < > / \ :
extern const QString kFolderNameChars;     // | " < > \ ? *
extern const QString kFolderPatternChars;  // | " < > \ :

// "檔案或資料夾並未設定" for a name that is empty once trimmed; "Invalid Character - " and the
// first character of the set found in the name (without regard to case); empty when valid.
QString CheckInvalidChars(const QString& name, const QString& chars);

// The trimmed text; an empty text or "*" is shown as "* ( 全部 )".
QString DisplayPattern(const QString& text);
// Every run of two or more "*" reduced to one.
QString CollapseStars(const QString& text);

// Panel options. Folder: 0 every folder, 1 a folder name, 2 a folder pattern, 3 the root.
// File: 0 every file, 1 a file name, 2 a file-name pattern.
int FolderOptionOf(const QString& value);
int FileOptionOf(const QString& value);

// The validations of the panel; each gives the message that refuses the input, or empty.
QString ValidateFileChoice(int option, const QString& nameText, const QString& patternText);
// folderValue is what the panel reads as the folder.
QString ValidateFolderChoice(int option, const QString& nameText, const QString& patternText,
                             const QString& folderValue);
// driveOption: 0 every drive, 1 the chosen drive.
QString ValidateDriveChoice(int fileOption, int folderOption, int driveOption);

// One row of the rule list, as it shows: description, "啟動" / "關閉", then the display
// forms of file, folder and drive.
struct ExcRow {
  QString description;
  QString state;
  QString file;
  QString folder;
  QString drive;
};
extern const QString kRuleOn;   // "啟動"
extern const QString kRuleOff;  // "關閉"

ExcRow RowOfRule(const ExcRule& rule);
// The row the panel writes: runs of "*" in file, folder and drive reduced to one.
ExcRow RowOfPanel(const QString& description, bool enabled, const QString& file,
                  const QString& folder, const QString& drive);
// The rule a row saves: the display form of "every" becomes "*", a folder gets its
// trailing "/"; keys set.
ExcRule RuleOfRow(const ExcRow& row);

// Writes the header lines of exclusions and the rows to Exc.txt (whole or not at all) and
// reloads exclusions from it. Returns the failure; then nothing is reloaded.
SysError SaveExclusionRows(ExclusionRules& exclusions, const std::vector<ExcRow>& rows);

// Appends the mount points of the real local file systems (neither pseudo nor network), in
// the order of the mount table, each once.
void FillLocalDrives(QStringList& names);

// One mounted network file system that answered.
struct NetShareRec {
  QString fsType;
  QString source;      // the share as mounted ("//server/share", "server:/export")
  QString mountPoint;  // what a rule names as its drive
};
// One walk over the network shares, owned by the editor that runs it.
struct NetworkSearch {
  // While set, the walk ends at its next step and its results are not used.
  bool stopped = false;
  std::vector<NetShareRec> shares;  // the shares that answered
};

enum class NetAnswer { Yes, No, Cancel };

struct NetWalkHooks {
  // No error when the mounted file system answers. Must not hang.
  std::function<SysError(const QString& mountPoint)> probe;
  // The question after a failure; withCancel offers Cancel besides Yes and No.
  std::function<NetAnswer(const QString& text, bool withCancel)> ask;
};

// The question shown when a share does not answer.
QString NetErrorQuestion(const QString& subject, const QString& errorText);

// Unless search is stopped: walks the mounted network file systems in mount-table order,
// probing each; a failure asks whether to go on (any answer but Yes stops the walk, Cancel
// also sets abort). When the walk was not stopped, the mount points of the shares that
// answered are appended to names (each once).
void FillNetworkShares(NetworkSearch& search, QStringList& names, const NetWalkHooks& hooks,
                       bool afterRescan, bool& abort);

// Whether the file system mounted at mountPoint answers a status request within timeoutMs;
// the error (ETIMEDOUT when it did not answer, ECANCELED when *stopped, when given, was set
// before the request). A request that hangs is left behind on a thread of its own.
SysError ProbeMountPoint(const QString& mountPoint, const bool* stopped = nullptr,
                         int timeoutMs = 3000);

}  // namespace qv
