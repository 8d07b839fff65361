/*
 * Feeds text shaped like 7-Zip's technical listing to TechnicalListingReader and checks the
 * ArchiveListing that comes out. Output goes in through AddOutput(), in one piece or many, and
 * Finish() then returns the listing. Blocks after "--" describe the archive, and "key = value"
 * blocks after the dashed line describe its entries. Failed opens, split input and random bytes
 * are covered too, as is the packing into MS-DOS date and time words.
 */
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "archive/archive_listing.h"

namespace qv {
namespace {

// The reader given the whole output at once.
ArchiveListing ParseTechnicalListing(QStringView output) {
  TechnicalListingReader reader;
  reader.AddOutput(output.toUtf8());
  return reader.Finish();
}

// Shaped like the program's output, with the awkward cases in it.
const char* const kListing =
    "\n7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n"
    "Scanning the drive for archives:\n1 file, 234 bytes (1 KiB)\n\n"
    "Listing archive: /bak/a b.7z\n\n"
    "--\nPath = /bak/a b.7z\nType = 7z\nPhysical Size = 234\nSolid = +\n\n"
    "----------\n"
    "Path = docs\nSize = 0\nPacked Size = 0\nModified = 2007-05-03 14:05:06.3564489\n"
    "Attributes = D drwxr-xr-x\nCRC = \nEncrypted = -\nMethod = \nBlock = \n\n"
    "Path = docs/a b,c.txt\nSize = 1000\nPacked Size = 453\n"
    "Modified = 2007-05-03 14:05:07\nAttributes = A -rw-r--r--\nCRC = 00001A2B\n"
    "Encrypted = +\nMethod = LZMA2:12 7zAES:19\nBlock = 0\n\n"
    "Path = docs/sub dir/中文 = 名.txt\nSize = 2345678\nPacked Size = \n"
    "Modified = 1970-01-01 00:00:00\nAttributes = RHA -r--r--r--\nCRC = 63B85295\n\n"
    "Path = docs/empty\nSize =\nModified = garbage\nAttributes = \nCRC = zz\n\n"
    "Errors: 1\nPath = not/an/entry\n";

TEST(ParseTechnicalListing, ReadsEveryFieldOfTheEntries) {
  const ArchiveListing l = ParseTechnicalListing(QString::fromUtf8(kListing));
  ASSERT_TRUE(l.opened);
  EXPECT_EQ(l.type, "7z");
  EXPECT_FALSE(l.headersEncrypted);
  EXPECT_TRUE(l.anyEncrypted());
  // Five Path lines follow the dashed line, but the last one comes after "Errors: 1", which ends
  // the entries, so it must not count as a fifth.
  ASSERT_EQ(l.entries.size(), 4u);

  const SevenZipEntry& dir = l.entries[0];
  EXPECT_EQ(dir.fileName, "docs");
  EXPECT_TRUE(dir.folder);
  EXPECT_EQ(dir.attribute, "D....");

  const SevenZipEntry& a = l.entries[1];
  EXPECT_EQ(a.fileName, "docs/a b,c.txt");
  EXPECT_EQ(a.originalSize, 1000);
  EXPECT_EQ(a.compressedSize, 453);
  // Packed size in thousandths of the original size: 453 * 1000 / 1000 = 453.
  EXPECT_EQ(a.ratio, 453);
  EXPECT_EQ(a.crc, 0x1A2Bu);
  EXPECT_EQ(a.attribute, "....A");
  EXPECT_TRUE(a.encrypted);
  EXPECT_FALSE(a.folder);
  // 2007-05-03 14:05:07 in MS-DOS words (two-second steps).
  EXPECT_EQ(a.date, ((2007 - 1980) << 9) | (5 << 5) | 3);
  // The seconds field holds 7 / 2 = 3, so the odd second is lost.
  EXPECT_EQ(a.time, (14 << 11) | (5 << 5) | 3);

  const SevenZipEntry& big = l.entries[2];
  // The name itself holds " = ", so a line may be split only at its first separator.
  EXPECT_EQ(big.fileName, QString::fromUtf8("docs/sub dir/中文 = 名.txt"));
  EXPECT_EQ(big.originalSize, 2345678);
  EXPECT_EQ(big.compressedSize, 0);  // later file of a solid block
  EXPECT_EQ(big.ratio, 0);
  // The flags sit in fixed columns whatever their order in the output: RHA becomes .RH.A, and the
  // Unix mode after it is dropped.
  EXPECT_EQ(big.attribute, ".RH.A");
  EXPECT_EQ(big.date, (0 << 9) | (1 << 5) | 1);  // before 1980: the first MS-DOS day
  EXPECT_EQ(big.time, 0);

  const SevenZipEntry& odd = l.entries[3];  // unreadable fields keep their defaults
  EXPECT_EQ(odd.fileName, "docs/empty");
  EXPECT_EQ(odd.originalSize, 0);
  EXPECT_EQ(odd.crc, 0u);
  EXPECT_EQ(odd.date, 0);
  EXPECT_EQ(odd.attribute, ".....");
}

TEST(ParseTechnicalListing, ZipFieldsNestedLevelsAndLineEnds) {
  const char* text =
      "--\r\nPath = x.exe\r\nType = PE\r\n\r\n--\r\nPath = x.exe\r\nType = zip\r\n"
      "----------\r\nPath = top\r\nFolder = +\r\nAttributes =  drwxr-xr-x\r\n\r\n"
      "Path = top/f\r\nFolder = -\r\nSize = 4000000000\r\nPacked Size = 8000000000\r\n"
      "Attributes =  -rw-r--r--\r\n";
  const ArchiveListing l = ParseTechnicalListing(QString::fromUtf8(text));
  EXPECT_EQ(l.type, "zip");  // the innermost level
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_TRUE(l.entries[0].folder);
  EXPECT_EQ(l.entries[0].attribute, "D....");
  // No blank line follows this last entry, so it has to be completed by Finish().
  EXPECT_EQ(l.entries[1].fileName, "top/f");
  EXPECT_EQ(l.entries[1].originalSize, 4000000000LL);  // beyond 32 bits
  // 8000000000 * 1000 / 4000000000 = 2000: a file that grew goes above 1000, and the product needs
  // 64 bits.
  EXPECT_EQ(l.entries[1].ratio, 2000);
  EXPECT_EQ(l.entries[1].attribute, ".....");
}

TEST(ParseTechnicalListing, FailuresOpenNothing) {
  const ArchiveListing he = ParseTechnicalListing(
      u"Listing archive: he.7z\n\n\nErrors: 1\nERROR: he.7z : Cannot open encrypted archive. "
      u"Wrong password?\n");
  EXPECT_FALSE(he.opened);
  // Tells an archive whose names need a password from a file that is no archive, as below.
  EXPECT_TRUE(he.headersEncrypted);
  EXPECT_TRUE(he.entries.empty());

  const ArchiveListing none =
      ParseTechnicalListing(u"ERROR: x.txt\nCannot open the file as archive\n\nErrors: 1\n");
  EXPECT_FALSE(none.opened);
  EXPECT_FALSE(none.headersEncrypted);
}

TEST(ParseTechnicalListing, PiecewiseOutputReadsLikeWholeOutput) {
  const QByteArray bytes(kListing);
  TechnicalListingReader reader;
  // Steps of 7 bytes cut through lines, keys and three-byte characters, so the reader has to keep
  // an unfinished rest until the next call.
  for (qsizetype i = 0; i < bytes.size(); i += 7) reader.AddOutput(bytes.mid(i, 7));
  const ArchiveListing l = reader.Finish();
  ASSERT_EQ(l.entries.size(), 4u);  // multi-byte characters split across pieces
  EXPECT_EQ(l.entries[2].fileName, QString::fromUtf8("docs/sub dir/中文 = 名.txt"));
}

TEST(ParseTechnicalListing, SurvivesArbitraryBytes) {
  QRandomGenerator rng(20070503);
  const QByteArray alphabet("--\n =Path\r\nSizeCRCModifiedAttributes+-0123456789:D\xe4\xb8");
  for (int round = 0; round < 2000; ++round) {
    QByteArray junk;
    const int len = rng.bounded(400);
    for (int i = 0; i < len; ++i)
      junk.append(rng.bounded(4) == 0 ? char(rng.bounded(256))
                                      : alphabet[rng.bounded(alphabet.size())]);
    TechnicalListingReader reader;
    // The valid start takes the reader into the entries, so that the junk is read as entry fields.
    reader.AddOutput(QByteArray("--\nType = 7z\n----------\n") + junk);
    const ArchiveListing l = reader.Finish();
    for (const SevenZipEntry& e : l.entries) EXPECT_EQ(e.attribute.size(), 5);
  }
}

TEST(ToDosDateTime, ClampsToTheMsDosRange) {
  quint16 d, t;
  ToDosDateTime(QDateTime(QDate(2007, 5, 3), QTime(14, 5, 6)), d, t);
  EXPECT_EQ(d, (27 << 9) | (5 << 5) | 3);
  EXPECT_EQ(t, (14 << 11) | (5 << 5) | 3);
  ToDosDateTime(QDateTime(QDate(2200, 1, 1), QTime(1, 0)), d, t);
  // The year field has 7 bits, so it ends at 1980 + 127 = 2107. A later date becomes the last
  // moment that fits, 2107-12-31 23:59:58, and its own time of 01:00 is dropped.
  EXPECT_EQ(d, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(t, (23 << 11) | (59 << 5) | 29);
}

}  // namespace
}  // namespace qv
