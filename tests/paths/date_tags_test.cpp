/*
 * Holds ExpandDateTags to worked examples, locale names, the number of clock readings, a slow
 * reference expander and very long inputs. Time comes from a FakeClock or a function handed to
 * SetClock, so the expected strings do not depend on the day of the run. ReferenceExpand rewrites
 * one bracket pair per pass and rescans from the start; the random test gives it and
 * ExpandDateTags the same text and the same sequence of times, then compares results and reading
 * counts.
 */
#include "paths/date_tags.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "support/test_env.h"
#include "util/clock.h"
#include "util/locale_text.h"

namespace qv {
namespace {

using test::DataFolderTest;
using test::FakeClock;

// Day 123 of the year, so week (123 - 1) / 7 + 1 = 18 and quarter (5 - 1) / 3 + 1 = 2.
const QDateTime kThursday(QDate(2007, 5, 3), QTime(14, 9, 26));

// The definition, literally: first "<", first ">" after it, the table applied to the token
// with one fresh clock reading, then the same again on the joined text.
QString ReferenceExpand(QString text) {
  // Each pass takes out one pair. For "<<yy>>" the first token is "<yy", which leaves "<07>", and
  // the second pass drops the outer pair to give "07".
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open < 0) return text;
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0) return text;
    QString token = text.mid(open + 1, close - open - 1);
    const QDateTime now = Now();
    const QDate d = now.date();
    const QTime t = now.time();
    // Qt numbers Monday 1 to Sunday 7; % 7 + 1 turns that into Sunday 1 to Saturday 7, so Thursday
    // goes from 4 to 5.
    const int weekday = d.dayOfWeek() % 7 + 1, julian = d.dayOfYear(),
              quarter = (d.month() - 1) / 3 + 1;
    auto num = [](int v) { return QString::number(v); };
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    // Row order matters, as each row works on the result of those before it. Longer words precede
    // the shorter ones inside them: with "y" ahead of "yyyy", 2007 would come out four times. Day
    // and month go in as control characters and become names in the last two rows, otherwise a
    // letter such as the "h" in "Thu" would be replaced too.
    const std::pair<QString, QString> table[] = {
        {"day", QString(QChar(1))},
        {"month", QString(QChar(2))},
        {"wom", num((d.day() - 1) / 7 + 1)},
        {"wwoy", pad((julian - 1) / 7 + 1, 2)},
        {"woy", num((julian - 1) / 7 + 1)},
        {"dow", num(weekday)},
        {"ddoy", pad(julian, 3)},
        {"doy", num(julian)},
        {"jjj", pad(julian, 3)},
        {"julian", num(julian)},
        {"year", num(d.year())},
        {"quarter", num(quarter)},
        {"qtr", num(quarter)},
        {"yyyy", pad(d.year(), 4)},
        {"yy", pad(d.year() % 100, 2)},
        {"y", num(d.year())},
        {"mm", pad(d.month(), 2)},
        {"m", num(d.month())},
        {"dd", pad(d.day(), 2)},
        {"d", num(d.day())},
        {"hh", pad(t.hour(), 2)},
        {"h", num(t.hour())},
        {"nn", pad(t.minute(), 2)},
        {"n", num(t.minute())},
        {"ss", pad(t.second(), 2)},
        {"s", num(t.second())},
        {"w", num(weekday)},
        {"x", num(weekday)},
        {"q", num(quarter)},
        {QString(QChar(1)), DayName(weekday, true)},
        {QString(QChar(2)), MonthName(d.month(), true)},
    };
    for (const auto& [word, value] : table) token.replace(word, value, Qt::CaseInsensitive);
    text = text.left(open) + token + text.mid(close + 1);
  }
}

class DateTagsTest : public DataFolderTest {
 protected:
  // Two of the tests leave the locale at US English, so this puts Traditional Chinese back.
  void TearDown() override {
    SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    DataFolderTest::TearDown();
  }
};

