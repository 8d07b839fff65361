/*
 * Checks how date values, a day count with the time of day as its fraction, become text and come
 * back under many locales, and how a file is replaced as a whole on disk. The date tests share the
 * user locale: SetUserLocale decides what GeneralDateText writes and how ParseDateText reads, and
 * the setting outlives the test that made it. Tests that go through other locales therefore set
 * the Taiwan one again at their end. The stored form is held to a stricter rule, one text under
 * every locale and an exact value back, where most of the general readings are compared to the
 * second. The file tests work in a folder supplied by their fixture.
 */
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <thread>

#include "platform/atomic_file.h"
#include "support/test_env.h"
#include "util/date_value.h"
#include "util/locale_text.h"
#include "util/stored_date.h"

namespace qv {
namespace {

// Day 0 is 1899-12-30, so 1900-01-01 is 2.0, and noon adds half a day.
TEST(DateValueTest, KnownValuesAndRoundTrip) {
  EXPECT_DOUBLE_EQ(ToDateValue(QDate(1899, 12, 30)), 0.0);
  EXPECT_DOUBLE_EQ(ToDateValue(QDate(1900, 1, 1)), 2.0);
  EXPECT_DOUBLE_EQ(ToDateValue(QDate(2007, 11, 23), QTime(12, 0)), 39409.5);
  // The last second of a day lies closest to the next whole number; rounding while converting must
  // not carry it into the next day.
  const QDateTime t(QDate(2026, 12, 18), QTime(23, 59, 59));
  EXPECT_EQ(FromDateValue(ToDateValue(t)), t);
  // Before day 0 the whole part and the fraction are read apart, and the fraction still counts
  // forward from midnight: -1.25 is day -1, 1899-12-29, plus a quarter of a day, 06:00. Flooring
  // to -2 would give the wrong day and 18:00.
  EXPECT_EQ(DatePart(-1.25), QDate(1899, 12, 29));
  EXPECT_EQ(TimePart(-1.25), QTime(6, 0));
  // A number far beyond the calendar has to give an invalid date, not an overflowed one.
  EXPECT_FALSE(FromDateValue(1e300).isValid());
}

// No locale is set here, so the expected texts depend on the Taiwan locale being in force already.
TEST(LocaleTextTest, TaiwanGeneralForm) {
  const DateValue v = ToDateValue(QDate(2007, 11, 23), QTime(13, 39, 58));
  EXPECT_EQ(GeneralDateText(v), QStringLiteral("2007/11/23 下午 01:39:58"));
  // Midnight leaves the time out, while day 0 leaves the date out. A value of 0.0 is both, and
  // there the time is written, so the text is not empty.
  EXPECT_EQ(GeneralDateText(ToDateValue(QDate(2007, 11, 23))), QStringLiteral("2007/11/23"));
  EXPECT_EQ(GeneralDateText(0.0), QStringLiteral("上午 12:00:00"));
  // Day 6 is Friday, so days are numbered from 1 for Sunday.
  EXPECT_EQ(DayName(6, false), QStringLiteral("星期五"));
  EXPECT_EQ(GroupedInteger(1234567), QStringLiteral("1,234,567"));
}

TEST(LocaleTextTest, EveryWrittenDateReadsBack) {
  const QLocale locales[] = {
      QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
      QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::Japanese, QLocale::Japan)};
  // The values cover each shape of the text: time alone at midnight, date alone, one second past
  // midnight, date with time, and time alone at the end of day 0.
  const DateValue values[] = {0.0, ToDateValue(QDate(2007, 5, 3)),
                              ToDateValue(QDate(2007, 5, 3), QTime(0, 0, 1)),
                              ToDateValue(QDate(2026, 12, 18), QTime(12, 30, 0)),
                              ToDateValue(QDate(1899, 12, 30), QTime(23, 59, 59))};
  for (const QLocale& l : locales) {
    SetUserLocale(l);
    for (DateValue v : values) {
      const auto back = ParseDateText(GeneralDateText(v));
      // This has to be an ASSERT, because the next check dereferences the optional.
      ASSERT_TRUE(back.has_value())
          << l.name().toStdString() << " " << GeneralDateText(v).toStdString();
      // The tolerance is in days: 1e-9 is under a tenth of a millisecond, while a lost second
      // would differ by about 1.2e-5.
      EXPECT_NEAR(*back, v, 1e-9) << l.name().toStdString();
    }
  }
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
  // A bare number is refused as date text, even though 39409.5 is itself a valid date value.
  EXPECT_FALSE(ParseDateText(QStringLiteral("39409.5")).has_value());
}

// The same date and the same whole second.
::testing::AssertionResult SameSecond(std::optional<DateValue> got, DateValue want) {
  // An absent value is reported as a failure, so callers can hand over the result of ParseDateText
  // without testing it first.
  if (!got) return ::testing::AssertionFailure() << "no value";
  // Dividing drops the milliseconds: 09:05:07.000 and 09:05:07.400 both give 32707. It does not
  // round, so 09:05:06.999 gives 32706 and counts as another second.
  if (DatePart(*got) == DatePart(want) &&
      TimePart(*got).msecsSinceStartOfDay() / 1000 == TimePart(want).msecsSinceStartOfDay() / 1000)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << FromDateValue(*got).toString(Qt::ISODate).toStdString() << " want "
         << FromDateValue(want).toString(Qt::ISODate).toStdString();
}

// Under every locale Qt knows: what the program writes reads back, and so does every form
// another run may have written (the Taiwan form of a C-locale run, the fixed form).
TEST(LocaleTextTest, DatesReadBackInEveryLocale) {
  const DateValue written[] = {
      0.0,                                                  // day 0: time alone, midnight
      ToDateValue(QDate(1899, 12, 30), QTime(13, 0)),       // day 0: time alone, afternoon
      ToDateValue(QDate(2007, 11, 23), QTime(9, 5, 7)),     // morning
      ToDateValue(QDate(2007, 11, 23), QTime(13, 39, 58)),  // afternoon
      ToDateValue(QDate(2026, 12, 18)),                     // midnight: date alone
      ToDateValue(QDate(2026, 3, 1), QTime(0, 30, 1)),      // just after midnight
      ToDateValue(QDate(2007, 5, 3), QTime(12, 0)),         // noon
      ToDateValue(QDate(1999, 12, 31), QTime(23, 59, 59)),  // before 2000
      ToDateValue(QDate(1850, 6, 15), QTime(8, 0)),         // before day 0
      ToDateValue(QDate(2045, 7, 4), QTime(12, 30, 15)),    // after 2038
      ToDateValue(QDate(9999, 12, 31), QTime(23, 59, 59)),
  };
  // In the twelve-hour forms, 12 stands for hour 0 of its half: 上午 12:30 is 00:30 and 下午 12:00 is
  // noon. Texts without a date belong to day 0.
  const struct {
    const char16_t* text;
    DateValue value;
  } foreign[] = {
      {u"2007/11/23 下午 01:39:58", ToDateValue(QDate(2007, 11, 23), QTime(13, 39, 58))},
      {u"2007/11/3 上午 09:05:07", ToDateValue(QDate(2007, 11, 3), QTime(9, 5, 7))},
      {u"1999/12/31 下午 12:00:00", ToDateValue(QDate(1999, 12, 31), QTime(12, 0))},
      {u"2045/7/4 上午 12:30:00", ToDateValue(QDate(2045, 7, 4), QTime(0, 30))},
      {u"2007/11/23", ToDateValue(QDate(2007, 11, 23))},
      {u"上午 12:00:00", 0.0},
      {u"下午 01:00:00", ToDateValue(QDate(1899, 12, 30), QTime(13, 0))},
      {u"2007-11-23 13:39:58", ToDateValue(QDate(2007, 11, 23), QTime(13, 39, 58))},
      {u"2007-11-03T09:05:07", ToDateValue(QDate(2007, 11, 3), QTime(9, 5, 7))},
      {u"1850-06-15 00:30:00", ToDateValue(QDate(1850, 6, 15), QTime(0, 30))},
      {u"2045-07-04", ToDateValue(QDate(2045, 7, 4))},
      {u"00:00:00", 0.0},
      {u"13:00:00", ToDateValue(QDate(1899, 12, 30), QTime(13, 0))},
  };
  const QList<QLocale> all =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  // With an empty or very short list the loops below would pass while checking next to nothing.
  ASSERT_GT(all.size(), 300);
  QStringList failed;
  for (const QLocale& l : all) {
    SetUserLocale(l);
    const std::string name = l.name().toStdString() + " " + l.bcp47Name().toStdString();
    // Gathers the results of one locale, so that it is listed once in the summary however many of
    // its texts fail. The EXPECTs let the run go on to the remaining locales.
    bool ok = true;
    for (DateValue v : written) {
      const QString text = GeneralDateText(v);
      const auto r = SameSecond(ParseDateText(text), v);
      ok = ok && r;
      EXPECT_TRUE(r) << name << " wrote \"" << text.toStdString() << "\"";
    }
    for (const auto& f : foreign) {
      const auto r = SameSecond(ParseDateText(QString::fromUtf16(f.text)), f.value);
      ok = ok && r;
      EXPECT_TRUE(r) << name << " read \"" << QString::fromUtf16(f.text).toStdString() << "\"";
    }
    if (!ok) failed << l.bcp47Name();
  }
  EXPECT_TRUE(failed.isEmpty()) << failed.size() << " locales: " << failed.join(' ').toStdString();
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// Values are wall-clock times: one that the local zone skips (02:30 when summer time
// begins) is still written and read as 02:30.
// The program's own two forms, and texts close to them, read the same under every locale
// that writes them: the Taiwan one and the C locale.
TEST(LocaleTextTest, TheProgramsOwnFormsReadExactly) {
  const QDate day0(1899, 12, 30);
  // An invalid date marks a text that must be refused. 下午 13:00:00 is accepted as 13:00, with no
  // twelve hours added, but 上午 13:00:00 contradicts itself and is refused, as are February 30 and
  // hour 24.
  const struct {
    const char16_t* text;
    QDate date;
    QTime time;
  } cases[] = {
      {u"2024/5/10 上午 01:02:03", QDate(2024, 5, 10), QTime(1, 2, 3)},
      {u"2024/12/31 下午 11:59:59", QDate(2024, 12, 31), QTime(23, 59, 59)},
      {u"2024/5/10 下午 12:00:00", QDate(2024, 5, 10), QTime(12, 0)},
      {u"2024/5/10 上午 12:30:00", QDate(2024, 5, 10), QTime(0, 30)},
      {u"2024/5/10 下午 13:00:00", QDate(2024, 5, 10), QTime(13, 0)},
      {u"2024/5/10", QDate(2024, 5, 10), QTime(0, 0)},
      {u"上午 12:00:00", day0, QTime(0, 0)},
      {u"下午 01:00:00", day0, QTime(13, 0)},
      {u"2024-05-10 13:39:58", QDate(2024, 5, 10), QTime(13, 39, 58)},
      {u"2024-05-10T13:39:58", QDate(2024, 5, 10), QTime(13, 39, 58)},
      {u"2024-05-10", QDate(2024, 5, 10), QTime(0, 0)},
      {u"13:39:58", day0, QTime(13, 39, 58)},
      // Near misses go to the general readers, which read them as before.
      {u"2024/05/10 上午 01:02:03", QDate(2024, 5, 10), QTime(1, 2, 3)},
      {u"2024/5/10  上午 01:02:03", QDate(2024, 5, 10), QTime(1, 2, 3)},
      {u"2024/2/30 上午 01:02:03", QDate(), QTime()},
      {u"2024-05-10 24:00:00", QDate(), QTime()},
      {u"2024/5/10 上午 13:00:00", QDate(), QTime()},
  };
  for (const QLocale& l :
       {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
        QLocale::c()}) {
    SetUserLocale(l);
    for (const auto& c : cases) {
      const QString text = QString::fromUtf16(c.text);
      const std::optional<DateValue> got = ParseDateText(text);
      // Refused texts have no value to compare with, so the case ends here.
      if (!c.date.isValid()) {
        EXPECT_FALSE(got.has_value()) << text.toStdString();
        continue;
      }
      EXPECT_TRUE(SameSecond(got, ToDateValue(c.date, c.time))) << text.toStdString();
    }
  }
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// Uses Qt's own formatting as the reference, so the expected text is computed rather than listed.
TEST(LocaleTextTest, TheTaiwanFormIsWrittenAsTheLocaleWritesIt) {
  const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
  SetUserLocale(taiwan);
  const QDate day0(1899, 12, 30);
  // Years 100 and 999 need padding to four digits, while months and days stay unpadded: 0100/1/1.
  for (const QDate& d : {QDate(2024, 5, 10), QDate(100, 1, 1), QDate(999, 12, 31),
                         QDate(9999, 12, 31), QDate(2024, 10, 1), day0}) {
    // A step of 37 minutes gives 39 times a day, spread over both halves. Only the first is
    // midnight.
    for (int minute = 0; minute < 24 * 60; minute += 37) {
      // Seconds are derived from the same counter to vary them too: minute 74 gives 01:14:15.
      const QTime t(minute / 60, minute % 60, minute % 59);
      const QString date = taiwan.toString(d, QStringLiteral("yyyy/M/d"));
      const QString time = taiwan.toString(t, QStringLiteral("AP hh:mm:ss"));
      // Day 0 is tested first, because at midnight it must give the time and not the date.
      const QString want = d == day0          ? time
                           : t == QTime(0, 0) ? date
                                              : date + QLatin1Char(' ') + time;
      EXPECT_EQ(GeneralDateText(ToDateValue(d, t)), want) << want.toStdString();
    }
  }
}

TEST(LocaleTextTest, ATimeInADaylightSavingGapReadsBack) {
  const QByteArray oldTz = qgetenv("TZ");
  // Summer time starts on the last Sunday of March, when 02:00 becomes 03:00, so 02:30 on
  // 2021-03-28 does not exist in this zone. Each change of TZ is followed by tzset, which makes
  // the C library take it up.
  qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ::tzset();
  const DateValue gap = ToDateValue(QDate(2021, 3, 28), QTime(2, 30));
  SetUserLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_TRUE(SameSecond(ParseDateText(QStringLiteral("28.03.2021 02:30:00")), gap));
  EXPECT_TRUE(SameSecond(ParseDateText(GeneralDateText(gap)), gap));
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
  EXPECT_TRUE(SameSecond(ParseDateText(QStringLiteral("2021/3/28 上午 02:30:00")), gap));
  // A null array means TZ was not set at all, which differs from set but empty, so the variable is
  // removed instead of written back.
  if (oldTz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  ::tzset();
}

// The stored form is the same text under every locale Qt knows and reads back exactly under
// every one of them.
TEST(StoredDateTest, OneFormForEveryLocale) {
  const struct {
    DateValue value;
    const char16_t* text;
  } cases[] = {
      {ToDateValue(QDate(2024, 3, 10), QTime(13, 0)), u"2024/3/10 下午 01:00:00"},
      {ToDateValue(QDate(2024, 3, 10), QTime(0, 30, 1)), u"2024/3/10 上午 12:30:01"},
      {ToDateValue(QDate(2026, 12, 5)), u"2026/12/5"},
      {0.0, u"上午 12:00:00"},
      {ToDateValue(QDate(1899, 12, 30), QTime(12, 0)), u"下午 12:00:00"},
      {ToDateValue(QDate(999, 1, 2), QTime(23, 59, 59)), u"0999/1/2 下午 11:59:59"},
  };
  const QList<QLocale> all =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  for (const QLocale& l : all) {
    SetUserLocale(l);
    std::vector<QString> texts;
    for (const auto& c : cases) {
      texts.push_back(StoredDateText(c.value));
      EXPECT_EQ(texts.back(), QString::fromUtf16(c.text)) << l.bcp47Name().toStdString();
    }
    // All texts are read in one call, and results are matched to them by index.
    const std::vector<StoredDate> back = ReadStoredDates(texts);
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_FALSE(back[i].Uncertain());
      // Compares the doubles themselves, with no tolerance.
      EXPECT_EQ(back[i].value, std::optional<DateValue>(cases[i].value))
          << l.bcp47Name().toStdString();
    }
  }
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// What an earlier version wrote in a locale's own general form reads back exactly under that
// locale, for every locale Qt knows, also where day and month could change places.
TEST(StoredDateTest, EachLocalesOwnFormReadsBackUnderItself) {
  // Both dates have a day of 12 or less, so reading 3/10 as 10/3 would give another valid date and
  // show up as a wrong value.
  const DateValue values[] = {ToDateValue(QDate(2024, 3, 10), QTime(13, 0, 7)),
                              ToDateValue(QDate(2026, 12, 5)), 0.0};
  const QList<QLocale> all =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  QStringList failed;
  for (const QLocale& l : all) {
    SetUserLocale(l);
    std::vector<QString> texts;
    for (DateValue v : values) texts.push_back(GeneralDateText(v));
    const std::vector<StoredDate> back = ReadStoredDates(texts);
    for (size_t i = 0; i < std::size(values); ++i)
      if (back[i].value != std::optional<DateValue>(values[i]))
        failed << l.bcp47Name() + QLatin1Char(' ') + texts[i];
  }
  EXPECT_TRUE(failed.isEmpty()) << failed.join(QStringLiteral(", ")).toStdString();
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

class AtomicFileTest : public test::DataFolderTest {};

TEST_F(AtomicFileTest, ReplacesWholeAndKeepsOldFileOnFailure) {
  const QString p = Path(QStringLiteral("a.txt"));
  ASSERT_EQ(WriteFileAtomically(p, "one", true), 0);
  EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("one"));
  EXPECT_EQ(QFileInfo(p).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  ASSERT_EQ(WriteFileAtomically(p, "two"), 0);
  EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("two"));
  // A folder that cannot be written: the old content stays, an error comes back.
  QFile::setPermissions(Home(), QFile::ReadOwner | QFile::ExeOwner);
  // Root may write regardless of the permission bits, so the failure cannot be provoked when
  // running as root.
  if (::geteuid() != 0) {
    EXPECT_NE(WriteFileAtomically(p, "three"), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("two"));
  }
  // Write access must be back before the next check, so that it fails for the missing subfolder
  // and not for the permissions.
  QFile::setPermissions(Home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_NE(WriteFileAtomically(Path(QStringLiteral("missing/b.txt")), "x"), 0);
}

TEST_F(AtomicFileTest, NestedSaveOfTheSameFileKeepsTheNewerContent) {
  // While a save waits for the disk, another thread saves the same file again.
  const QString p = Path(QStringLiteral("nested.txt"));
  int nested = 0;
  std::thread other;
  SetSaveHook([&] {
    // Only the first call starts a thread. Assigning to a std::thread that is still joinable would
    // end the program.
    if (nested++ == 0) other = std::thread([&] { EXPECT_EQ(WriteFileAtomically(p, "newer"), 0); });
  });
  EXPECT_EQ(WriteFileAtomically(p, "older"), 0);
  other.join();
  // The hook holds references to locals of this test, so it must be gone before they are.
  SetSaveHook({});
  // The save that began later wins, even if the earlier one finishes after it.
  EXPECT_EQ(ReadFile(QStringLiteral("nested.txt")), QByteArray("newer"));
  EXPECT_EQ(QDir(Home()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

}  // namespace
}  // namespace qv
