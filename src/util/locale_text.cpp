#include "util/locale_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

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
  // A separator that stood before or after the zone name ("h:mm:ss AP, t").
  static const QRegularExpression dangling(QStringLiteral("^[\\s,;]+|[\\s,;]+$"));
  p.remove(dangling);
  return p;
}

const QLocale& Taiwan() {
  static const QLocale l(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
  return l;
}

// The Taiwan patterns: Qt's own carry the day period "B" and a zone name.
const QString kTaiwanDate = QStringLiteral("yyyy/M/d");
const QString kTaiwanTime = QStringLiteral("AP hh:mm:ss");

// The fixed form (ISO 8601 with a blank between date and time), written where the locale's
// own does not read back.
const QString kFixedDate = QStringLiteral("yyyy-MM-dd");
const QString kFixedTime = QStringLiteral("HH:mm:ss");

const QDate kDay0(1899, 12, 30);

// Date alone, time alone, or both with a blank: the date is left out on day 0, the time at
// midnight.
template <typename DateFn, typename TimeFn>
QString Compose(const QDate& d, const QTime& t, DateFn date, TimeFn time) {
  if (d == kDay0) return time(t);
  if (t == QTime(0, 0)) return date(d);
  return date(d) + QLatin1Char(' ') + time(t);
}

QString FixedText(const QDate& d, const QTime& t) {
  return Compose(
      d, t, [](const QDate& x) { return x.toString(kFixedDate); },
      [](const QTime& x) { return x.toString(kFixedTime); });
}

QString LocaleText(const QDate& d, const QTime& t) {
  return Compose(d, t, ShortDateText, LongTimeText);
}

void AppendNumber(QString& out, int value, int width) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  for (int i = n; i < width; ++i) out += QLatin1Char('0');
  while (n > 0) out += QLatin1Char(digits[--n]);
}

// The Taiwan locale's form ("yyyy/M/d" and "AP hh:mm:ss") built directly: the same text
// the locale writes, without its pattern machinery (job tables write thousands of dates).
QString TaiwanText(const QDate& d, const QTime& t) {
  const QLocale& l = IsTaiwan(UserLocale()) ? UserLocale() : Taiwan();
  QString out;
  out.reserve(24);
  const bool date = d != kDay0;
  const bool time = !date || t != QTime(0, 0);
  if (date) {
    AppendNumber(out, d.year(), 4);
    out += QLatin1Char('/');
    AppendNumber(out, d.month(), 1);
    out += QLatin1Char('/');
    AppendNumber(out, d.day(), 1);
  }
  if (time) {
    if (date) out += QLatin1Char(' ');
    out += t.hour() < 12 ? l.amText() : l.pmText();
    out += QLatin1Char(' ');
    const int h = t.hour() % 12;
    AppendNumber(out, h == 0 ? 12 : h, 2);
    out += QLatin1Char(':');
    AppendNumber(out, t.minute(), 2);
    out += QLatin1Char(':');
    AppendNumber(out, t.second(), 2);
  }
  return out;
}

// Where the pattern's morning/afternoon designator ("AP", "A", "ap" or "a", outside quotes)
// stands: start and length, or length 0 when it has none.
std::pair<qsizetype, qsizetype> DesignatorInPattern(const QString& p) {
  bool quoted = false;
  for (qsizetype i = 0; i < p.size(); ++i) {
    const QChar c = p[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
    } else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) {
      const QChar next = i + 1 < p.size() ? p[i + 1] : QChar();
      return {i, next == QLatin1Char('p') || next == QLatin1Char('P') ? 2 : 1};
    }
  }
  return {0, 0};
}

// Reads a time text. Qt reads the designator past the end of its buffer when morning and
// afternoon texts differ in length and more text follows, so the designator is found here:
// it is taken out of text and pattern, the rest is read as a 24-hour time, and the hour is
// then moved to its half of the day.
QTime ReadTime(const QString& text, const QLocale& l, const QString& tf) {
  const auto [at, length] = DesignatorInPattern(tf);
  if (length == 0) return l.toTime(text, tf);
  const QString am = l.amText();
  const QString pm = l.pmText();
  const qsizetype amAt = am.isEmpty() ? -1 : text.indexOf(am, 0, Qt::CaseInsensitive);
  const qsizetype pmAt = pm.isEmpty() ? -1 : text.indexOf(pm, 0, Qt::CaseInsensitive);
  if (amAt < 0 && pmAt < 0) return {};
  // One designator may hold the other: the longer match wins.
  const bool afternoon = pmAt >= 0 && (amAt < 0 || pm.size() > am.size());
  const qsizetype textAt = afternoon ? pmAt : amAt;
  const qsizetype textLength = afternoon ? pm.size() : am.size();
  const QString rest = QString(text).remove(textAt, textLength).trimmed();
  const QString pattern = QString(tf).remove(at, length).trimmed();
  const QTime t = l.toTime(rest, pattern);
  if (!t.isValid()) return {};
  int hour = t.hour();
  if (hour > 12) return afternoon ? t : QTime();
  if (afternoon && hour < 12) hour += 12;
  if (!afternoon && hour == 12) hour = 0;
  return QTime(hour, t.minute(), t.second(), t.msec());
}

