#include "model/command_line.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Case {
  const char16_t* line;
  QStringList names;
};

TEST(CommandLineTest, ReadsNames) {
  const Case cases[] = {
      {u"daily", {"daily"}},
      {u"   a    b   ", {"a", "b"}},
      // A word, a quoted text with a blank, a word between doubled quotes.
      {u"word \"text with space\" \"\"quoted\"\"", {"word", "text with space", "\"quoted\""}},
      // Doubled quotes, a blank and a word: a lone quote and the word.
      {u"\"\" word", {"\"", "word"}},
      {u"\"a\"\"b\"", {"a\"b"}},
      {u"\"open name to the end", {"open name to the end"}},
      {u"x\"y z\"w", {"xy zw"}},
      // A quoted blank is an empty name: it and everything after it are ignored.
      {u"\" \" job", {}},
      {u"a \" \" b", {"a"}},
      {u"a \"\"\"\" b", {"a", "\"\"", "b"}},
      // Nothing but blanks: one empty name.
      {u"", {""}},
      {u"    ", {""}},
      // Only blanks are trimmed; a name beginning below the blank ends the list.
      {u"\tjob", {""}},
      {u"job \tother", {"job"}},
      // The first bare "--" ends the options and names nothing; a quoted one is a name.
      {u"-- --service", {"--service"}},
      {u"-- --", {"--"}},
      {u"a -- b", {"a", "b"}},
      {u"\"--\" --x", {"--", "--x"}},
      {u"--\"\" b", {"--\"", "b"}},
      {u"--\"\"\" b\"", {"--\" b"}},
      {u"--", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseCommandLine(QString::fromUtf16(c.line)), c.names)
        << QString::fromUtf16(c.line).toStdString();
}

TEST(CommandLineTest, NextTokenMovesPastTheBlanksAfterIt) {
  const QString text = QStringLiteral("ab   \"c d\"  e");
  qsizetype position = 0;
  EXPECT_EQ(NextCommandToken(text, position), QStringLiteral("ab"));
  EXPECT_EQ(position, 5);
  EXPECT_EQ(NextCommandToken(text, position), QStringLiteral("c d"));
  EXPECT_EQ(position, 12);
  EXPECT_EQ(NextCommandToken(text, position), QStringLiteral("e"));
  EXPECT_EQ(position, text.size());
  EXPECT_EQ(NextCommandToken(text, position), QString());
  EXPECT_EQ(position, text.size());
}

TEST(CommandLineTest, LongLinesAreReadInOnePass) {
  QString line;
  for (int i = 0; i < 200000; ++i) line += QStringLiteral("\"n\"\"\" ");
  const QStringList names = ParseCommandLine(line);
  ASSERT_EQ(names.size(), 200000);
  EXPECT_EQ(names.front(), QStringLiteral("n\""));
  EXPECT_EQ(ParseCommandLine(QString(1000000, QLatin1Char('"'))),
            QStringList{QString(500000, QLatin1Char('"'))});
}

}  // namespace
}  // namespace qv
