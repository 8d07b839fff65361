#pragma once
// Texts for byte counts.
#include <QString>
#include <QtGlobal>

namespace qv {

// Mode 0: the byte text ("1,536 位元", the locale's grouping); mode 1: the unit text with two
// decimals ("1.50 KB"; at most 1024 bytes give the byte text; a size equal to a threshold
// stays in the smaller unit); any other mode: byte text + " (" + unit text + ")".
// Exact for the whole 64-bit range.
QString FormatFileSize(quint64 size, int mode);

}  // namespace qv
