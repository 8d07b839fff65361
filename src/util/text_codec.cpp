#include "util/text_codec.h"

#include "util/name_codec.h"

namespace qv {

// The system code page here is UTF-8. The files hold paths, whose bytes must survive a
// read and a write unchanged even where they are no valid UTF-8: the lossless name mapping
// keeps them.
QByteArray ToSystemCodePage(const QString& text) { return NameToBytes(text); }

QString FromSystemCodePage(const QByteArray& bytes) { return NameFromBytes(bytes); }

}  // namespace qv