TEST_F(DateTagsTest, ExamplesOnThursdayThirdOfMay2007) {
  FakeClock clock(kThursday);
  // In "<hello>" just the "h" is a tag, hence 14 and "ello". In "<a<yy>c" the outer "<" pairs with
  // the sole ">", which leaves the inner "<" in the result.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"/Backup/<yy>-<mm>-<dd>/", u"/Backup/07-05-03/"},
      {u"<yyyy年mm月dd日>", u"2007年05月03日"},
      {u"<yy_mm_dd hh-nn>", u"07_05_03 14-09"},
      {u"<YYYY>", u"2007"},
      {u"<<yy>>", u"07"},
      {u"<hello>", u"14ello"},
      {u"/a<>b/", u"/ab/"},
      {u"<wwoy>", u"18"},
      {u"<woy>", u"18"},
      {u"<wom>", u"1"},
      {u"<jjj>", u"123"},
      {u"<ddoy>", u"123"},
      {u"<julian>", u"123"},
      {u"<doy>", u"123"},
      {u"<q>", u"2"},
      {u"<quarter>", u"2"},
      {u"<qtr>", u"2"},
      {u"<dow>", u"5"},
      {u"<w>", u"5"},
      {u"<x>", u"5"},
      {u"<yy>", u"07"},
      {u"<y>", u"2007"},
      {u"<year>", u"2007"},
      {u"<m>", u"5"},
      {u"<d>", u"3"},
      {u"<h>", u"14"},
      {u"<n>", u"9"},
      {u"<ss>", u"26"},
      // Text without a complete pair stays as it is.
      {u"", u""},
      {u"/Backup/plain/", u"/Backup/plain/"},
      {u"/Backup/<yyyy", u"/Backup/<yyyy"},
      {u"a>b<yy", u"a>b<yy"},
      {u"a>b<yy>", u"a>b07"},
      {u"<a<yy>c", u"a<07c"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ExpandDateTags(QString::fromUtf16(in)), QString::fromUtf16(out))
        << QString::fromUtf16(in).toStdString();
}

TEST_F(DateTagsTest, NamesComeFromTheLocale) {
  FakeClock clock(kThursday);
  const QString day = ExpandDateTags(QStringLiteral("<day>"));
  EXPECT_EQ(day, DayName(5, true));
  EXPECT_FALSE(day.contains(QRegularExpression(QStringLiteral("[0-9]"))));
  EXPECT_EQ(ExpandDateTags(QStringLiteral("<month>")), MonthName(5, true));
  // The names put in are not looked at again within the same pair.
  SetUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(ExpandDateTags(QStringLiteral("<day>")), QStringLiteral("Thu"));
  // The inner pair gives "<Thu>", and the outer one then treats that name as tag text, where "h"
  // is the hour 14.
  EXPECT_EQ(ExpandDateTags(QStringLiteral("<<day>>")), QStringLiteral("T14u"));
}

TEST_F(DateTagsTest, DayOfYearIsPaddedEarlyInTheYear) {
  FakeClock clock(QDateTime(QDate(2008, 1, 5), QTime(0, 0)));
  EXPECT_EQ(ExpandDateTags(QStringLiteral("<jjj>|<julian>|<wwoy>|<yy>|<h>")),
            QStringLiteral("005|5|01|08|0"));
}

TEST_F(DateTagsTest, EachPairReadsTheClockAfresh) {
  int reads = 0;
  // Reading number k, from 0, is k hours after 14:09:26. The third reading turns "<<h>>" into
  // "<16>", and the fourth goes on the outer pair, which has no letters left to replace.
  SetClock([&] { return kThursday.addSecs(3600LL * reads++); });
  EXPECT_EQ(ExpandDateTags(QStringLiteral("<h>-<h>-<<h>>")), QStringLiteral("14-15-16"));
  EXPECT_EQ(reads, 4);  // one reading per pair, the nested one included
  SetClock({});
}

