/*
 * Checks the texts shown for file sizes and system errors, and the matching of names against
 * pattern lists. Sizes and patterns are driven by tables, while the error tests set errno
 * themselves, since code 0 makes ApiErrorText look there.
 */
#include <QString>
#include <cerrno>

#include <gtest/gtest.h>

#include "util/error_text.h"
#include "util/patterns.h"
#include "util/size_text.h"

namespace qv {
namespace {

TEST(FormatFileSizeTest, Table) {
  struct Case {
    quint64 size;
    int mode;
    const char16_t* text;
  };
  // Mode 0 gives bytes alone, mode 1 the scaled size alone, and modes 2 and 7 both. A unit is left
  // only once the size exceeds 1024 of it: 1024 stays in bytes and 1025 becomes 1.00 KB.
  const Case cases[] = {
      {0, 2, u"0 位元 (0 位元)"},
      {0, 1, u"0 位元"},
      {1024, 1, u"1,024 位元"},
      {1025, 1, u"1.00 KB"},
      {1536, 2, u"1,536 位元 (1.50 KB)"},
      {1536, 7, u"1,536 位元 (1.50 KB)"},
      {1152, 1, u"1.13 KB"},  // 1.125 rounds half up
      {1048576, 1, u"1,024.00 KB"},
      {1048577, 1, u"1.00 MB"},
      {5 * (quint64{1} << 40) + (quint64{1} << 39), 1, u"5.50 TB"},
      {quint64{1} << 60, 1, u"1,024.00 PB"},
      {~quint64{0}, 0, u"18,446,744,073,709,551,615 位元"},
      {~quint64{0}, 1, u"16.00 EB"},
      {9876543210, 0, u"9,876,543,210 位元"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFileSize(c.size, c.mode), QString::fromUtf16(c.text))
        << c.size << " mode " << c.mode;
}

TEST(ApiErrorTextTest, KnownUnknownAndCurrentCodes) {
  const QString enoent = ApiErrorText(ENOENT);
  // The wording after the number comes from the system, so only the prefix, some text after it and
  // the absence of a line break are checked.
  EXPECT_TRUE(enoent.startsWith(QStringLiteral("錯誤：2 - "))) << enoent.toStdString();
  EXPECT_GT(enoent.size(), QStringLiteral("錯誤：2 - ").size());
  EXPECT_FALSE(enoent.contains(QLatin1Char('\n')));
  EXPECT_EQ(ApiErrorText(-1), QStringLiteral("錯誤： -1 - 未知錯誤"));
  EXPECT_EQ(ApiErrorText(99999), QStringLiteral("錯誤： 99999 - 未知錯誤"));

  // Code 0 stands for the current errno; if that is 0 as well, a fixed sentence is given.
  errno = 0;
  EXPECT_EQ(ApiErrorText(0), QStringLiteral("檔案可能正在執行中..."));
  errno = EACCES;
  EXPECT_TRUE(ApiErrorText(0).startsWith(QStringLiteral("錯誤：13 - ")));
}

TEST(ApiErrorTextTest, MessageOfTheCurrentError) {
  errno = EIO;
  const SysError io = SysError::FromErrno();
  const QString m =
      ApiErrorMessage(QStringLiteral("Could Not Read Source File"), io, QStringLiteral("/x/a"));
  EXPECT_EQ(io.code(), EIO);
  EXPECT_FALSE(io.ok());
  EXPECT_EQ(io.text(), ApiErrorText(EIO));
  EXPECT_EQ(m, QStringLiteral("Could Not Read Source File (") + ApiErrorText(EIO) +
                   QStringLiteral("): /x/a"));

  errno = 0;
  // With errno at 0, FromErrno stores -1, so the message reports an unknown error and does not
  // consult errno again.
  const SysError none = SysError::FromErrno();
  EXPECT_EQ(ApiErrorMessage(QStringLiteral("P"), none, QStringLiteral("s")),
            QStringLiteral("P (錯誤： -1 - 未知錯誤): s"));
  EXPECT_EQ(none.code(), -1);
}

TEST(MatchPatternsTest, Table) {
  struct Case {
    const char16_t* name;
    const char16_t* patterns;
    bool match;
  };
  // A pattern must cover the whole name, so a.doc does not match /src/x/a.doc, while * also runs
  // across slashes. # matches a digit. An empty or blank list matches, but a lone semicolon does
  // not.
  const Case cases[] = {
      {u"a.TXT", u"*.txt", false},  // case-sensitive
      {u"a.txt", u"*.txt", true},
      {u"a.txt", u"", true},
      {u"a.txt", u"   ", true},
      {u"README", u"*.*", true},  // "*.*" is "*"
      {u"README", u"*.", false},
      {u"a.doc", u"*.xls;*.doc", true},
      {u"a.doc", u"*.xls", false},
      {u"/src/x/a.doc", u"*.doc", true},  // whole paths
      {u"/src/x/a.doc", u"a.doc", false},
      {u"v1.log", u"v#.log", true},
      {u"x.tmp", u"*.tmp;", true},
      {u"x.doc", u";", false},
      {u"", u"*.*", true},
  };
  for (const Case& c : cases) {
    const QString n = QString::fromUtf16(c.name), p = QString::fromUtf16(c.patterns);
    EXPECT_EQ(MatchPatterns(n, p), c.match) << n.toStdString() << " ~ " << p.toStdString();
  }
}

}  // namespace
}  // namespace qv
