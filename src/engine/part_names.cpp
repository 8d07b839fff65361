/*
 * Makes and recognises two kinds of marked names that differ only in their suffix. MakeName
 * appends a check value computed from its random digits, and IsName recomputes it, so both must
 * keep the same layout, digit order and alphabet.
 */
#include "engine/part_names.h"

#include <QRandomGenerator>
#include <string>

namespace qv {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr QByteArrayView kPrefix = ".qv~";
constexpr QByteArrayView kSuffix = ".part";
constexpr QByteArrayView kUnpackSuffix = ".unpack";
constexpr int kRandomDigits = 16;
constexpr int kCheckDigits = 4;

// A 16-bit check value of the random digits (FNV-1a, folded).
quint32 Check(QByteArrayView digits) {
  quint32 h = 2166136261u;
  for (const char c : digits) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  // Folding mixes the upper half into the 16 bits kept: 0x12345678 gives 0x444c.
  return (h ^ (h >> 16)) & 0xFFFF;
}

QByteArray MakeName(QByteArrayView suffix) {
  QByteArray name = kPrefix.toByteArray();
  quint64 r = QRandomGenerator::global()->generate64();
  // Sixteen digits of 4 bits use up the 64-bit value exactly.
  for (int i = 0; i < kRandomDigits; ++i, r >>= 4) name.append(kHex[r & 15]);
  // Must precede the check digits, as the slice runs to the end of the name.
  const quint32 check = Check(QByteArrayView(name).sliced(kPrefix.size()));
  for (int i = kCheckDigits - 1; i >= 0; --i) name.append(kHex[(check >> (4 * i)) & 15]);
  name.append(suffix);
  return name;
}

bool IsName(QByteArrayView name, QByteArrayView suffix) {
  // The exact length is tested first, which keeps the slices below in range.
  if (name.size() != kPrefix.size() + kRandomDigits + kCheckDigits + suffix.size() ||
      !name.startsWith(kPrefix) || !name.endsWith(suffix))
    return false;
  const QByteArrayView digits = name.sliced(kPrefix.size(), kRandomDigits);
  const QByteArrayView check = name.sliced(kPrefix.size() + kRandomDigits, kCheckDigits);
  quint32 value = 0;
  for (const char c : check) {
    // Searching 16 characters leaves out the terminating null; uppercase digits are refused.
    const char* at = std::char_traits<char>::find(kHex, 16, c);
    if (at == nullptr) return false;
    value = value * 16 + static_cast<quint32>(at - kHex);
  }
  // Check accepts any bytes, so the digits need their own test.
  for (const char c : digits)
    if (std::char_traits<char>::find(kHex, 16, c) == nullptr) return false;
  return value == Check(digits);
}

}  // namespace

QByteArray MakePartName() { return MakeName(kSuffix); }
bool IsPartName(QByteArrayView name) { return IsName(name, kSuffix); }
QByteArray MakeUnpackFolderName() { return MakeName(kUnpackSuffix); }
bool IsUnpackFolderName(QByteArrayView name) { return IsName(name, kUnpackSuffix); }

}  // namespace qv