// Reads "date", "time" or "date time" with the given patterns. The date pattern may hold
// blanks itself, so every blank is tried as the border. Date and time are read apart, so
// that no time zone can move a wall-clock time that falls into a daylight-saving gap.
std::optional<DateValue> ReadForm(const QString& text, const QLocale& l, const QString& df,
                                  const QString& tf, QChar timeMark = QChar()) {
  // Most texts that are no date of the form end here, before the costly parser.
  if (!FormSeparators(df, tf).MayBeIn(text)) return std::nullopt;
  for (qsizetype i = text.indexOf(QLatin1Char(' ')); i > 0;
       i = text.indexOf(QLatin1Char(' '), i + 1)) {
    const QDate d = l.toDate(text.left(i), df);
    if (!d.isValid()) continue;
    const QTime t = ReadTime(text.mid(i + 1), l, tf);
    if (t.isValid()) return ToDateValue(d, t);
  }
  if (!timeMark.isNull()) {
    const qsizetype i = text.indexOf(timeMark);
    if (i > 0) {
      const QDate d = l.toDate(text.left(i), df);
      const QTime t = ReadTime(text.mid(i + 1), l, tf);
      if (d.isValid() && t.isValid()) return ToDateValue(d, t);
    }
  }
  if (const QDate d = l.toDate(text, df); d.isValid()) return ToDateValue(d, QTime(0, 0));
  if (const QTime t = ReadTime(text, l, tf); t.isValid()) return ToDateValue(kDay0, t);
  return std::nullopt;
}

// Reads between minDigits and maxDigits ASCII digits from text at i (moved past them), the
// first not a zero unless it is the only one; false when there are not that many.
bool TakeNumber(QStringView text, qsizetype& i, int minDigits, int maxDigits, bool leadingZero,
                int& value) {
  qsizetype n = 0;
  value = 0;
  while (i + n < text.size() && n < maxDigits && text[i + n] >= u'0' && text[i + n] <= u'9') {
    value = value * 10 + (text[i + n].unicode() - u'0');
    ++n;
  }
  if (n < minDigits) return false;
  if (!leadingZero && n > 1 && text[i] == u'0') return false;
  if (i + n < text.size() && text[i + n] >= u'0' && text[i + n] <= u'9') return false;
  i += n;
  return true;
}

bool TakeChar(QStringView text, qsizetype& i, char16_t c) {
  if (i >= text.size() || text[i] != c) return false;
  ++i;
  return true;
}

// "yyyy-MM-dd" or "yyyy/M/d" (month and day without a leading zero) at i.
bool TakeDate(QStringView text, qsizetype& i, bool fixed, QDate& date) {
  int y = 0, m = 0, d = 0;
  const char16_t sep = fixed ? u'-' : u'/';
  if (!TakeNumber(text, i, 4, 4, true, y) || !TakeChar(text, i, sep)) return false;
  if (!TakeNumber(text, i, fixed ? 2 : 1, 2, fixed, m) || !TakeChar(text, i, sep)) return false;
  if (!TakeNumber(text, i, fixed ? 2 : 1, 2, fixed, d)) return false;
  date = QDate(y, m, d);
  return date.isValid();
}

// "HH:mm:ss" at i.
bool TakeTime(QStringView text, qsizetype& i, QTime& time) {
  int h = 0, m = 0, s = 0;
  if (!TakeNumber(text, i, 2, 2, true, h) || !TakeChar(text, i, u':')) return false;
  if (!TakeNumber(text, i, 2, 2, true, m) || !TakeChar(text, i, u':')) return false;
  if (!TakeNumber(text, i, 2, 2, true, s)) return false;
  time = QTime(h, m, s);
  return time.isValid();
}

