#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/test_env.h"
#include "util/atomic_file.h"
#include "util/date_value.h"
#include "util/locale_text.h"
#include "util/pump.h"

namespace qv {
namespace {

TEST(DateValueTest, KnownValuesAndRoundTrip) {
  EXPECT_DOUBLE_EQ(ToDateValue(QDate(1899, 12, 30)), 0.0);
  EXPECT_DOUBLE_EQ(ToDateValue(QDate(1900, 1, 1)), 2.0);
  EXPECT_DOUBLE_EQ(ToDateValue(QDate(2007, 11, 23), QTime(12, 0)), 39409.5);
  const QDateTime t(QDate(2026, 12, 18), QTime(23, 59, 59));
  EXPECT_EQ(FromDateValue(ToDateValue(t)), t);
  EXPECT_EQ(DatePart(-1.25), QDate(1899, 12, 29));
  EXPECT_EQ(TimePart(-1.25), QTime(6, 0));
  EXPECT_FALSE(FromDateValue(1e300).isValid());
}

TEST(LocaleTextTest, TaiwanGeneralForm) {
  const DateValue v = ToDateValue(QDate(2007, 11, 23), QTime(13, 39, 58));
  EXPECT_EQ(GeneralDateText(v), QStringLiteral("2007/11/23 下午 01:39:58"));
  EXPECT_EQ(GeneralDateText(ToDateValue(QDate(2007, 11, 23))), QStringLiteral("2007/11/23"));
  EXPECT_EQ(GeneralDateText(0.0), QStringLiteral("上午 12:00:00"));
  EXPECT_EQ(DayName(6, false), QStringLiteral("星期五"));
  EXPECT_EQ(GroupedInteger(1234567), QStringLiteral("1,234,567"));
}

TEST(LocaleTextTest, EveryWrittenDateReadsBack) {
  const QLocale locales[] = {
      QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
      QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::Japanese, QLocale::Japan)};
  const DateValue values[] = {0.0, ToDateValue(QDate(2007, 5, 3)),
                              ToDateValue(QDate(2007, 5, 3), QTime(0, 0, 1)),
                              ToDateValue(QDate(2026, 12, 18), QTime(12, 30, 0)),
                              ToDateValue(QDate(1899, 12, 30), QTime(23, 59, 59))};
  for (const QLocale& l : locales) {
    SetUserLocale(l);
    for (DateValue v : values) {
      const auto back = ParseDateText(GeneralDateText(v));
      ASSERT_TRUE(back.has_value()) << l.name().toStdString() << " "
                                    << GeneralDateText(v).toStdString();
      EXPECT_NEAR(*back, v, 1e-9) << l.name().toStdString();
    }
  }
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
  EXPECT_FALSE(ParseDateText(QStringLiteral("39409.5")).has_value());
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
  if (::geteuid() != 0) {
    EXPECT_NE(WriteFileAtomically(p, "three"), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("a.txt")), QByteArray("two"));
  }
  QFile::setPermissions(Home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_NE(WriteFileAtomically(Path(QStringLiteral("missing/b.txt")), "x"), 0);
}

TEST_F(AtomicFileTest, NestedSaveOfTheSameFileKeepsTheNewerContent) {
  // A save waiting for the disk pumps events; an event handler saves the same file again.
  const QString p = Path(QStringLiteral("nested.txt"));
  int nested = 0;
  SetPumpHook([&] {
    if (nested++ == 0) {
      EXPECT_EQ(WriteFileAtomically(p, "newer"), 0);
    }
  });
  EXPECT_EQ(WriteFileAtomically(p, "older"), 0);
  SetPumpHook({});
  EXPECT_EQ(ReadFile(QStringLiteral("nested.txt")), QByteArray("newer"));
  EXPECT_EQ(QDir(Home()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

}  // namespace
}  // namespace qv
