#include "model/text_values.h"

#include <QLocale>
#include <QString>
#include <cmath>

namespace qv {

std::optional<qint32> ParseInt32Text(QStringView text) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  if (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')) {
    negative = text.front() == QLatin1Char('-');
    text = text.mid(1);
  }
  // A sign alone is not a number.
  if (text.isEmpty()) return std::nullopt;
  qint64 value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
    // Stop before the sum can overflow; anything this large is out of range anyway.
    if (value > qint64(1) << 32) return std::nullopt;
  }
  // The sign is applied in 64 bits, before the range check: 2147483648 is too large for the result
  // type, but -2147483648 just fits.
  if (negative) value = -value;
  if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return static_cast<qint32>(value);
}

std::optional<double> ParseNumberText(QStringView text) {
  text = text.trimmed();
  // The length limit counts the text without its outer blanks.
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  // Only plain decimal notation; "nan", "inf" and hexadecimal forms are not numbers here.
  for (QChar c : text) {
    const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                    c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('e') ||
                    c == QLatin1Char('E');
    if (!ok) return std::nullopt;
  }
  bool ok = false;
  // The check above lets through misplaced signs and points such as "1-2"; the conversion itself
  // turns these down.
  const double v = QLocale::c().toDouble(text, &ok);
  // A value too large for a double, such as "1e999", gives nothing rather than infinity.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString TrimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

std::optional<bool> ParseBoolText(QStringView text) {
  text = text.trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  // "-1" and "0.5" give true, "0" and "0.0" false; empty text gives no value, as it is not a
  // number either.
  if (const auto n = ParseNumberText(text)) return *n != 0;
  return std::nullopt;
}

}  // namespace qv
