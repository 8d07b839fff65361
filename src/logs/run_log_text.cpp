#include "logs/run_log_text.h"

#include <QByteArray>

#include "platform/read_file.h"

namespace qv {

RunLogText ReadRunLogText(const QString& path, qint64 maxBytes) {
  RunLogText result;
  QByteArray bytes;
  bool whole = false;
  result.error = ReadRegularFileStart(path, maxBytes, bytes, whole);
  if (result.error) return result;
  result.truncated = !whole;
  if (bytes.startsWith("\xFF\xFE")) {
    // An odd last byte (a cut-off file) is left out rather than read as half a character.
    const qsizetype units = (bytes.size() - 2) / 2;
    result.text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), units);
  } else {
    result.text = QString::fromUtf8(bytes);
  }
  result.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

}  // namespace qv
