#include "archive/seven_zip_runner.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The program's arguments: the operation, the fixed switches (UTF-8 console and lists, no
// progress indicator, names taken literally), then the rest.
QStringList Expected(const char* operation, const QStringList& rest) {
  return QStringList{QString::fromLatin1(operation), "-sccUTF-8", "-scsUTF-8", "-bd", "-spd"} +
         rest;
}

TEST(SevenZipArguments, AddTakesTheListAndStoresLinksAsLinks) {
  SevenZipOptions o;
  o.operation = SevenZipOperation::Add;
  o.archive = QString::fromUtf8("/Bak/2007年05月03日14時.7z");
  o.switches = {"-t7z", "-m0=Deflate"};
  o.listFile = "/run/u/my list.lst";
  o.workingFolder = "/Data";
  EXPECT_EQ(SevenZipArguments(o),
            Expected("a", {"-snl", "-t7z", "-m0=Deflate", "-i@/run/u/my list.lst", "--",
                           QString::fromUtf8("/Bak/2007年05月03日14時.7z")}));
  // No file chosen: an empty list, which the program refuses.
  o.listFile.clear();
  EXPECT_EQ(SevenZipArguments(o).at(8), "-i@");
}

TEST(SevenZipArguments, ThePasswordNeverBecomesAnArgument) {
  SevenZipOptions o;
  o.operation = SevenZipOperation::Add;
  o.archive = "/b.7z";
  o.switches = {"-t7z", "-m0=Copy", "-mhe=on"};
  o.listFile = "/l.lst";
  o.password = QString::fromUtf8("S3cret,密");
  // A bare "-p": the program reads the password from its standard input.
  const QStringList add = SevenZipArguments(o);
  EXPECT_EQ(add, Expected("a", {"-snl", "-t7z", "-m0=Copy", "-mhe=on", "-p", "-i@/l.lst", "--",
                                "/b.7z"}));
  for (const QString& a : add) EXPECT_FALSE(a.contains("S3cret"));

  // Reading an archive: no "-p" with a password (the program asks for one when it needs
  // it), a bare one without (the empty password, so that it never waits).
  SevenZipOptions x;
  x.operation = SevenZipOperation::Extract;
  x.archive = "/A B/x.7z";
  x.switches = {"-y", "-snl-"};
  x.workingFolder = "/My Src";
  EXPECT_EQ(SevenZipArguments(x), Expected("x", {"-y", "-snl-", "-p", "--", "/A B/x.7z"}));
  x.password = "S3cret";
  EXPECT_EQ(SevenZipArguments(x), Expected("x", {"-y", "-snl-", "--", "/A B/x.7z"}));
  SevenZipOptions l;
  l.archive = "/b.7z";
  EXPECT_EQ(SevenZipArguments(l), Expected("l", {"-slt", "-p", "--", "/b.7z"}));
  l.operation = SevenZipOperation::Test;
  l.password = "";
  EXPECT_EQ(SevenZipArguments(l), Expected("t", {"--", "/b.7z"}));
}

// Every value is one argument that the program reads as it is: the archive and names after
// "--", a list through "-i@".
TEST(SevenZipArguments, EveryValueStaysOneLiteralArgument) {
  SevenZipOptions o;
  o.operation = SevenZipOperation::Add;
  o.archive = "/b/-x \"y*.7z";
  o.listFile = "/run/my \"list\".lst";
  o.workingFolder = "/s\"rc\"";
  EXPECT_EQ(SevenZipArguments(o),
            Expected("a", {"-snl", "-i@/run/my \"list\".lst", "--", "/b/-x \"y*.7z"}));
  SevenZipOptions x;
  x.operation = SevenZipOperation::Extract;
  x.archive = "@a?.7z";
  x.names = {"-name", "@list"};
  EXPECT_EQ(SevenZipArguments(x), Expected("x", {"-p", "--", "@a?.7z", "-name", "@list"}));
}

}  // namespace
}  // namespace qv
