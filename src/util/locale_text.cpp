#include "util/locale_text.h"

#include <QRegularExpression>

namespace qv {
namespace {

QLocale SystemOrTaiwan() {
  QLocale sys = QLocale::system();
  if (sys.language() == QLocale::C)
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
  return sys;
}

std::optional<QLocale>& Override() {
  static std::optional<QLocale> o;
  return o;
}

bool IsTaiwan(const QLocale& l) {
  return l.language() == QLocale::Chinese && l.territory() == QLocale::Taiwan;
}

// Turns Qt's pattern into one that prints the designator and no time zone.
QString CleanTimePattern(QString p) {
  // Time-zone names: "t", "tt", "ttt", "tttt", with brackets or parentheses around them.
  static const QRegularExpression zone(QStringLiteral("\\s*[\\[\\(]?\\bt+\\b[\\]\\)]?"));
  p.remove(zone);
  // Day period "B" (any repeat) becomes the AM/PM designator.
  static const QRegularExpression period(QStringLiteral("B+\\s*"));
  p.replace(period, QStringLiteral("AP "));
  return p.trimmed();
}

}  // namespace

const QLocale& UserLocale() {
  static QLocale system = SystemOrTaiwan();
  return Override() ? *Override() : system;
}

void SetUserLocale(const QLocale& locale) { Override() = locale; }
void ResetUserLocale() { Override().reset(); }

QString ShortDateFormat() {
  const QLocale& l = UserLocale();
  if (IsTaiwan(l)) return QStringLiteral("yyyy/M/d");
  // A two-digit year would not read back to the same century.
  QString f = l.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression shortYear(QStringLiteral("(?<!y)y{1,2}(?!y)"));
  f.replace(shortYear, QStringLiteral("yyyy"));
  return f;
}

QString LongTimeFormat() {
  const QLocale& l = UserLocale();
  if (IsTaiwan(l)) return QStringLiteral("AP hh:mm:ss");
  return CleanTimePattern(l.timeFormat(QLocale::LongFormat));
}

QString AmDesignator() { return UserLocale().amText(); }
QString PmDesignator() { return UserLocale().pmText(); }
QString Designator(const QTime& time) {
  return time.hour() < 12 ? AmDesignator() : PmDesignator();
}

QString ShortDateText(const QDate& date) { return UserLocale().toString(date, ShortDateFormat()); }
QString LongTimeText(const QTime& time) { return UserLocale().toString(time, LongTimeFormat()); }

QString GeneralDateText(DateValue value) {
  const QDate d = DatePart(value);
  const QTime t = TimePart(value);
  if (!d.isValid()) return QString::number(value, 'g', 17);
  // Whole seconds, as the texts show them.
  const QTime shown = QTime::fromMSecsSinceStartOfDay((t.msecsSinceStartOfDay() / 1000) * 1000);
  if (d == QDate(1899, 12, 30)) return LongTimeText(shown);
  if (shown == QTime(0, 0)) return ShortDateText(d);
  return ShortDateText(d) + QLatin1Char(' ') + LongTimeText(shown);
}

QString GeneralDateText(const QDateTime& wallClock) {
  return GeneralDateText(ToDateValue(wallClock));
}

std::optional<DateValue> ParseDateText(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  const QLocale& l = UserLocale();
  const QString df = ShortDateFormat();
  const QString tf = LongTimeFormat();
  QDateTime dt = l.toDateTime(text, df + QLatin1Char(' ') + tf);
  if (dt.isValid()) return ToDateValue(dt.date(), dt.time());
  QDate d = l.toDate(text, df);
  if (d.isValid()) return ToDateValue(d, QTime(0, 0));
  QTime t = l.toTime(text, tf);
  if (t.isValid()) return ToDateValue(QDate(1899, 12, 30), t);
  return std::nullopt;
}

QString DayName(int weekdaySundayFirst, bool abbreviated) {
  if (weekdaySundayFirst < 1 || weekdaySundayFirst > 7) return {};
  const int qtDay = weekdaySundayFirst == 1 ? 7 : weekdaySundayFirst - 1;
  return UserLocale().dayName(qtDay, abbreviated ? QLocale::ShortFormat : QLocale::LongFormat);
}

QString MonthName(int month, bool abbreviated) {
  if (month < 1 || month > 12) return {};
  return UserLocale().monthName(month, abbreviated ? QLocale::ShortFormat : QLocale::LongFormat);
}

QString GroupedInteger(qint64 value) { return UserLocale().toString(value); }

QString FixedDecimals(double value, int decimals) {
  return UserLocale().toString(value, 'f', decimals);
}

}  // namespace qv
