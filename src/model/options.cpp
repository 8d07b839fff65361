#include "model/options.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArrayView>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "model/autostart.h"
#include "model/backup_job.h"
#include "model/text_values.h"
#include "platform/atomic_file.h"
#include "platform/cpu_count.h"
#include "platform/file_system_kind.h"
#include "platform/own_files.h"
#include "platform/posix_fs.h"
#include "platform/read_file.h"

namespace qv {
namespace {

const QString kGroup = QStringLiteral("Settings");
const QString kFactoryArchivePassword = QStringLiteral("80962");

QString OptionalColumnKey(int index) { return QStringLiteral("OutWidth%1").arg(index); }

// The settings file is read and written in the INI layout of the platform's own store, but
// through a format of this program's own that keeps every value as text. The platform's
// reader decodes "@Variant(...)" payloads (a binary stream that can ask for gigabytes);
// this program only ever writes texts, so such values are never decoded: they read as
// absent and are written back as they were found.

bool IsHexDigit(char16_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// A key or section name as written: "\" stands for "/", "%XX" and "%UXXXX" for characters.
QString UnescapeIniKey(QByteArrayView raw) {
  const QString text = QString::fromUtf8(raw);
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\\')) {
      out += QLatin1Char('/');
      continue;
    }
    if (c == QLatin1Char('%') && i + 1 < text.size()) {
      const bool wide = text.at(i + 1) == QLatin1Char('U');
      const qsizetype first = i + (wide ? 2 : 1);
      const int digits = wide ? 4 : 2;
      if (first + digits <= text.size()) {
        char16_t code = 0;
        bool ok = true;
        for (int d = 0; d < digits; ++d) {
          const int v = HexValue(text.at(first + d).unicode());
          ok = ok && v >= 0;
          code = static_cast<char16_t>(code * 16 + (v < 0 ? 0 : v));
        }
        if (ok) {
          out += QChar(code);
          i = first + digits - 1;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}

void EscapeIniKey(const QString& key, QByteArray& out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const QChar qc : key) {
    const char16_t c = qc.unicode();
    if (c == '/') {
      out += '\\';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else if (c <= 0xFF) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += "%U";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
}

// The text of a value as written (quotes, backslash escapes, a line continued by a
// backslash); unquoted commas separate the items of a list.
struct IniText {
  QString text;
  QStringList items;
  bool isList = false;
};

// The escape whose letter stands at raw[i] (after a backslash) appended to text; returns the
// position after it. Any other escaped character is dropped; an escaped line break continues
// the line.
qsizetype AppendEscaped(QByteArrayView raw, qsizetype i, QString& text) {
  const char e = raw[i++];
  // Pairs of escape letter and character.
  static const char kCodes[] = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
  const char* code = nullptr;
  for (const char* p = kCodes; *p; p += 2) {
    if (*p == e) {
      code = p;
      break;
    }
  }
  if (code) {
    text += QLatin1Char(code[1]);
  } else if (e == 'x') {
    if (i < raw.size() && IsHexDigit(static_cast<uchar>(raw[i]))) {
      char16_t code16 = 0;
      while (i < raw.size() && IsHexDigit(static_cast<uchar>(raw[i])))
        code16 = static_cast<char16_t>(code16 * 16 + HexValue(static_cast<uchar>(raw[i++])));
      text += QChar(code16);
    }
  } else if (IsOctalDigit(e)) {
    char16_t code16 = static_cast<char16_t>(e - '0');
    while (i < raw.size() && IsOctalDigit(raw[i]))
      code16 = static_cast<char16_t>(code16 * 8 + (raw[i++] - '0'));
    text += QChar(code16);
  } else if (e == '\n' || e == '\r') {
    // A line continued: "\r\n" and "\n\r" count as one line break.
    if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e) ++i;
  }
  return i;
}

IniText UnescapeIniValue(QByteArrayView raw) {
  IniText v;
  QString& cur = v.text;
  // A byte order mark is a character of the text here, not a mark to drop.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  bool inQuotes = false;
  bool quoted = false;  // the current item had quotes: its trailing blanks are kept
  qsizetype keep = 0;   // trailing blanks are removed down to this length, not below
  bool ended = false;   // a backslash ended the text: its trailing blanks are kept
  qsizetype i = 0;
  const auto skipBlanks = [&] {
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
    keep = cur.size();
  };
  const auto chopBlanks = [&] {
    if (quoted) return;
    qsizetype n = cur.size();
    while (n > keep && (cur.at(n - 1) == QLatin1Char(' ') || cur.at(n - 1) == QLatin1Char('\t')))
      --n;
    cur.truncate(n);
  };
  skipBlanks();
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '\\') {
      if (++i >= raw.size()) {
        ended = true;
        break;
      }
      i = AppendEscaped(raw, i, cur);
      // Any other escaped character is dropped.
      keep = cur.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) skipBlanks();
    } else if (c == ',' && !inQuotes) {
      chopBlanks();
      v.isList = true;
      v.items.append(cur);
      cur.clear();
      quoted = false;
      ++i;
      skipBlanks();
    } else {
      qsizetype j = i + 1;
      while (j < raw.size() && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',') ++j;
      cur += utf8(raw.sliced(i, j - i));
      i = j;
    }
  }
  if (!ended) chopBlanks();
  if (v.isList) v.items.append(cur);
  return v;
}

// The value of a key: its text, or a list of texts. An encoded payload (which this
// program never writes) becomes a QVariantList of its texts as written, never decoded.
QVariant DecodeIniValue(QByteArrayView raw) {
  IniText v = UnescapeIniValue(raw);
  if (v.isList) {
    const auto encoded = [](const QString& item) {
      return item.startsWith(QLatin1Char('@')) && !item.startsWith(QLatin1String("@@"));
    };
    if (std::any_of(v.items.cbegin(), v.items.cend(), encoded))
      return QVariantList(v.items.cbegin(), v.items.cend());
    for (QString& item : v.items) {
      if (item.startsWith(QLatin1Char('@'))) item.remove(0, 1);
    }
    return v.items;
  }
  QString& s = v.text;
  if (!s.startsWith(QLatin1Char('@'))) return s;
  if (s.endsWith(QLatin1Char(')'))) {
    if (s.startsWith(QLatin1String("@String("))) return s.mid(8, s.size() - 9);
    for (const char* kind :
         {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point(", "@Invalid("}) {
      if (s.startsWith(QLatin1String(kind))) return QVariantList{s};
    }
  }
  if (s.startsWith(QLatin1String("@@"))) s.remove(0, 1);
  return s;
}

// A text as the store writes it: one starting with "@" gets another, one holding a null
// character is wrapped in "@String(...)".
QString StoredForm(const QString& text) {
  if (text.contains(QChar::Null)) return QStringLiteral("@String(") + text + QLatin1Char(')');
  if (text.startsWith(QLatin1Char('@'))) return QLatin1Char('@') + text;
  return text;
}

// Writes a value with quotes and backslash escapes so that it reads back as the same text.
// Payloads keep characters from U+007F on as "\x" escapes, as the platform's store does.
void EscapeIniText(const QString& s, QByteArray& out) {
  const bool payload = s.startsWith(QLatin1String("@ByteArray(")) ||
                       s.startsWith(QLatin1String("@Variant(")) ||
                       s.startsWith(QLatin1String("@DateTime("));
  const qsizetype start = out.size();
  bool needsQuotes = false;
  bool escapeHexDigit = false;  // after a numeric escape, a hex digit must be escaped too
  QStringEncoder utf8(QStringEncoder::Utf8);
  for (const QChar qc : s) {
    const char16_t c = qc.unicode();
    if (c == ';' || c == ',' || c == '=') needsQuotes = true;
    if (escapeHexDigit && IsHexDigit(c)) {
      out += "\\x" + QByteArray::number(c, 16);
      continue;
    }
    escapeHexDigit = false;
    switch (c) {
      case 0:
        out += "\\0";
        escapeHexDigit = true;
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      case '"':
      case '\\':
        out += '\\';
        out += static_cast<char>(c);
        break;
      default:
        // U+FEFF escaped too: the platform's reader drops it at the start of a text.
        if (c <= 0x1F || c == 0xFEFF || (payload && c >= 0x7F)) {
          out += "\\x" + QByteArray::number(c, 16);
          escapeHexDigit = true;
        } else {
          out += utf8(QStringView(&qc, 1));
        }
    }
  }
  if (needsQuotes || (out.size() > start && (out.at(start) == ' ' || out.back() == ' '))) {
    out.insert(start, '"');
    out += '"';
  }
}

// Reads the lines of an INI file: "[section]", "key=value", ";" comments. A quoted value
// may span lines. Sections are taken in name order, later keys replacing earlier ones.
bool ReadIni(QIODevice& device, QSettings::SettingsMap& map) {
  QByteArray all = device.readAll();
  QByteArrayView data(all);
  if (data.startsWith("\xef\xbb\xbf")) data = data.sliced(3);
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  QMap<QString, QList<std::pair<QString, QVariant>>> sections;
  QString section;
  qsizetype pos = 0;
  while (true) {
    while (pos < data.size() && isBlank(data[pos])) ++pos;
    if (pos >= data.size()) break;
    if (data[pos] == ';') {
      while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r') ++pos;
      continue;
    }
    const qsizetype start = pos;
    qsizetype equals = -1;
    bool inQuotes = false;
    while (pos < data.size()) {
      const char c = data[pos];
      if ((c == '\n' || c == '\r' || c == ';') && !inQuotes) break;
      ++pos;
      if (c == '=' && !inQuotes && equals < 0) {
        equals = pos - 1;
      } else if (c == '"') {
        inQuotes = !inQuotes;
      } else if (c == '\\' && pos < data.size()) {
        const char e = data[pos++];
        if (pos < data.size() &&
            ((e == '\n' && data[pos] == '\r') || (e == '\r' && data[pos] == '\n')))
          ++pos;
      }
    }
    const QByteArrayView line = data.sliced(start, pos - start);
    if (line.startsWith('[')) {
      qsizetype close = line.indexOf(']');
      if (close < 0) close = line.size();
      const QByteArrayView name = line.sliced(1, close - 1).trimmed();
      if (name.compare("general", Qt::CaseInsensitive) == 0) {
        section.clear();
      } else {
        section = name.compare("%general", Qt::CaseInsensitive) == 0
                      ? QString::fromLatin1(name.sliced(1))
                      : UnescapeIniKey(name);
        section += QLatin1Char('/');
      }
      sections[section];
      continue;
    }
    if (equals < 0) continue;
    // Keys as the store names them: no leading, trailing or doubled "/".
    const QString key = (section + UnescapeIniKey(line.first(equals - start).trimmed()))
                            .split(QLatin1Char('/'), Qt::SkipEmptyParts)
                            .join(QLatin1Char('/'));
    if (key.isEmpty()) continue;
    sections[section].append({key, DecodeIniValue(line.sliced(equals - start + 1))});
  }
  for (const auto& entries : std::as_const(sections))
    for (const auto& [key, value] : entries) map.insert(key, value);
  return true;
}

bool WriteIni(QIODevice& device, const QSettings::SettingsMap& map) {
  QMap<QString, QList<QSettings::SettingsMap::const_iterator>> sections;
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
    sections[slash < 0 ? QString() : it.key().left(slash)].append(it);
  }
  QByteArray out;
  for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
    if (!out.isEmpty()) out += '\n';
    QByteArray name;
    EscapeIniKey(s.key(), name);
    if (name.isEmpty())
      out += "[General]\n";
    else if (name.compare("general", Qt::CaseInsensitive) == 0)
      out += "[%General]\n";
    else
      out += '[' + name + "]\n";
    for (const auto& it : s.value()) {
      const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
      EscapeIniKey(slash < 0 ? it.key() : it.key().mid(slash + 1), out);
      out += '=';
      const QVariant& v = it.value();
      if (v.typeId() == QMetaType::QVariantList) {
        // A payload kept as found; one item is a single value.
        const QVariantList items = v.toList();
        for (qsizetype i = 0; i < items.size(); ++i) {
          if (i > 0) out += ", ";
          EscapeIniText(items.at(i).toString(), out);
        }
      } else if (v.typeId() == QMetaType::QStringList) {
        const QStringList items = v.toStringList();
        if (items.isEmpty()) out += "@Invalid()";
        for (qsizetype i = 0; i < items.size(); ++i) {
          if (i > 0) out += ", ";
          EscapeIniText(StoredForm(items.at(i)), out);
        }
      } else {
        EscapeIniText(StoredForm(v.toString()), out);
      }
      out += '\n';
    }
  }
  return device.write(out) == out.size();
}

}  // namespace

bool ParseIniText(const QByteArray& bytes, QSettings::SettingsMap& map) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  return ReadIni(buffer, map);
}

QByteArray IniText(const QSettings::SettingsMap& map) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  WriteIni(buffer, map);
  return buffer.data();
}

