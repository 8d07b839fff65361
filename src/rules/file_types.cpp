#include "rules/file_types.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/read_file.h"
#include "rules/default_files.h"
#include "rules/text_lines.h"
#include "util/text_codec.h"

namespace qv {

namespace {

const QChar kTab = QLatin1Char('\t');

// TAB, CR and LF would change the fields or lines of the file when read back.
QString Flat(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c == kTab || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return out;
}

}  // namespace

QString FileTypesFilePath() { return DataFilePath(QStringLiteral("FileType.txt")); }

FileTypeList AllFilesList() { return {QStringLiteral("*.*"), QStringLiteral("所有檔案")}; }

void WriteDefaultFileTypes() {
  WriteBuiltInFile(QStringLiteral("FILEFILTERS"), FileTypesFilePath());
}

// A real list file holds a few dozen lists; reading stops at this many, so that a file of
// millions of tiny lines cannot take memory far beyond its size.
constexpr size_t kMaxFileTypeLists = 10000;

void LoadFileTypeLists(std::vector<FileTypeList>& table) {
  std::vector<FileTypeList> loaded = {AllFilesList()};
  QString text;
  {
    QByteArray bytes;
    bool read = ReadRegularFile(FileTypesFilePath(), bytes) == 0;
    if (!read) {
      WriteDefaultFileTypes();
      read = ReadRegularFile(FileTypesFilePath(), bytes) == 0;
    }
    if (read) text = FromSystemCodePage(bytes);
  }
  size_t lists = 1;
  ForEachLine(text, [&](QStringView line) { lists += line.contains(kTab); });
  loaded.reserve(std::min(lists, kMaxFileTypeLists + 1));
  ForEachLine(text, [&](QStringView line) {
    if (loaded.size() > kMaxFileTypeLists) return;
    const qsizetype tab = line.indexOf(kTab);
    if (tab < 0) return;
    qsizetype end = line.indexOf(kTab, tab + 1);
    if (end < 0) end = line.size();
    loaded.push_back({line.mid(tab + 1, end - tab - 1).toString(), line.left(tab).toString()});
  });
  table = std::move(loaded);
}

SysError SaveFileTypeLists(const std::vector<FileTypeList>& table) {
  QString text;
  for (size_t i = 1; i < table.size(); ++i) {
    const FileTypeList& list = table[i];
    if (list.Name.isEmpty() || list.Patterns.isEmpty()) continue;
    text += Flat(list.Name);
    text += kTab;
    text += Flat(list.Patterns);
    text += QStringLiteral("\r\n");
  }
  return WriteFileAtomically(FileTypesFilePath(), ToSystemCodePage(text));
}

}  // namespace qv
