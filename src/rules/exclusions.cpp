#include "rules/exclusions.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/own_files.h"
#include "platform/read_file.h"
#include "rules/default_files.h"
#include "rules/text_lines.h"
#include "util/text_codec.h"

namespace qv {

namespace {

const QChar kTab = QLatin1Char('\t');
const QString kCrLf = QStringLiteral("\r\n");
const QString kAll = QStringLiteral("*");
constexpr qint64 kShortestFile = 10;

// Reads Exc.txt, putting the built-in rules in place first when it is missing or too short,
// and once more when it cannot be read.
bool OpenExclusionsFile(QByteArray& bytes) {
  const QString path = ExclusionsFilePath();
  if (!PathExists(path) || PathSize(path) < kShortestFile) WriteDefaultExclusions();
  if (ReadRegularFile(path, bytes) == 0) return true;
  WriteDefaultExclusions();
  return ReadRegularFile(path, bytes) == 0;
}

bool IsCommentLine(QStringView line) {
  return line.isEmpty() || line[0] == QLatin1Char('#') || line[0] == QLatin1Char(';');
}

// The first five TAB-separated fields of a line; false when it has fewer.
bool FirstFiveFields(QStringView line, QStringView (&fields)[5]) {
  int count = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i < line.size() && count < 5; ++i) {
    if (line[i] != kTab) continue;
    fields[count++] = line.mid(start, i - start);
    start = i + 1;
  }
  if (count < 4) return false;
  if (count == 4) fields[4] = line.mid(start);
  return true;
}

// The trimmed field; "*" when it is empty (shared, like every "*").
QString FieldOrAll(QStringView field) {
  const QStringView t = TrimBlanks(field);
  return (t.isEmpty() || t == kAll) ? kAll : t.toString();
}

// A field of the written form: line structure characters become blanks.
QString Flat(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c == kTab || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return out;
}

QString AllOr(const QString& value) {
  const QString t = TrimBlanks(value).toString();
  return (t.isEmpty() || IsAllPattern(t)) ? kAll : value;
}

}  // namespace

QString ExclusionsFilePath() { return DataFilePath(QStringLiteral("Exc.txt")); }

bool WriteDefaultExclusions() {
  return WriteBuiltInFile(QStringLiteral("EXCLUSIONS"), ExclusionsFilePath());
}

void SetExcRuleKeys(ExcRule& rule) {
  rule.DriveKey = rule.Drive.toLower();
  rule.FolderKey = NormalizeFolderPattern(rule.Folder);
  rule.FileKey = rule.File.toLower();
}

// A real rule file holds a few dozen rules; a file of millions of tiny lines must not
// take memory far beyond its size, so reading stops at this many rules.
constexpr size_t kMaxExcRules = 10000;

void LoadExclusions(ExclusionRules& exclusions) {
  exclusions.ExcRules.clear();
  exclusions.ExcFolderRules.clear();
  exclusions.ExcHeaderLines.clear();

  QString text;
  {
    QByteArray bytes;
    if (!OpenExclusionsFile(bytes)) return;
    text = FromSystemCodePage(bytes);
  }

  // Room for every line that can be a rule, so that the table is not grown by copying.
  size_t candidates = 0;
  ForEachLine(text, [&](QStringView line) { candidates += line.count(kTab) >= 4; });
  std::vector<ExcRule> rules;
  rules.reserve(std::min(candidates, kMaxExcRules));
  QStringList header;
  ForEachLine(text, [&](QStringView raw) {
    if (rules.size() >= kMaxExcRules || size_t(header.size()) >= kMaxExcRules) return;
    const QStringView line = TrimBlanks(raw);
    if (IsCommentLine(line)) {
      if (rules.empty()) header.append(line.toString());
      return;
    }
    QStringView f[5];
    if (!FirstFiveFields(line, f)) return;
    ExcRule rule;
    rule.Description = TrimBlanks(f[0]).toString();
    rule.Enabled = TrimBlanks(f[1]).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    rule.Drive = FieldOrAll(f[2]);
    const QStringView folder = TrimBlanks(f[3]);
    rule.Folder = folder == kAll ? kAll : folder.toString();
    rule.File = FieldOrAll(f[4]);
    rules.push_back(std::move(rule));
  });

  text.clear();
  size_t folderRules = 0;
  for (ExcRule& rule : rules) {
    SetExcRuleKeys(rule);
    folderRules += rule.File == kAll;
  }
  exclusions.ExcFolderRules.reserve(folderRules);
  for (const ExcRule& rule : rules)
    if (rule.File == kAll) exclusions.ExcFolderRules.push_back(rule);
  exclusions.ExcRules = std::move(rules);
  exclusions.ExcHeaderLines = std::move(header);
}

bool IsAllPattern(const QString& text) {
  return text == kAll || text.compare(QStringLiteral("* ( 全部 )"), Qt::CaseInsensitive) == 0;
}

QString ExcRuleLine(const ExcRule& rule) {
  QString folder = AllOr(rule.Folder);
  if (folder != kAll && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QString line = Flat(rule.Description);
  line += kTab;
  line += rule.Enabled ? QStringLiteral("True") : QStringLiteral("False");
  line += kTab;
  line += Flat(AllOr(rule.Drive));
  line += kTab;
  line += Flat(folder);
  line += kTab;
  line += Flat(AllOr(rule.File));
  line += kTab;
  return line;
}

SysError SaveExclusionRules(const QStringList& headerLines, const std::vector<ExcRule>& rules) {
  QString text;
  for (const QString& line : headerLines) {
    text += line;
    text += kCrLf;
  }
  for (const ExcRule& rule : rules) {
    text += ExcRuleLine(rule);
    text += kCrLf;
  }
  return WriteFileAtomically(ExclusionsFilePath(), ToSystemCodePage(text));
}

}  // namespace qv