// The Taiwan time "上午 hh:mm:ss" at i, as ReadTime reads it: 12 in the morning is midnight,
// an hour after 12 only in the afternoon.
bool TakeTaiwanTime(QStringView text, qsizetype& i, QTime& time) {
  const QLocale& l = IsTaiwan(UserLocale()) ? UserLocale() : Taiwan();
  const QString am = l.amText();
  const QString pm = l.pmText();
  bool afternoon = false;
  if (!pm.isEmpty() && text.mid(i).startsWith(pm)) {
    afternoon = true;
    i += pm.size();
  } else if (!am.isEmpty() && text.mid(i).startsWith(am)) {
    i += am.size();
  } else {
    return false;
  }
  if (!TakeChar(text, i, u' ') || !TakeTime(text, i, time)) return false;
  int hour = time.hour();
  if (hour > 12) return afternoon;
  if (afternoon && hour < 12) hour += 12;
  if (!afternoon && hour == 12) hour = 0;
  time = QTime(hour, time.minute(), time.second());
  return true;
}

// The two forms the program writes itself, read directly: the locale's date parser costs far
// more than all the rest of loading a job. "yyyy-MM-dd HH:mm:ss" (or with "T", or either half
// alone) and "yyyy/M/d 上午 hh:mm:ss" (or either half alone), digits exactly as written. Any
// other text, a near miss too, is left to the general readers, which read these forms alike.
std::optional<DateValue> ReadOwnForm(QStringView text) {
  if (text.isEmpty() || text[0] < u'0' || text[0] > u'9') {
    qsizetype i = 0;
    QTime t;
    if (TakeTaiwanTime(text, i, t) && i == text.size()) return ToDateValue(kDay0, t);
    return std::nullopt;
  }
  for (const bool fixed : {true, false}) {
    qsizetype i = 0;
    QDate d;
    QTime t;
    if (fixed && TakeTime(text, i, t) && i == text.size()) return ToDateValue(kDay0, t);
    i = 0;
    if (!TakeDate(text, i, fixed, d)) continue;
    if (i == text.size()) return ToDateValue(d, QTime(0, 0));
    if (fixed && (text[i] == u' ' || text[i] == u'T')) {
      ++i;
      if (TakeTime(text, i, t) && i == text.size()) return ToDateValue(d, t);
    } else if (!fixed && text[i] == u' ') {
      ++i;
      if (TakeTaiwanTime(text, i, t) && i == text.size()) return ToDateValue(d, t);
    }
  }
  return std::nullopt;
}

bool SameSecond(std::optional<DateValue> got, const QDate& d, const QTime& t) {
  return got && DatePart(*got) == d && TimePart(*got) == t;
}

// Whether the locale's own form of a set of date-times reads back: both halves of the day,
// noon and midnight, every month, days above 12, years before 2000 and after 2038. A
// locale that fails writes the fixed form throughout, so that one list shows one form.
bool LocaleFormReadsBack() {
  struct Cache {
    std::optional<QLocale> locale;
    bool sound = false;
  };
  static Cache cache;
  if (cache.locale && *cache.locale == UserLocale()) return cache.sound;
  cache.locale = UserLocale();
  cache.sound = true;
  const QTime times[] = {QTime(0, 0),     QTime(13, 39, 58), QTime(9, 5, 7),   QTime(12, 0),
                         QTime(0, 30, 1), QTime(23, 59, 59), QTime(12, 30, 15)};
  for (int m = 1; m <= 12 && cache.sound; ++m) {
    const QDate d(m % 2 ? 1986 + m : 2039 + m, m, 13 + m);
    const QTime& t = times[m % std::size(times)];
    cache.sound = SameSecond(ParseDateText(LocaleText(d, t)), d, t);
  }
  for (const QTime& t : times)
    if (cache.sound) cache.sound = SameSecond(ParseDateText(LocaleText(kDay0, t)), kDay0, t);
  return cache.sound;
}

}  // namespace

const QLocale& UserLocale() {
  static QLocale system = SystemOrTaiwan();
  return Override() ? *Override() : system;
}

void SetUserLocale(const QLocale& locale) { Override() = locale; }
void ResetUserLocale() { Override().reset(); }

QString ShortDateFormat() { return ShortDateFormatOf(UserLocale()); }
QString LongTimeFormat() { return LongTimeFormatOf(UserLocale()); }

QString ShortDateFormatOf(const QLocale& l) {
  if (IsTaiwan(l)) return kTaiwanDate;
  // A two-digit year would not read back to the same century.
  QString f = l.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression shortYear(QStringLiteral("(?<!y)y{1,2}(?!y)"));
  f.replace(shortYear, QStringLiteral("yyyy"));
  return f;
}

QString LongTimeFormatOf(const QLocale& l) {
  if (IsTaiwan(l)) return kTaiwanTime;
  return CleanTimePattern(l.timeFormat(QLocale::LongFormat));
}

