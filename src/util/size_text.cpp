#include "util/size_text.h"

#include "util/locale_text.h"

namespace qv {

namespace {

QString ByteText(quint64 size) {
  return UserLocale().toString(static_cast<qulonglong>(size)) + QStringLiteral(" 位元");
}

QString UnitText(quint64 size) {
  static const char* const kUnits[] = {" KB", " MB", " GB", " TB", " PB", " EB"};
  // 2^70 and 2^80 (ZB, YB) lie beyond any 64-bit size.
  for (int i = 5; i >= 0; --i) {
    const unsigned shift = 10u * static_cast<unsigned>(i + 1);
    const quint64 threshold = quint64{1} << shift;
    // Units are tried from EB down. 1024 is not above any threshold and ends as byte text.
    if (size <= threshold) continue;
    // Hundredths of the unit, rounded half up, computed exactly.
    const unsigned __int128 hundredths =
        (static_cast<unsigned __int128>(size) * 100 + threshold / 2) >> shift;
    // For 1536 bytes, (153600 + 512) >> 10 = 150, shown as 1.50 KB. The product needs 128 bits
    // because large sizes times 100 overflow 64.
    return FixedDecimals(static_cast<double>(hundredths) / 100.0, 2) + QLatin1String(kUnits[i]);
  }
  return ByteText(size);
}

}  // namespace

QString FormatFileSize(quint64 size, int mode) {
  if (mode == 0) return ByteText(size);
  if (mode == 1) return UnitText(size);
  return ByteText(size) + QStringLiteral(" (") + UnitText(size) + QStringLiteral(")");
}

}  // namespace qv
