/*
 * Checks ClsArc and cls7zip, from the texts of single fields up to whole archives. The plain tests
 * set an entry or the parts of a command by hand and compare strings. The fixture tests pack real
 * files with the 7-Zip program, then ask CheckFile for a kind code, OpenArchive for a table read
 * by index, or IsDoubleFolder whether the entries share one top folder. ArrayCount gives the
 * highest index of that table, so -1 stands for an empty one and loops include it.
 */
#include "archive/archive_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "archive/archive_fixture.h"
#include "util/locale_text.h"

namespace qv {
namespace {

using test::ArchiveTest;

TEST(ClsArcText, EntryTextsOfTheRecord) {
  SevenZipEntry e;
  e.originalSize = 2345678;
  e.compressedSize = 5000000000LL;
  e.crc = 0x1A2B;
  // The ratio is held in tenths of a percent: 453 reads 45.3 %, and 65535, the largest 16-bit
  // value, reads 6553.5 %.
  e.ratio = 453;
  e.attribute = QStringLiteral("....a");
  e.fileName = QStringLiteral("docs/a b.txt");
  // DOS times count seconds in steps of two; the even 6 survives the round trip, an odd second
  // would not.
  ToDosDateTime(QDateTime(QDate(2007, 5, 3), QTime(14, 5, 6)), e.date, e.time);
  cls7zip zip;
  zip.SetCurrentEntry(e);
  EXPECT_EQ(zip.FileName(), "docs/a b.txt");
  EXPECT_EQ(zip.FileSize(), "2345678");
  EXPECT_EQ(zip.FileCompSize(), "5000000000");
  EXPECT_EQ(zip.FileCRC(), "00001A2B");
  EXPECT_EQ(zip.FileRatio(), "45.3 %");
  EXPECT_EQ(zip.FileAttr(), "....A");
  EXPECT_EQ(zip.FileType(), "7-Zip");
  EXPECT_EQ(ClsArc::DosDateTimeText(zip.FileDate(), zip.FILETIME()), "2007/05/03 14:05:06");
  EXPECT_EQ(cls7zip::RatioText(0), "0.0 %");
  EXPECT_EQ(cls7zip::RatioText(65535), "6553.5 %");
  EXPECT_EQ(cls7zip::CrcText(0xFFFFFFFFu), "FFFFFFFF");
  EXPECT_EQ(cls7zip::CrcText(0x0123ABCDu), "0123ABCD");
  // The decimal mark follows a change of the user's locale.
  SetUserLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(cls7zip::RatioText(453), "45,3 %");
  ResetUserLocale();
  EXPECT_EQ(cls7zip::RatioText(453), "45.3 %");
  EXPECT_EQ(ClsArc::DosDateTimeText(0, 0), "");
  // The length of 5 keeps the NUL inside the string; the text must end there, giving ab.
  EXPECT_EQ(cls7zip::DelNullChr(QString::fromUtf16(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(cls7zip::DelNullChr("abc"), "abc");
}

TEST(ClsArcText, QuoteArgQuotesOnlyBlanksAndCommas) {
  EXPECT_EQ(ClsArc::QuoteArg("/Src"), "/Src");
  EXPECT_EQ(ClsArc::QuoteArg("/A B/x.7z"), "\"/A B/x.7z\"");
  EXPECT_EQ(ClsArc::QuoteArg("a,b"), "\"a,b\"");
  EXPECT_EQ(ClsArc::QuoteArg("say \"hi\""), "\"say \"hi\"\"");  // nothing escaped
}

// Mode -1 calls nothing: the assembled line is all there is to see.
TEST(ClsArcCommand, AssemblesTheLineFromItsParts) {
  ClsArc arc;
  EXPECT_EQ(arc.BufferSize(), 256);
  arc.SetCommand("x");
  arc.SetSwitch("-r -y");
  arc.Setparam1("/A B/x.7z");
  arc.Setparam2(QString::fromUtf16(u"/Src\0junk", 9));  // cut at the NUL
  EXPECT_EQ(arc.DoCommand(-1), 0);
  // The blank after the second parameter stays though the third is empty; with a third one set, as
  // below, the line ends without a blank.
  EXPECT_EQ(arc.DebugCommand(), "x -r -y \"/A B/x.7z\" /Src ");
  EXPECT_EQ(arc.ResultBuffer(), QString(256, ' '));

  arc.SetCommand("a");
  arc.SetSwitch("-t7z -m0=Deflate -r");
  arc.Setparam1(QString::fromUtf8("/Bak/2007年05月03日14時.7z"));
  arc.Setparam2("/Data/");
  arc.SetParam3("@/run/u/my list.lst");
  EXPECT_EQ(arc.DoCommand(3), 0);
  EXPECT_EQ(arc.DebugCommand(),
            QString::fromUtf8("a -t7z -m0=Deflate -r /Bak/2007年05月03日14時.7z "
                              "/Data/ \"@/run/u/my list.lst\""));
  // The parts stay set between calls: command and both paths are still those of the line above.
  arc.SetSwitch("-t7z -m0=Copy -pTopSecret");
  arc.SetParam3("@/l");
  arc.DoCommand(-1);
  // The nine letters after -p must show as three asterisks, which hides both the password and its
  // length.
  EXPECT_EQ(arc.DebugCommand(), QString::fromUtf8("a -t7z -m0=Copy -p*** "
                                                  "/Bak/2007年05月03日14時.7z /Data/ @/l"));
  arc.SetCommand("");
  arc.SetSwitch("");
  arc.Setparam1("");
  arc.Setparam2("");
  arc.SetParam3("");
  arc.DoCommand(-1);
  EXPECT_EQ(arc.DebugCommand(), "");
  EXPECT_EQ(arc.ArrayCount(), -1);
  EXPECT_EQ(arc.FileName(0), "");  // outside the table
}

class CheckFileTest : public ArchiveTest {
 protected:
  // Packs docs/a.txt into t.7z and returns the archive's path. The tree under src stays in place,
  // so a test can pack it again in another format.
  QString SevenZ() {
    Put("src/docs/a.txt", "aaa\n");
    return Pack("t.7z", "src", {"docs"});
  }
};

TEST_F(CheckFileTest, KindCodes) {
  const QString sevenZ = SevenZ();
  const QString zip = Pack("t.zip", "src", {"docs"}, {"-tzip"});
  // ZipCrypto marks the local header of the first entry as encrypted.
  const QString encryptedZip = Pack("e.zip", "src", {"docs/a.txt"}, {"-tzip", "-ppw"});
  ClsArc arc;
  EXPECT_EQ(arc.CheckFile(sevenZ), kArc7z);
  EXPECT_EQ(arc.CheckFile(zip), kArcZip);
  EXPECT_EQ(arc.CheckFile(encryptedZip), kArcZipEncrypted);
  EXPECT_EQ(arc.CheckFile(Put("plain.txt", "just text, PK is not enough")), kArcNone);
  EXPECT_EQ(arc.CheckFile(Put("empty.7z", "")), kArcEmpty);
  EXPECT_EQ(arc.CheckFile(Path("missing.7z")), kArcUnreadable);
  EXPECT_EQ(arc.CheckFile(Home()), kArcUnreadable);  // a folder
  // A signature the program does not confirm.
  EXPECT_EQ(arc.CheckFile(Put("fake.7z", QByteArray("7z\xBC\xAF\x27\x1C\x00", 7) + "rubbish")),
            kArcNone);
  // Links are not followed; a pipe is not opened (and nothing waits on it).
  ASSERT_EQ(::symlink(QFile::encodeName(sevenZ).constData(),
                      QFile::encodeName(Path("link.7z")).constData()),
            0);
  EXPECT_EQ(arc.CheckFile(Path("link.7z")), kArcUnreadable);
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.7z")).constData(), 0600), 0);
  EXPECT_EQ(arc.CheckFile(Path("pipe.7z")), kArcUnreadable);
}

TEST_F(CheckFileTest, ZipEncryptedBitAtOffsetSix) {
  // Called for the source files it leaves under src; its archive is not used here.
  SevenZ();
  const QString zip = Pack("t.zip", "src", {"docs"}, {"-tzip"});
  QFile f(zip);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
  // Bit 0 of the flags at offset 6 of a local header marks an encrypted entry; it must start
  // clear, or setting it below would prove nothing.
  ASSERT_EQ(bytes[6] & 1, 0);
  ClsArc arc;
  EXPECT_EQ(arc.CheckFile(zip), kArcZip);
  bytes[6] = char(bytes[6] | 1);
  // Reading left the position at the end of the file; without the seek the bytes would be appended
  // as a second copy.
  f.seek(0);
  f.write(bytes);
  f.close();
  EXPECT_EQ(arc.CheckFile(zip), kArcZipEncrypted);
  EXPECT_EQ(arc.OpenArchive(zip), kArcZip);  // 512 taken off
}

TEST_F(CheckFileTest, SignatureDeepInAnExecutable) {
  QFile in(SevenZ());
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray archive = in.readAll();
  // The archive starts at offset 100000: past the 255 bytes searched in an ordinary file, yet
  // within the 262,143 read of an executable. The filler of lower-case letters holds neither the 7
  // nor the PK that the signatures begin with.
  QByteArray prefix(100000, '\0');
  QRandomGenerator rng(7);
  for (char& c : prefix) c = char('a' + rng.bounded(26));  // no signature by chance
  ClsArc arc;
  // Not an executable: only the first 255 bytes are searched.
  const QString plain = Put("sfx.bin", prefix + archive);
  EXPECT_EQ(arc.CheckFile(plain), kArcNone);
  EXPECT_FALSE(ClsArc::IsExecutableFile(plain));
  // An execute bit makes it an executable (self-extracting archive).
  QFile::setPermissions(plain, QFile::permissions(plain) | QFile::ExeOwner);
  EXPECT_TRUE(ClsArc::IsExecutableFile(plain));
  EXPECT_EQ(arc.CheckFile(plain), kArc7z);
  // So does an ELF or MS-DOS header without one.
  for (const QByteArray& magic : {QByteArray("\x7f"
                                             "ELF"),
                                  QByteArray("MZ")}) {
    QByteArray p = prefix;
    // Overwrites as many bytes as it puts in, so the archive stays at offset 100000.
    p.replace(0, magic.size(), magic);
    const QString exe = Put("sfx-" + QString::number(magic.size()) + ".bin", p + archive);
    EXPECT_EQ(arc.CheckFile(exe), kArc7z) << magic.constData();
  }
  // Beyond the 262,143 bytes read: not found.
  const QString far = Put("far.bin", QByteArray(262143, 'x') + archive);
  // The execute bit allows the deep search, so the miss comes from the distance alone: the
  // signature starts at offset 262143, the first byte not read.
  QFile::setPermissions(far, QFile::permissions(far) | QFile::ExeOwner);
  EXPECT_EQ(arc.CheckFile(far), kArcNone);
}

TEST_F(CheckFileTest, WithoutTheProgramEverythingIsMinusOne) {
  // Packing needs the program, so the archive must exist before NoSevenZip hides it.
  const QString sevenZ = SevenZ();
  test::NoSevenZip none;
  ClsArc arc;
  EXPECT_EQ(arc.CheckFile(sevenZ), kArcNone);
  EXPECT_EQ(arc.CheckFile(Put("empty.7z", "")), kArcEmpty);  // the file is looked at first
  EXPECT_EQ(arc.GetFileCount(sevenZ), 0);
  arc.SetCommand("l");
  arc.Setparam1(sevenZ);
  EXPECT_EQ(arc.DoCommand(kArc7z), -1);
  EXPECT_EQ(arc.OpenArchive(sevenZ), kArcNone);
  EXPECT_EQ(arc.ArrayCount(), -1);
}

class EntryTableTest : public ArchiveTest {};

TEST_F(EntryTableTest, OpenArchiveFillsTheTable) {
  const QDateTime when(QDate(2007, 5, 3), QTime(14, 5, 6));
  Put("src/docs/a b,c.txt", "aaa\n", when);
  Put(QString::fromUtf8("src/docs/sub dir/中文.txt"), QByteArray(2345678, 'z'), when);
  Put("src/docs/empty", "", when);
  const QString archive = Pack("bak/t.7z", "src", {"docs"});

  ClsArc arc;
  // One list takes all three callbacks, so it shows their order too: -1 for found, the cursor of
  // an entry, -2 for closed. Five entries give -1, 0 to 4, -2.
  std::vector<int> events;
  arc.onFindArchive = [&] { events.push_back(-1); };
  arc.onOpenArchive = [&](qint32 cursor) { events.push_back(cursor); };
  arc.onCloseArchive = [&] { events.push_back(-2); };
  EXPECT_EQ(arc.OpenArchive(archive), kArc7z);
  ASSERT_EQ(arc.ArrayCount(), 4);  // the folders docs and docs/sub dir count too
  EXPECT_EQ(events, (std::vector<int>{-1, 0, 1, 2, 3, 4, -2}));

  // Entries are looked up by name, so the checks below do not depend on the order of the listing.
  std::map<QString, int> at;
  for (int i = 0; i <= arc.ArrayCount(); ++i) at[arc.FileName(i)] = i;
  ASSERT_TRUE(at.count("docs/a b,c.txt"));
  const int a = at["docs/a b,c.txt"];
  EXPECT_EQ(arc.FileSize(a), "4");
  EXPECT_EQ(arc.FileCRC(a), "77F85D95");
  EXPECT_EQ(arc.FileDateTime(a), "2007/05/03 14:05:06");
  EXPECT_EQ(arc.FileType(a), "7-Zip");
  EXPECT_EQ(arc.FileAttr(a), "....A");
  EXPECT_TRUE(arc.FileRatio(a).endsWith(" %"));
  const QString big = QString::fromUtf8("docs/sub dir/中文.txt");
  ASSERT_TRUE(at.count(big));
  EXPECT_EQ(arc.FileSize(at[big]), "2345678");
  ASSERT_TRUE(at.count("docs/sub dir"));
  EXPECT_EQ(arc.FileAttr(at["docs/sub dir"]), "D....");
  // A true count, one more than ArrayCount for the same archive.
  EXPECT_EQ(arc.GetFileCount(archive), 5);

  // A second listing replaces the table; an empty archive leaves it empty.
  Put("none/gone.txt", "x");
  ASSERT_EQ(Run7z({"a", Path("e.7z"), "gone.txt"}, Path("none")), 0);
  // Deleting the sole entry leaves a valid archive without entries; its kind is still 7z, unlike
  // that of a zero-byte file.
  ASSERT_EQ(Run7z({"d", Path("e.7z"), "gone.txt"}), 0);
  EXPECT_EQ(arc.OpenArchive(Path("e.7z")), kArc7z);
  EXPECT_EQ(arc.ArrayCount(), -1);
}

TEST_F(EntryTableTest, IsDoubleFolder) {
  Put("src/docs/a.txt", "1");
  Put("src/docs/b/c.txt", "2");
  // Needs a file system that tells docs from Docs.
  Put("src/Docs/x.txt", "3");
  Put("src/a.txt", "4");
  Put("src/x.txt", "5");
  ClsArc arc;
  struct Case {
    const char* name;
    QStringList entries;
    bool expected;
  } cases[] = {
      {"one.zip", {"docs/a.txt", "docs/b/c.txt"}, true},
      // Whichever comes first, docs/ and Docs/ differ.
      {"case.zip", {"docs/a.txt", "docs/b/c.txt", "Docs/x.txt"}, false},
      {"flat.zip", {"a.txt", "docs/a.txt"}, false},
      {"folder.zip", {"docs"}, true},  // the folder entry docs comes first
  };
  for (const Case& c : cases) {
    const QString archive = Pack(c.name, "src", c.entries, {"-tzip"});
    ClsArc order;
    order.OpenArchive(archive);
    if (QString(c.name) == "flat.zip") {
      ASSERT_EQ(order.FileName(0), c.entries.front()) << c.name;  // the walk's order
    }
    EXPECT_EQ(arc.IsDoubleFolder(archive, 100), c.expected) << c.name;
  }

  // The count stops the walk before the entry that differs.
  const QString three =
      Pack("three.zip", "src", {"docs/a.txt", "docs/b/c.txt", "x.txt"}, {"-tzip"});
  ClsArc order;
  order.OpenArchive(three);
  // x.txt must be third: a count of 2 then sees docs/a.txt and docs/b/c.txt, both below docs, and
  // gives true, while 100 reaches x.txt and gives false.
  ASSERT_EQ(order.FileName(2), "x.txt");
  EXPECT_FALSE(arc.IsDoubleFolder(three, 100));
  EXPECT_TRUE(arc.IsDoubleFolder(three, 2));
  EXPECT_FALSE(arc.IsDoubleFolder(Put("no.zip", "not a zip"), 100));
}

}  // namespace
}  // namespace qv
