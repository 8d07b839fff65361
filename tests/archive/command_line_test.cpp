#include "archive/command_line.h"

#include <gtest/gtest.h>

#include "archive/seven_zip_invocation.h"

namespace qv {
namespace {

TEST(SplitCommandLine, FollowsTheArchiverQuotingRules) {
  struct Case {
    const char* line;
    QStringList args;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"x -r -y", {"x", "-r", "-y"}},
      {"a  \"/A B/x.7z\"\t/Src/ ", {"a", "/A B/x.7z", "/Src/"}},
      {"\"@/tmp/my list.lst\"", {"@/tmp/my list.lst"}},
      {"-p\"my pass\" x", {"-pmy pass", "x"}},  // quotes inside an argument
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},  // an empty quoted argument
      {"\"unclosed quote", {"unclosed quote"}},
      {"back\\slash \"\\\"", {"back\\slash", "\\"}},  // no escapes
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.args) << c.line;
}

TEST(MaskPasswords, HidesEveryPasswordAndNothingElse) {
  struct Case {
    const char* line;
    const char* masked;
  } cases[] = {
      {"a -t7z -m0=Copy -psecret /b.7z /src/ @/l", "a -t7z -m0=Copy -p*** /b.7z /src/ @/l"},
      {"a -p\"two words\" x", "a -p*** x"},
      {"a -P密碼 -p x", "a -p*** -p x"},  // a bare -p has nothing to hide
      {"x -r -y \"/A B/x.7z\" /Src ", "x -r -y \"/A B/x.7z\" /Src "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskPasswords(QString::fromUtf8(c.line)), QString::fromUtf8(c.masked)) << c.line;
}

// The program's arguments: the command, the fixed switches (adding stores links as links),
// then the rest.
QStringList Expected(const char* command, const QStringList& rest) {
  QStringList args = QStringList{QString::fromLatin1(command)} + SevenZipFixedSwitches();
  if (QLatin1String(command) == QLatin1String("a")) args.append(QStringLiteral("-snl"));
  return args + rest;
}

TEST(TranslateCommandLine, AddUsesTheBaseFolderAsWorkingFolder) {
  const SevenZipInvocation inv = TranslateCommandLine(
      SplitCommandLine(u"a -t7z -m0=Deflate -r \"/Bak/2007年05月03日14時.7z\" /Data/ "
                       u"@/run/~complist.lst"),
      QStringLiteral("/home/u"));
  EXPECT_EQ(inv.command, "a");
  EXPECT_EQ(inv.archive, QString::fromUtf8("/Bak/2007年05月03日14時.7z"));
  EXPECT_EQ(inv.workingFolder, "/Data");
  EXPECT_FALSE(inv.password.has_value());
  // "-r" goes: the list names every file already.
  EXPECT_EQ(inv.arguments,
            Expected("a", {"-t7z", "-m0=Deflate", QString::fromUtf8("/Bak/2007年05月03日14時.7z"),
                           "@/run/~complist.lst"}));
}

TEST(TranslateCommandLine, PasswordLeavesTheArguments) {
  const SevenZipInvocation add = TranslateCommandLine(
      SplitCommandLine(u"a -t7z -m0=Copy -pS3cret,密 /b.7z /src/ @/l.lst"), "/");
  ASSERT_TRUE(add.password.has_value());
  EXPECT_EQ(*add.password, QString::fromUtf8("S3cret,密"));
  EXPECT_EQ(add.arguments, Expected("a", {"-t7z", "-m0=Copy", "-p", "/b.7z", "@/l.lst"}));
  for (const QString& a : add.arguments) EXPECT_FALSE(a.contains("S3cret"));

  // Reading an archive: no "-p" at all (a bare one would mean the empty password).
  const SevenZipInvocation ex =
      TranslateCommandLine(SplitCommandLine(u"x -r -y -pS3cret /b.7z /out"), "/");
  EXPECT_EQ(*ex.password, "S3cret");
  EXPECT_EQ(ex.arguments, Expected("x", {"-r", "-y", "-o/out", "/b.7z"}));
}

TEST(TranslateCommandLine, ExtractTurnsTheOutputFolderIntoASwitch) {
  const SevenZipInvocation inv = TranslateCommandLine(
      SplitCommandLine(u"x -r -y \"/A B/x.7z\" \"/My Src\" "), QStringLiteral("/home/u"));
  EXPECT_EQ(inv.archive, "/A B/x.7z");
  EXPECT_EQ(inv.outputFolder, "/My Src");
  EXPECT_TRUE(inv.workingFolder.isEmpty());
  EXPECT_EQ(inv.arguments, Expected("x", {"-r", "-y", "-o/My Src", "/A B/x.7z"}));
}

TEST(TranslateCommandLine, RelativePathsAreResolvedBeforeTheFolderChanges) {
  const SevenZipInvocation inv = TranslateCommandLine(
      SplitCommandLine(u"A -R bak/x.7z src/ @list.lst plain.txt"), QStringLiteral("/home/u"));
  EXPECT_EQ(inv.command, "a");
  EXPECT_EQ(inv.workingFolder, "/home/u/src");
  // A plain name among the lists keeps "-r" and stays relative to the base folder.
  EXPECT_EQ(inv.arguments,
            Expected("a", {"-R", "/home/u/bak/x.7z", "@/home/u/list.lst", "plain.txt"}));
}

TEST(TranslateCommandLine, OddLinesStayHarmless) {
  // No base folder: the list follows the archive directly; an empty list name stays "@".
  SevenZipInvocation inv = TranslateCommandLine(SplitCommandLine(u"a /b.7z @"), "/w");
  EXPECT_TRUE(inv.workingFolder.isEmpty());
  EXPECT_EQ(inv.arguments, Expected("a", {"/b.7z", "@"}));
  inv = TranslateCommandLine({}, "/w");
  EXPECT_TRUE(inv.command.isEmpty());
  // After "--" nothing is a switch, and the stop stays in front of those names.
  inv = TranslateCommandLine(SplitCommandLine(u"l -- -odd.7z"), "/w");
  EXPECT_EQ(inv.archive, "/w/-odd.7z");
  EXPECT_EQ(inv.arguments, Expected("l", {"--", "/w/-odd.7z"}));
}

// By parts, every value is one argument that the program reads as it is: the archive and
// names after "--", a list through "-i@", the base or output folder as working folder.
TEST(TranslateCommand, EveryValueStaysOneLiteralArgument) {
  SevenZipInvocation inv = TranslateCommand({"a",
                                             {"-t7z", "-m0=Copy", "-r", "-pa \"b\""},
                                             "/b/-x \"y*.7z",
                                             "/s\"rc\"/",
                                             "@/run/my \"list\".lst"},
                                            "/home/u");
  EXPECT_EQ(inv.archive, "/b/-x \"y*.7z");
  EXPECT_EQ(inv.workingFolder, "/s\"rc\"");
  EXPECT_EQ(*inv.password, "a \"b\"");
  EXPECT_EQ(inv.arguments, Expected("a", {"-t7z", "-m0=Copy", "-p", "-i@/run/my \"list\".lst", "--",
                                          "/b/-x \"y*.7z"}));

  inv = TranslateCommand({"x", {"-r", "-y"}, "@a?.7z", "-out*", ""}, "/w");
  EXPECT_EQ(inv.archive, "/w/@a?.7z");
  EXPECT_EQ(inv.outputFolder, "/w/-out*");
  EXPECT_EQ(inv.workingFolder, "/w/-out*");
  EXPECT_FALSE(inv.password.has_value());
  EXPECT_EQ(inv.arguments, Expected("x", {"-r", "-y", "--", "/w/@a?.7z"}));

  // A plain name keeps "-r" and follows the archive; a bare "@" stays an empty list.
  inv = TranslateCommand({"a", {"-r"}, "/b.7z", "", "-name"}, "/w");
  EXPECT_TRUE(inv.workingFolder.isEmpty());
  EXPECT_EQ(inv.arguments, Expected("a", {"-r", "--", "/b.7z", "-name"}));
  inv = TranslateCommand({"a", {"-r"}, "/b.7z", "/s/", "@"}, "/w");
  EXPECT_EQ(inv.arguments, Expected("a", {"-i@", "--", "/b.7z"}));
}

}  // namespace
}  // namespace qv
