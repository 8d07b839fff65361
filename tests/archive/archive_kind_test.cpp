/*
 * Checks, on real and forged files, which kind CheckArchive reports and what a listing holds for
 * each entry. The tests build their archives with the fixture's Put and Pack, then alter bytes,
 * permissions or the program's whereabouts and check again. Most cases differ from a recognised
 * archive in a single point, so a changed result can be traced to that point.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "archive/archive_fixture.h"
#include "archive/archive_log_listing.h"
#include "archive/seven_zip.h"
#include "archive/seven_zip_runner.h"

namespace qv {
namespace {

using test::ArchiveTest;

TEST(ListingTexts, EntryTextsOfTheRecord) {
  quint16 date, time;
  // DOS times count seconds in steps of two, so 6 is stored as 3 and comes back whole; an odd
  // second would not.
  ToDosDateTime(QDateTime(QDate(2007, 5, 3), QTime(14, 5, 6)), date, time);
  EXPECT_EQ(DosDateTimeText(date, time), "2007/05/03 14:05:06");
  // The text is padded to eight upper-case hex digits.
  EXPECT_EQ(CrcText(0x1A2B), "00001A2B");
  EXPECT_EQ(CrcText(0xFFFFFFFFu), "FFFFFFFF");
  EXPECT_EQ(CrcText(0x0123ABCDu), "0123ABCD");
  // Zero has month 0 and day 0, which is no date, so the text is empty.
  EXPECT_EQ(DosDateTimeText(0, 0), "");
}

class CheckFileTest : public ArchiveTest {
 protected:
  // Also leaves src/docs in place, which the tests pack again in other formats; call it before
  // those packs.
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
  EXPECT_EQ(CheckArchive(sevenZ), ArchiveKind::SevenZip);
  EXPECT_EQ(CheckArchive(zip), ArchiveKind::Zip);
  EXPECT_EQ(CheckArchive(encryptedZip), ArchiveKind::EncryptedZip);
  EXPECT_EQ(CheckArchive(Put("plain.txt", "just text, PK is not enough")), ArchiveKind::None);
  // A file of no bytes has a kind of its own, whatever its name.
  EXPECT_EQ(CheckArchive(Put("empty.7z", "")), ArchiveKind::Empty);
  EXPECT_EQ(CheckArchive(Path("missing.7z")), ArchiveKind::Unreadable);
  EXPECT_EQ(CheckArchive(Home()), ArchiveKind::Unreadable);  // a folder
  // A signature the program does not confirm.
  EXPECT_EQ(CheckArchive(Put("fake.7z", QByteArray("7z\xBC\xAF\x27\x1C\x00", 7) + "rubbish")),
            ArchiveKind::None);
  // Links are not followed; a pipe is not opened (and nothing waits on it).
  ASSERT_EQ(::symlink(QFile::encodeName(sevenZ).constData(),
                      QFile::encodeName(Path("link.7z")).constData()),
            0);
  // The target is the good archive from above, so the link alone accounts for the result.
  EXPECT_EQ(CheckArchive(Path("link.7z")), ArchiveKind::Unreadable);
  // Nobody opens the other end for writing, so a plain open for reading would block and hang the
  // test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.7z")).constData(), 0600), 0);
  EXPECT_EQ(CheckArchive(Path("pipe.7z")), ArchiveKind::Unreadable);
}

TEST_F(CheckFileTest, ZipEncryptedBitAtOffsetSix) {
  // Called for the source files it writes; its archive is not used here.
  SevenZ();
  const QString zip = Pack("t.zip", "src", {"docs"}, {"-tzip"});
  QFile f(zip);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
  // A local header has its signature in bytes 0 to 3, the version in 4 and 5 and the flags from 6,
  // with bit 0 for encryption. It must be clear now, or setting it below would prove nothing.
  ASSERT_EQ(bytes[6] & 1, 0);
  EXPECT_EQ(CheckArchive(zip), ArchiveKind::Zip);
  bytes[6] = char(bytes[6] | 1);
  // readAll left the position at the end; without the seek the changed copy would be appended and
  // the first header stay as it was.
  f.seek(0);
  f.write(bytes);
  // Closing flushes the buffered bytes before CheckArchive reads the file by its path.
  f.close();
  EXPECT_EQ(CheckArchive(zip), ArchiveKind::EncryptedZip);
  EXPECT_TRUE(IsArchive(CheckArchive(zip)));  // read as a ZIP archive
}

TEST_F(CheckFileTest, SignatureDeepInAnExecutable) {
  QFile in(SevenZ());
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray archive = in.readAll();
  QByteArray prefix(100000, '\0');
  // The fixed seed gives the same prefix on each run. Lower-case letters cannot form the 7z
  // signature or "PK".
  QRandomGenerator rng(7);
  for (char& c : prefix) c = char('a' + rng.bounded(26));  // no signature by chance
  // Not an executable: only the first 255 bytes are searched.
  const QString plain = Put("sfx.bin", prefix + archive);
  // The archive starts at offset 100,000, far past the 255 bytes searched in an ordinary file.
  EXPECT_EQ(CheckArchive(plain), ArchiveKind::None);
  EXPECT_FALSE(LooksExecutable(plain));
  // An execute bit makes it an executable (self-extracting archive).
  QFile::setPermissions(plain, QFile::permissions(plain) | QFile::ExeOwner);
  EXPECT_TRUE(LooksExecutable(plain));
  EXPECT_EQ(CheckArchive(plain), ArchiveKind::SevenZip);
  // So does an ELF or MS-DOS header without one.
  for (const QByteArray& magic : {QByteArray("\x7f"
                                             "ELF"),
                                  QByteArray("MZ")}) {
    QByteArray p = prefix;
    // Overwrites the first bytes without changing the length, so the archive still starts at
    // 100,000. The size in the name keeps the two files apart: sfx-4.bin and sfx-2.bin.
    p.replace(0, magic.size(), magic);
    const QString exe = Put("sfx-" + QString::number(magic.size()) + ".bin", p + archive);
    EXPECT_EQ(CheckArchive(exe), ArchiveKind::SevenZip) << magic.constData();
  }
  // Beyond the 262,143 bytes read: not found.
  const QString far = Put("far.bin", QByteArray(262143, 'x') + archive);
  // With the execute bit set, distance is the one reason left for a miss: the bytes read end at
  // offset 262,142 and the signature starts at 262,143.
  QFile::setPermissions(far, QFile::permissions(far) | QFile::ExeOwner);
  EXPECT_EQ(CheckArchive(far), ArchiveKind::None);
}

TEST_F(CheckFileTest, WithoutTheProgramEverythingIsMinusOne) {
  // Packed while the program can still be found; none hides it from the next line to the end of
  // the test.
  const QString sevenZ = SevenZ();
  test::NoSevenZip none;
  EXPECT_EQ(CheckArchive(sevenZ), ArchiveKind::None);
  EXPECT_EQ(CheckArchive(Put("empty.7z", "")), ArchiveKind::Empty);  // the file is looked at first
  SevenZipOptions list;
  list.archive = sevenZ;
  EXPECT_EQ(RunSevenZip(list).status, SevenZipStatus::Missing);
  EXPECT_FALSE(ListArchive(sevenZ).opened);
}

class EntryTableTest : public ArchiveTest {};

TEST_F(EntryTableTest, OpenArchiveFillsTheTable) {
  const QDateTime when(QDate(2007, 5, 3), QTime(14, 5, 6));
  // The names hold a blank, a comma and non-ASCII letters, so the listing has to keep each of them
  // whole.
  Put("src/docs/a b,c.txt", "aaa\n", when);
  Put(QString::fromUtf8("src/docs/sub dir/中文.txt"), QByteArray(2345678, 'z'), when);
  Put("src/docs/empty", "", when);
  const QString archive = Pack("bak/t.7z", "src", {"docs"});

  ForgetArchiveListing();
  EXPECT_EQ(CheckArchive(archive), ArchiveKind::SevenZip);
  const std::shared_ptr<const ArchiveListing> listing = SharedArchiveListing(archive);
  // Three files, one of them empty, and two folders make five.
  ASSERT_EQ(listing->entries.size(), 5u);  // the folders docs and docs/sub dir count too

  std::map<QString, const SevenZipEntry*> at;
  // The map points into the listing's own entries, so listing must stay alive as long as the map
  // is used.
  for (const SevenZipEntry& e : listing->entries) at[e.fileName] = &e;
  // Asserted before the lookup, since operator[] would add a null pointer for a name that is not
  // there.
  ASSERT_TRUE(at.count("docs/a b,c.txt"));
  const SevenZipEntry& a = *at["docs/a b,c.txt"];
  EXPECT_EQ(a.originalSize, 4);
  EXPECT_EQ(CrcText(a.crc), "77F85D95");
  EXPECT_EQ(DosDateTimeText(a.date, a.time), "2007/05/03 14:05:06");
  EXPECT_EQ(a.attribute, "....A");
  const QString big = QString::fromUtf8("docs/sub dir/中文.txt");
  ASSERT_TRUE(at.count(big));
  EXPECT_EQ(at[big]->originalSize, 2345678);
  ASSERT_TRUE(at.count("docs/sub dir"));
  EXPECT_EQ(at["docs/sub dir"]->attribute, "D....");

  // A second listing replaces the first; an empty archive has no entries.
  Put("none/gone.txt", "x");
  ASSERT_EQ(Run7z({"a", Path("e.7z"), "gone.txt"}, Path("none")), 0);
  // Deleting the sole entry leaves a valid archive without entries, which is still of kind
  // SevenZip, unlike the file of no bytes that counts as Empty.
  ASSERT_EQ(Run7z({"d", Path("e.7z"), "gone.txt"}), 0);
  EXPECT_EQ(CheckArchive(Path("e.7z")), ArchiveKind::SevenZip);
  EXPECT_TRUE(SharedArchiveListing(Path("e.7z"))->entries.empty());
}

}  // namespace
}  // namespace qv
