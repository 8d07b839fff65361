/*
 * Works out all replacement texts for one clock reading, then runs a token through the word list
 * step by step, each step searching the result of the one before. The word list and the
 * replacement texts are paired by index alone, so an entry added, moved or removed in one needs
 * the same change in the other, and kSteps must match.
 */
#include "paths/date_tag_table.h"

#include "util/locale_text.h"

namespace qv {
namespace {

// Stand-ins for "day" and "month" until the names go in at the end: the single letters of
// the table must not see the words.
constexpr char16_t kDayMarker = 1;
constexpr char16_t kMonthMarker = 2;

// The order matters: a word stands before the shorter words found inside it, such as "wwoy" before
// "woy" and "yyyy" before "yy" and "y". Were "y" first, "yyyy" would become the year four times
// over. The two markers come last, when no letter is searched for any more.
const std::array<QStringView, DateTagValues::kSteps>& Words() {
  static constexpr char16_t kDay[] = {kDayMarker, 0};
  static constexpr char16_t kMonth[] = {kMonthMarker, 0};
  static const std::array<QStringView, DateTagValues::kSteps> words = {
      u"day", u"month",  u"wom",  u"wwoy",    u"woy", u"dow",  u"ddoy", u"doy",
      u"jjj", u"julian", u"year", u"quarter", u"qtr", u"yyyy", u"yy",   u"y",
      u"mm",  u"m",      u"dd",   u"d",       u"hh",  u"h",    u"nn",   u"n",
      u"ss",  u"s",      u"w",    u"x",       u"q",   kDay,    kMonth};
  return words;
}

// Fills with zeros on the left but never cuts: 7 in width 2 gives "07", 123 gives "123".
QString Padded(int value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Replaces every occurrence of word (lower case) in text, left to right, without overlaps.
QString ReplaceWord(const QString& text, QStringView word, const QString& with) {
  const qsizetype n = text.size(), w = word.size();
  const char16_t first = word[0].unicode();
  qsizetype i = 0;
  // Nothing to do in the common case: leave the text shared.
  for (; i + w <= n; ++i) {
    if (LowerAscii(text[i].unicode()) != first) continue;
    qsizetype k = 1;
    while (k < w && LowerAscii(text[i + k].unicode()) == word[k].unicode()) ++k;
    if (k == w) break;
  }
  // The search ran out without a match; otherwise i stands at the first match and all before it is
  // copied unchanged.
  if (i + w > n) return text;
  QString out;
  out.reserve(n + with.size());
  out.append(QStringView(text).left(i));
  while (i < n) {
    qsizetype k = 0;
    if (i + w <= n)
      while (k < w && LowerAscii(text[i + k].unicode()) == word[k].unicode()) ++k;
    if (k == w) {
      // The text put in is not searched again in this step, only by later ones. On the 5th, "ddd"
      // becomes "05d" at "dd" and then "055" at "d".
      out.append(with);
      i += w;
    } else {
      out.append(text[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace

DateTagValues DateTagValuesAt(const QDateTime& reading) {
  const QDate date = reading.date();
  const QTime time = reading.time();
  const int y = date.year(), m = date.month(), d = date.day();
  // Qt counts Monday as 1 and Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 + 1 = 7.
  const int weekday = date.dayOfWeek() % 7 + 1;  // 1 Sunday ... 7 Saturday
  const int julian = date.dayOfYear();
  // Weeks here are blocks of seven days from the first of the month or year, whatever the weekday:
  // the 8th gives 7 / 7 + 1 = 2, and day 365 gives week 53.
  const int weekOfMonth = (d - 1) / 7 + 1;
  const int weekOfYear = (julian - 1) / 7 + 1;
  const int quarter = (m - 1) / 3 + 1;
  const QString w = QString::number(weekday), j = QString::number(julian), j3 = Padded(julian, 3),
                q = QString::number(quarter), year = QString::number(y);
  DateTagValues v;
  // Same order as Words(). The two-digit year is kept within 0 to 99 even for negative years: -5
  // gives 95.
  v.replacement = {QString(QChar(kDayMarker)),
                   QString(QChar(kMonthMarker)),
                   QString::number(weekOfMonth),
                   Padded(weekOfYear, 2),
                   QString::number(weekOfYear),
                   w,
                   j3,
                   j,
                   j3,
                   j,
                   year,
                   q,
                   q,
                   Padded(y, 4),
                   Padded(((y % 100) + 100) % 100, 2),
                   year,
                   Padded(m, 2),
                   QString::number(m),
                   Padded(d, 2),
                   QString::number(d),
                   Padded(time.hour(), 2),
                   QString::number(time.hour()),
                   Padded(time.minute(), 2),
                   QString::number(time.minute()),
                   Padded(time.second(), 2),
                   QString::number(time.second()),
                   w,
                   w,
                   q,
                   DayName(weekday, true),
                   MonthName(m, true)};
  return v;
}

QString ApplyDateTagTable(QStringView token, const DateTagValues& values) {
  QString text = token.toString();
  const auto& words = Words();
  for (int step = 0; step < DateTagValues::kSteps; ++step)
    text = ReplaceWord(text, words[step], values.replacement[step]);
  return text;
}

}  // namespace qv
