/*
 * Converts file names between bytes and UTF-16 text in both directions. Going to text,
 * AppendNameText lets DecodeSequence check each non-ASCII sequence and writes either its character
 * or one escape unit for its first byte. Going back, NameToBytes turns escape units into single
 * bytes and encodes the rest through AppendUtf8. The round trip rests on two rules: DecodeSequence
 * never yields a surrogate, and bytes below 0x80 are never escaped.
 */
#include "util/name_codec.h"

namespace qv {

namespace {

// Byte 0xFF becomes 0xDC00 + 0xFF = U+DCFF, and U+DCFF - 0xDC00 gives 0xFF back.
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kEscapeFirst = 0xDC80;
constexpr char16_t kEscapeLast = 0xDCFF;

bool IsEscape(char16_t c) { return c >= kEscapeFirst && c <= kEscapeLast; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at p (at most n bytes available) with its code
// point, or 0 when the bytes there are no valid sequence (overlong forms, surrogates and
// values past U+10FFFF are invalid).
int DecodeSequence(const unsigned char* p, qsizetype n, char32_t& cp) {
  // Needs n of at least 1, since the first byte is read unchecked.
  const unsigned char c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // 0xC0 and 0xC1 could start only overlong forms of ASCII, so they fall through to 0. Example: C3
  // A9 gives (0x03 << 6) | 0x29 = U+00E9.
  if (c >= 0xC2 && c <= 0xDF) {
    if (n < 2 || !IsContinuation(p[1])) return 0;
    cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // a surrogate
    cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (c == 0xF4 && p[1] >= 0x90) return 0;  // past U+10FFFF
    cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
         (p[3] & 0x3F);
    return 4;
  }
  return 0;
}

void AppendUtf8(QByteArray& out, char32_t cp) {
  if (cp < 0x80) {
    out.append(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.append(static_cast<char>(0xC0 | (cp >> 6)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.append(static_cast<char>(0xE0 | (cp >> 12)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.append(static_cast<char>(0xF0 | (cp >> 18)));
    out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

QByteArray NameToBytes(QStringView text) {
  QByteArray out;
  // Three bytes per unit is the upper bound: a surrogate pair takes four bytes for its two units.
  out.reserve(text.size() * 3);
  const qsizetype n = text.size();
  const char16_t* s = text.utf16();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c < 0x80) {
      out.append(static_cast<char>(c));
    } else if (IsEscape(c)) {
      out.append(static_cast<char>(c - kEscapeBase));
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
      // The pair must be taken whole: U+1F480 is D83D DC80, and its low half, met alone on the
      // next step, would be written as the single byte 0x80.
      AppendUtf8(out, QChar::surrogateToUcs4(c, s[i + 1]));
      ++i;
    } else if (QChar::isSurrogate(c)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

QChar* AppendNameText(QChar* out, QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      *out++ = QChar(char16_t(p[i++]));
      continue;
    }
    char32_t cp = 0;
    const int len = DecodeSequence(p + i, n - i, cp);
    // Only one byte is escaped and decoding resumes at the next one, so C3 41 gives U+DCC3 and
    // then "A".
    if (len == 0) {
      *out++ = QChar(char16_t(kEscapeBase + p[i++]));
    } else if (cp >= 0x10000) {
      *out++ = QChar(QChar::highSurrogate(cp));
      *out++ = QChar(QChar::lowSurrogate(cp));
      i += len;
    } else {
      *out++ = QChar(char16_t(cp));
      i += len;
    }
  }
  return out;
}

QString NameFromBytes(QByteArrayView bytes) {
  // The buffer starts at its largest possible size with undefined contents; truncate then cuts off
  // the units that were not written.
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* begin = text.data();
  text.truncate(AppendNameText(begin, bytes) - begin);
  return text;
}

bool HasEscapedBytes(QStringView text) {
  for (const QChar c : text)
    if (IsEscape(c.unicode())) return true;
  return false;
}

QString ReadableName(const QString& text) {
  if (!HasEscapedBytes(text)) return text;
  QString out;
  out.reserve(text.size() + 16);
  static const char kHex[] = "0123456789ABCDEF";
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (IsEscape(u)) {
      const unsigned byte = u - kEscapeBase;
      out += QLatin1String("\\x");
      out += QLatin1Char(kHex[byte >> 4]);
      out += QLatin1Char(kHex[byte & 15]);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace qv