QString AmDesignator() { return UserLocale().amText(); }
QString PmDesignator() { return UserLocale().pmText(); }
QString Designator(const QTime& time) { return time.hour() < 12 ? AmDesignator() : PmDesignator(); }

QString ShortDateText(const QDate& date) { return UserLocale().toString(date, ShortDateFormat()); }
QString LongTimeText(const QTime& time) { return UserLocale().toString(time, LongTimeFormat()); }

QString GeneralDateText(DateValue value) {
  const QDate d = DatePart(value);
  const QTime t = TimePart(value);
  if (!d.isValid()) return QString::number(value, 'g', 17);
  // Whole seconds, as the texts show them.
  const QTime shown = QTime::fromMSecsSinceStartOfDay((t.msecsSinceStartOfDay() / 1000) * 1000);
  // Only a text that reads back to the same second is written.
  if (LocaleFormReadsBack()) {
    QString text = IsTaiwan(UserLocale()) ? TaiwanText(d, shown) : LocaleText(d, shown);
    if (SameSecond(ParseDateText(text), d, shown)) return text;
  }
  QString text = FixedText(d, shown);
  if (SameSecond(ParseDateText(text), d, shown)) return text;
  return QString::number(value, 'g', 17);
}

QString GeneralDateText(const QDateTime& wallClock) {
  return GeneralDateText(ToDateValue(wallClock));
}

std::optional<DateValue> ParseDateText(const QString& raw) {
  if (auto v = ParseYearFirstDateText(raw)) return v;
  const QString text = raw.trimmed();
  if (text.isEmpty() || text.size() > 64 || IsTaiwan(UserLocale())) return std::nullopt;
  // Texts the locale writes are checked against the forms above when written.
  return ReadForm(text, UserLocale(), ShortDateFormat(), LongTimeFormat());
}

std::optional<DateValue> ParseYearFirstDateText(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  if (auto v = ReadOwnForm(text)) return v;
  // The fixed form, then the Taiwan form (what a run under the C locale writes).
  if (auto v = ReadForm(text, QLocale::c(), kFixedDate, kFixedTime, QLatin1Char('T'))) return v;
  return ReadForm(text, IsTaiwan(UserLocale()) ? UserLocale() : Taiwan(), kTaiwanDate, kTaiwanTime);
}

std::optional<DateValue> ParseLocaleDateText(const QString& raw, const QLocale& locale,
                                             const QString& dateFormat, const QString& timeFormat) {
  const QString text = raw.trimmed();
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  return ReadForm(text, locale, dateFormat, timeFormat);
}

FormSeparators::FormSeparators(const QString& dateFormat, const QString& timeFormat)
    : date_(Of(dateFormat.trimmed(), true)), time_(Of(timeFormat, false)) {}

FormSeparators::Counts FormSeparators::Of(const QString& pattern, bool blanks) {
  Counts counts;
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('\'')) {
      // A doubled quote stands for itself; it is left out.
      if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\''))
        ++i;
      else
        quoted = !quoted;
      continue;
    }
    // ASCII letters outside quotes are fields (others are literal text, as "時" is).
    const bool field = c.unicode() < 128 && c.isLetter();
    if (!quoted && field) continue;
    // A blank may match a blank of another kind: they count as one. Those of a time pattern
    // are left out, since the time is read again without its designator and the blank by it.
    if (c.isSpace() && !blanks) continue;
    const QChar key = c.isSpace() ? QChar(QChar::Space) : c;
    const auto it = std::find_if(counts.begin(), counts.end(),
                                 [key](const std::pair<QChar, int>& e) { return e.first == key; });
    if (it == counts.end())
      counts.emplace_back(key, 1);
    else
      ++it->second;
  }
  return counts;
}

bool FormSeparators::Holds(QStringView text, const Counts& counts) {
  for (const auto& [c, n] : counts) {
    qsizetype found = 0;
    if (c == QChar::Space)
      found = std::count_if(text.begin(), text.end(), [](QChar t) { return t.isSpace(); });
    else
      found = text.count(c);
    if (found < n) return false;
  }
  return true;
}

bool FormSeparators::MayBeIn(QStringView text) const {
  return Holds(text, date_) || Holds(text, time_);
}

QString TaiwanDateText(DateValue value) {
  const QDate d = DatePart(value);
  if (!InCalendar(value)) return QString::number(value, 'g', 17);
  const QTime t = TimePart(value);
  return TaiwanText(d, QTime::fromMSecsSinceStartOfDay((t.msecsSinceStartOfDay() / 1000) * 1000));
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
