#pragma once
// File names are bytes; the program's text is UTF-16. One lossless mapping joins the two:
// valid UTF-8 decodes as usual, and every byte that is not part of a valid UTF-8 sequence
// becomes the lone surrogate U+DC80..U+DCFF (U+DC00 + the byte), which encodes back to that
// same byte. So a name read from disk returns to disk under exactly its bytes, however it
// was spelled, and texts that hold such names (the job table) keep them.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace qv {

// The bytes of a name or path text. Escaped bytes return as themselves; any other lone
// surrogate (which no name can produce) is written as U+FFFD.
QByteArray NameToBytes(QStringView text);

// The text of a name or path; never fails.
QString NameFromBytes(QByteArrayView bytes);

// Decodes into out, which must have room for bytes.size() units (a byte never yields more
// than one); returns the end of what was written.
QChar* AppendNameText(QChar* out, QByteArrayView bytes);

// True when the text holds an escaped byte.
bool HasEscapedBytes(QStringView text);

// The text for people: each escaped byte is shown as "\xNN" (hex), so that logs and windows
// show such names readably and as valid text.
QString ReadableName(const QString& text);

}  // namespace qv
