#include "util/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace qv {

QByteArray ToSystemCodePage(const QString& text) {
  QStringEncoder enc(QStringConverter::System);
  return enc.encode(text);
}

QString FromSystemCodePage(const QByteArray& bytes) {
  QStringDecoder dec(QStringConverter::System);
  return dec.decode(bytes);
}

}  // namespace qv