namespace {

// The store opens its file with a blocking open and reads it to the end: a pipe or a device
// standing as the file would hang the program. It is left only a regular file, or none.
bool StoreFileUsable() {
  sys::Fd fd;
  const SysError err = sys::OpenRegularFile(QFile::encodeName(OptionsFilePath()), fd);
  if (err.ok()) return true;
  if (err == EISDIR || err == EINVAL) return false;  // there, but no regular file
  return err != ENXIO;  // missing or unreadable: the store copes with that
}

}  // namespace

std::optional<QString> StoredOptionText(const QString& key) {
  QByteArray bytes;
  QSettings::SettingsMap map;
  if (ReadRegularFile(OptionsFilePath(), bytes) != 0 || !ParseIniText(bytes, map))
    return std::nullopt;
  const QVariant v = map.value(kGroup + QLatin1Char('/') + key);
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::QString) return v.toString();
  // An unquoted value with commas reads as a list.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return std::nullopt;
}

namespace {

bool ReadBool(const QString& key, bool fallback) {
  const std::optional<QString> text = StoredOptionText(key);
  if (!text) return fallback;
  return ParseBoolText(*text).value_or(fallback);
}

int ReadIndex(const QString& key, int last, int fallback) {
  const std::optional<QString> text = StoredOptionText(key);
  if (!text) return fallback;
  const std::optional<qint32> v = ParseInt32Text(*text);
  if (!v || *v < 0 || *v > last) return fallback;
  return *v;
}

// The stored RunWorkers; 0 when it is absent or outside 1..64.
int StoredRunWorkers() { return ReadIndex(QStringLiteral("RunWorkers"), kMaxRunWorkers, 0); }

// A settings file that is not a regular file is left alone: the option is not stored. The
// file is written whole, owner-only (it holds the default archive password). Writers take
// turns through the lock file the platform's store uses, so that two programs saving
// options at once keep each other's values.
void WriteText(const QString& key, const QString& value) {
  if (!StoreFileUsable()) return;
  const QString path = OptionsFilePath();
  MakeFolderPath(AbsoluteParent(path));
  WithLockFile(path + QStringLiteral(".lck"), [&] {
    QByteArray bytes;
    QSettings::SettingsMap map;
    const SysError err = ReadRegularFile(path, bytes);
    // A file there but unreadable is never replaced by one that lacks its other values.
    if (err != 0 && err != ENOENT) return;
    if (err == 0 && !ParseIniText(bytes, map)) return;
    const QString fullKey = kGroup + QLatin1Char('/') + key;
    if (map.value(fullKey) == QVariant(value) && err == 0) return;
    map.insert(fullKey, value);
    WriteFileAtomically(path, qv::IniText(map), /*ownerOnly=*/true);
  });
}

QString BoolText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

QString OptionsFilePath() {
  // Where the store keeps a user-scope file of organisation "Velmora", found without opening
  // the store (which would read the file).
  return UserConfigFolder() + QStringLiteral("/Velmora.ini");
}

bool StartWithSystemOption() { return ReadBool(QStringLiteral("Ostrevo"), false); }
void SetStartWithSystemOption(bool on) { WriteText(QStringLiteral("Ostrevo"), BoolText(on)); }

bool StartMinimizedOption() { return ReadBool(QStringLiteral("StartMin"), false); }
void SetStartMinimizedOption(bool on) { WriteText(QStringLiteral("StartMin"), BoolText(on)); }

bool NotifySuccessOption() { return ReadBool(QStringLiteral("NotifySuccess"), false); }
void SetNotifySuccessOption(bool on) { WriteText(QStringLiteral("NotifySuccess"), BoolText(on)); }

bool ExclusionsEnabledOption() { return ReadBool(QStringLiteral("ExcEnabled"), false); }
void SetExclusionsEnabledOption(bool on) {
  WriteText(QStringLiteral("ExcEnabled"), on ? QStringLiteral("-1") : QStringLiteral("0"));
}

int ProcessPriorityOption() {
  return ReadIndex(QStringLiteral("ProcessPriority"), 5, kNormalPriorityIndex);
}
void SetProcessPriorityOption(int index) {
  if (index < 0 || index > 5) return;
  WriteText(QStringLiteral("ProcessPriority"), QString::number(index));
}

int LogRestrictionsOption() { return ReadIndex(QStringLiteral("LogRestrictions"), 4, 3); }
void SetLogRestrictionsOption(int index) {
  if (index < 0 || index > 4) return;
  WriteText(QStringLiteral("LogRestrictions"), QString::number(index));
}

int DefaultRunWorkers(int usableCpus, bool slowDestination) {
  if (slowDestination) return kSlowDestinationRunWorkers;
  return std::clamp(usableCpus, 1, kMaxCpuRunWorkers);
}

bool IsSlowDestination(const QString& destination, quint32 fsKind) {
  return GetPathKind(destination) != kPathLocal || IsSlowFileSystemKind(fsKind);
}

int DefaultRunWorkers(const QString& destination) {
  // A remote path names no local folder to ask about.
  const quint32 fsKind = GetPathKind(destination) == kPathLocal ? FileSystemKindOf(destination) : 0;
  if (IsSlowDestination(destination, fsKind)) return DefaultRunWorkers(0, true);
  return DefaultRunWorkers();
}

int DefaultRunWorkers() { return DefaultRunWorkers(UsableCpuCount(), false); }

int RunWorkersOption(const QString& destination) {
  const int stored = StoredRunWorkers();
  return stored >= 1 ? stored : DefaultRunWorkers(destination);
}

int RunWorkersOption() {
  const int stored = StoredRunWorkers();
  return stored >= 1 ? stored : DefaultRunWorkers();
}

void SetRunWorkersOption(int count) {
  if (count < 1 || count > kMaxRunWorkers) return;
  WriteText(QStringLiteral("RunWorkers"), QString::number(count));
}

int JobListViewOption() { return ReadIndex(QStringLiteral("ProtIcon"), 3, 3); }
void SetJobListViewOption(int index) {
  if (index < 0 || index > 3) return;
  WriteText(QStringLiteral("ProtIcon"), QString::number(index));
}

bool GridLinesOption() { return ReadBool(QStringLiteral("ProtGlidLine"), false); }
void SetGridLinesOption(bool on) { WriteText(QStringLiteral("ProtGlidLine"), BoolText(on)); }

bool OptionalColumnOption(int index) {
  if (index < 0 || index >= kOptionalColumnCount) return false;
  return ReadBool(OptionalColumnKey(index), false);
}
void SetOptionalColumnOption(int index, bool shown) {
  if (index < 0 || index >= kOptionalColumnCount) return;
  WriteText(OptionalColumnKey(index), BoolText(shown));
}

QString DefaultArchivePassword() {
  const std::optional<QString> text = StoredOptionText(QStringLiteral("DefaultArchivePassword"));
  // An empty password could not protect an archive; it counts as absent.
  if (!text || text->isEmpty()) return kFactoryArchivePassword;
  return *text;
}
void SetDefaultArchivePassword(const QString& password) {
  WriteText(QStringLiteral("DefaultArchivePassword"), password);
}

void ApplyStartWithSystem(bool on) {
  SetAutostartEntry(on);
  SetStartWithSystemOption(on);
}

}  // namespace qv
