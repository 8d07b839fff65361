/*
 * Runs the single-pattern matcher over a table, once per case mode, then over an input built to
 * provoke heavy backtracking. The table covers star, question mark, # for a digit, and bracket
 * sets with ranges and ! negation.
 */
#include "util/wildcard.h"

#include <QString>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Case {
  const char16_t* name;
  const char16_t* pattern;
  bool sensitive;
  bool insensitive;
};

TEST(WildcardTest, Table) {
  // An unclosed bracket is an ordinary character, as in "a[b". For "abcabd" against "*abd", the
  // star must take more text after "ab" first fails at "c".
  const Case cases[] = {
      {u"a.txt", u"*.txt", true, true},
      {u"a.TXT", u"*.txt", false, true},
      {u"README", u"*", true, true},
      {u"", u"*", true, true},
      {u"", u"?", false, false},
      {u"abc", u"a?c", true, true},
      {u"a1c", u"a#c", true, true},
      {u"abc", u"a#c", false, false},
      {u"bat", u"[bc]at", true, true},
      {u"rat", u"[!bc]at", true, true},
      {u"cat", u"[!bc]at", false, false},
      {u"Cat", u"[bc]at", false, true},
      {u"x5", u"x[0-9]", true, true},
      {u"a[b", u"a[b", true, true},
      {u"abcabd", u"*abd", true, true},
      {u"mississippi", u"m*iss*ppi", true, true},
      {u"mississippi", u"m*iss*ppx", false, false},
      {u"資料.doc", u"*.doc", true, true},
      {u"a.tmp", u"*.tmp*", true, true},
  };
  for (const Case& c : cases) {
    const QString n = QString::fromUtf16(c.name), p = QString::fromUtf16(c.pattern);
    EXPECT_EQ(WildcardMatch(n, p, Qt::CaseSensitive), c.sensitive)
        << n.toStdString() << " ~ " << p.toStdString();
    EXPECT_EQ(WildcardMatch(n, p, Qt::CaseInsensitive), c.insensitive)
        << n.toStdString() << " ~ " << p.toStdString();
  }
}

TEST(WildcardTest, ManyStarsStayFast) {
  // Would take exponential time with naive backtracking.
  const QString name(5000, QLatin1Char('a'));
  // Replacing each pair of the 200 stars yields 100 copies of "*a", then "b"; the name has no "b",
  // so every way of placing the stars fails.
  const QString pat =
      QString(200, QLatin1Char('*')).replace(QLatin1String("**"), QLatin1String("*a")) +
      QLatin1Char('b');
  EXPECT_FALSE(WildcardMatch(name, pat));
}

}  // namespace
}  // namespace qv