// Random short texts over the characters that matter, against the definition, with a
// still clock and with one that moves at every reading, in two locales.
TEST_F(DateTagsTest, AgreesWithTheDefinitionOnRandomTexts) {
  // Brackets are repeated to make pairs frequent. Characters 1 and 2 are the reference's own
  // placeholders, so inside a pair they expand to the day and month names.
  const QString alphabet = QStringLiteral("<<<>>>yYdDmjJjuliannhsxqwoWtera0 \x01\x02/");
  // Pieces of words that can join across pairs.
  const QString pieces[] = {"jul", "julia", "ian", "n>",   "jj", "j>",
                            "<ju", "lian",  "qua", "rter", "da", "ay"};
  QRandomGenerator rng(20070503);
  const QLocale locales[] = {
      QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
      QLocale(QLocale::English, QLocale::UnitedStates)};
  for (const QLocale& locale : locales) {
    SetUserLocale(locale);
    for (int round = 0; round < 20000; ++round) {
      QString text;
      const int length = rng.bounded(0, 24);
      for (int i = 0; i < length; ++i) {
        // About one draw in three adds a piece. In "<<ju>lian>" the first pair leaves "<julian>",
        // which then gives 123.
        if (rng.bounded(3) == 0)
          text += pieces[rng.bounded(static_cast<int>(std::size(pieces)))];
        else
          text += alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
      }
      const bool moving = round % 2;
      int reads = 0;
      // A step of 3671 seconds is 1:01:11, so hour, minute and second all change between readings.
      // The still clock leaves the counter at 0.
      SetClock([&] { return moving ? kThursday.addSecs(3671LL * reads++) : kThursday; });
      const QString expected = ReferenceExpand(text);
      const int expectedReads = reads;
      // Both expanders must see the same times, so the counter starts again from 0.
      reads = 0;
      const QString actual = ExpandDateTags(text);
      ASSERT_EQ(actual, expected) << "text: " << text.toStdString() << " moving: " << moving;
      ASSERT_EQ(reads, expectedReads) << text.toStdString();
    }
  }
  SetClock({});
}

// Long texts that a pass-by-pass rewrite would take quadratic time or deep recursion on.
TEST_F(DateTagsTest, LongTextsAreExpandedInOneSweep) {
  FakeClock clock(kThursday);
#ifdef QV_SANITIZED
  constexpr int kScale = 10;  // sanitized builds run the same shapes, smaller
#else
  constexpr int kScale = 1;
#endif
  const int n = 1000000 / kScale;
  QString pairs;
  for (int i = 0; i < n; ++i) pairs += QStringLiteral("<x>");
  EXPECT_EQ(ExpandDateTags(pairs), QString(n, QLatin1Char('5')));

  const int depth = 200000 / kScale;
  const QString nested =
      QString(depth, QLatin1Char('<')) + QStringLiteral("yy") + QString(depth, QLatin1Char('>'));
  EXPECT_EQ(ExpandDateTags(nested), QStringLiteral("07"));

  // Open pairs whose last segment keeps growing by letters that could still form "julian".
  QString growing = QString(depth, QLatin1Char('<'));
  // Each pair leaves its "ju" in front of the next one, so the last segment reaches 2 * depth
  // letters without ever forming a tag.
  for (int i = 0; i < depth; ++i) growing += QStringLiteral("ju>");
  QString expected;
  for (int i = 0; i < depth; ++i) expected += QStringLiteral("ju");
  EXPECT_EQ(ExpandDateTags(growing), expected);
  growing = QString(depth, QLatin1Char('<'));
  expected.clear();
  for (int i = 0; i < depth; ++i) {
    growing += QStringLiteral("juy>");
    expected += QStringLiteral("ju2007");
  }
  EXPECT_EQ(ExpandDateTags(growing), expected);

  const QString unclosed = QString(depth, QLatin1Char('<')) + QStringLiteral("yy");
  EXPECT_EQ(ExpandDateTags(unclosed), unclosed);
}

}  // namespace
}  // namespace qv
