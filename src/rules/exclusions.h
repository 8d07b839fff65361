#pragma once
// Exclusion rules: drives, folders and files that copy runs leave alone, kept in Exc.txt in
// the data folder.
#include <QString>
#include <QStringList>
#include <vector>

#include "rules/exc_keys.h"
#include "rules/exclusion_match.h"
#include "util/sys_error.h"

namespace qv {

struct ExcRule {
  bool Enabled = false;
  QString Description;
  QString Drive;   // "*" for every drive, else a mount point or "//server/share"
  QString Folder;  // folder pattern: "*", "/Recycler/", "Temp/", "Temp", "" ...
  QString File;    // file-name pattern; "*" for every file
  QString DriveKey;
  QString FolderKey;
  QString FileKey;
};

// The rules of Exc.txt as the program holds them, and whether copy runs apply them.
struct ExclusionRules {
  // Every rule, in file order.
  std::vector<ExcRule> ExcRules;
  // The rules whose File is "*", in file order.
  std::vector<ExcRule> ExcFolderRules;
  // Comment and empty lines standing before the first rule line, in file order.
  QStringList ExcHeaderLines;
  // The rules apply to copy runs (the ExcEnabled option).
  bool ExclusionsEnabled = false;
  // The drives the rule editor offers: built when the editor opens and finds none, and on a
  // rescan; kept between openings of the editor.
  QStringList ExcDriveNames;
};

// Exc.txt in the data folder.
QString ExclusionsFilePath();

// Reads Exc.txt into the three lists of rules, replacing them; ExclusionsEnabled is left as
// it is. A missing file, or one shorter than 10 bytes, is first replaced by the built-in
// rules; so is one that cannot be opened, and when even that cannot be read the lists stay
// empty.
void LoadExclusions(ExclusionRules& exclusions);

// Replaces Exc.txt by the built-in rules. False when it could not be written.
bool WriteDefaultExclusions();

// Sets DriveKey, FolderKey and FileKey from Drive, Folder and File.
void SetExcRuleKeys(ExcRule& rule);

// True for "*" and for the editor's display form of it (without regard to case).
bool IsAllPattern(const QString& text);

// The written form of one rule, without its line end: Description, "True" or "False",
// Drive ("*" for every drive), Folder ("*" for every folder, else with a trailing "/"), File
// ("*" for every file), each followed by TAB. TAB, CR and LF inside a field become blanks so
// that the line reads back as the same fields.
QString ExcRuleLine(const ExcRule& rule);

// The header lines, then the written form of each rule, each line ended by CR LF, in the
// system code page; Exc.txt is replaced whole or not at all. Returns the failure.
SysError SaveExclusionRules(const QStringList& headerLines, const std::vector<ExcRule>& rules);

}  // namespace qv
