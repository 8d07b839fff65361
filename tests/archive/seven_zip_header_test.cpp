/*
 * Holds the direct 7z header reader to the listing that the 7-Zip program gives for the same
 * archive. The fixture builds a small tree under a fixed time zone, PackTree packs it with varying
 * switches, and ExpectSameListing compares the two results field by field. An archive the reader
 * cannot handle must give no value, which leaves the listing to the program. The last test changes
 * single bytes in memory and accepts either the same listing or none.
 */
#include "archive/seven_zip_header.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "archive/archive_fixture.h"
#include "archive/compressed_backup.h"
#include "archive/seven_zip.h"

namespace qv {
namespace {

// The size check is fatal because the loop indexes both lists with one counter. A fatal failure
// leaves only this function, so a caller that must stop as well has to wrap the call in
// ASSERT_NO_FATAL_FAILURE.
void ExpectSameListing(const ArchiveListing& mine, const ArchiveListing& program) {
  EXPECT_EQ(mine.opened, program.opened);
  EXPECT_EQ(mine.type, program.type);
  EXPECT_EQ(mine.headersEncrypted, program.headersEncrypted);
  ASSERT_EQ(mine.entries.size(), program.entries.size());
  for (std::size_t i = 0; i < mine.entries.size(); ++i) {
    const SevenZipEntry& a = mine.entries[i];
    const SevenZipEntry& b = program.entries[i];
    SCOPED_TRACE(b.fileName.toStdString());
    EXPECT_EQ(a.fileName, b.fileName);
    EXPECT_EQ(a.originalSize, b.originalSize);
    EXPECT_EQ(a.compressedSize, b.compressedSize);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(a.ratio, b.ratio);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.attribute, b.attribute);
    EXPECT_EQ(a.folder, b.folder);
    EXPECT_EQ(a.encrypted, b.encrypted);
  }
}

// Turns one string of switches into separate arguments; it splits at every space, so it cannot
// carry a switch that contains one.
QStringList Words(const QString& text) { return text.split(u' ', Qt::SkipEmptyParts); }

class SevenZipHeaderTest : public test::ArchiveTest {
 protected:
  void SetUp() override {
    test::ArchiveTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked again
    // here.
    if (IsSkipped()) return;
    // A zone with summer time, so that a time of the other season shows which offset is
    // used (the program's listing uses the offset of the moment for every time).
    const char* zone = std::getenv("TZ");
    // Copied into a QByteArray because the setenv below may invalidate the pointer from getenv.
    savedZone_ = zone ? std::optional<QByteArray>(zone) : std::nullopt;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();

    // 12:00:01 UTC in January is 13:00:01 with the winter offset but 14:00:01 with the summer one.
    // The July time, 23:30:58 UTC, passes midnight with either offset, so the date word is tested
    // too.
    const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0, 1), Qt::UTC);
    const QDateTime summer(QDate(2023, 7, 15), QTime(23, 30, 58), Qt::UTC);
    Put("t/src/a.txt", "alpha", winter);
    Put("t/src/empty.txt", "", summer);
    // Random bytes hardly compress, which keeps the packed data large; the 50000 equal bytes of
    // text.txt are the opposite case.
    QByteArray noise(70000, Qt::Uninitialized);
    for (char& c : noise) c = char(QRandomGenerator::global()->generate());
    Put("t/src/sub/deeper/noise.bin", noise, summer);
    Put("t/src/sub/deeper/text.txt", QByteArray(50000, 'x'), winter);
    Put(QString::fromUtf8("t/src/名 稱 \"q\" -x @y.txt"), "name", winter);
    const QString ro = Put("t/src/sub/ro.txt", "read only", summer);
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    QDir().mkpath(Path("t/src/emptydir"));
    // The target is relative to t/src/sub and so names t/src/a.txt; -snl in PackTree stores the
    // link itself and not the file behind it.
    ASSERT_EQ(::symlink("../a.txt", QFile::encodeName(Path("t/src/sub/link")).constData()), 0);
  }
  void TearDown() override {
    if (savedZone_)
      ::setenv("TZ", savedZone_->constData(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    test::ArchiveTest::TearDown();
  }

  // The archive is written beside t/src and not inside it, so a test can pack several times
  // without one archive ending up in the next.
  QString PackTree(const QString& name, const QStringList& switches) {
    return Pack("t/" + name, "t/src", {"."},
                QStringList{QStringLiteral("-bd"), QStringLiteral("-snl")} + switches);
  }

  // TZ as SetUp found it; without a value TearDown removes the variable, which is not the same as
  // setting it to an empty string.
  std::optional<QByteArray> savedZone_;
};

TEST_F(SevenZipHeaderTest, ReadsWhatTheProgramListsForEveryKindOfArchiveItWrites) {
  // The cases vary how the header and data are stored: -mhc=off leaves the header uncompressed, -p
  // without -mhe encrypts the data but not the names, and -ms=2f limits a solid block to two
  // files.
  const struct {
    const char* name;
    QStringList switches;
  } cases[] = {
      {"level0.7z", Words(CompressSwitch(0, false, {}))},
      {"level1.7z", Words(CompressSwitch(1, false, {}))},
      {"level2.7z", Words(CompressSwitch(2, false, {}))},
      {"plain-header.7z", Words(CompressSwitch(1, false, {})) << "-mhc=off"},
      {"encrypted.7z", Words(CompressSwitch(1, false, {})) << "-psecret"},
      {"solid-blocks.7z", {"-t7z", "-ms=2f", "-mx=5"}},
      {"default.7z", {"-t7z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = PackTree(c.name, c.switches);
    const std::optional<ArchiveListing> mine = ReadSevenZipHeader(archive);
    ASSERT_TRUE(mine.has_value());
    const ArchiveListing program = ListArchive(archive);
    // The tree holds ten items below src; the minimum keeps two empty listings from passing as
    // equal.
    ASSERT_GE(program.entries.size(), 9u);
    ExpectSameListing(*mine, program);
  }
}

TEST_F(SevenZipHeaderTest, LeavesToTheProgramWhatItCannotReadInFull) {
  // With -mhe=on the names are encrypted too, so the reader gives no value and the program's
  // listing reports the reason.
  const QString hidden = PackTree("hidden.7z", {"-t7z", "-psecret", "-mhe=on"});
  EXPECT_FALSE(ReadSevenZipHeader(hidden).has_value());
  EXPECT_TRUE(ListArchive(hidden).headersEncrypted);
  EXPECT_FALSE(ReadSevenZipHeader(PackTree("other.zip", {"-tzip"})).has_value());
  EXPECT_FALSE(ReadSevenZipHeader(Path("t/src/a.txt")).has_value());
  EXPECT_FALSE(ReadSevenZipHeader(Path("t/missing.7z")).has_value());

  // A name with the other platform's separator: read exactly as the program shows it, or
  // not at all.
  Put("t/src/back\\slash.txt", "b");
  const QString odd = PackTree("odd.7z", {"-t7z"});
  const std::optional<ArchiveListing> mine = ReadSevenZipHeader(odd);
  if (mine) ExpectSameListing(*mine, ListArchive(odd));
}

// Any one damaged byte anywhere gives the same listing (the damage is in the data) or no
// listing at all, never a different one; a cut archive gives none.
TEST_F(SevenZipHeaderTest, DamageNeverGivesADifferentListing) {
  for (const QString& name : {QStringLiteral("packed.7z"), QStringLiteral("plain.7z")}) {
    SCOPED_TRACE(name.toStdString());
    QStringList switches = Words(CompressSwitch(1, false, {}));
    if (name == "plain.7z") switches << "-mhc=off";
    const QString archive = PackTree(name, switches);
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Taken once, so that every parse below converts times with the same offset and cannot differ
    // for that reason.
    const qint64 offset = CurrentUtcOffsetSeconds();
    const std::optional<ArchiveListing> whole = ParseSevenZipArchive(bytes, offset);
    ASSERT_TRUE(whole.has_value());
    // The undamaged listing is checked against the program first, since it is the reference for
    // every damaged copy.
    ExpectSameListing(*whole, ListArchive(archive));
    int unchanged = 0;
    // Every byte of the signature and the header, and a sample of the data.
    const qsizetype tail = std::max<qsizetype>(0, bytes.size() - 4096);
    // A 7z file starts with a 32-byte signature header and has its main header at the end, so the
    // step is 1 there and 61 in the data between, where some 70000 noise bytes would make a full
    // pass slow.
    for (qsizetype i = 0; i < bytes.size(); i += (i < 32 || i >= tail) ? 1 : 61) {
      QByteArray damaged = bytes;
      // XOR with a nonzero value changes the byte whatever it was.
      damaged[i] = char(damaged[i] ^ 0x5A);
      const std::optional<ArchiveListing> l = ParseSevenZipArchive(damaged, offset);
      if (!l) continue;
      ++unchanged;
      ASSERT_NO_FATAL_FAILURE(ExpectSameListing(*l, *whole)) << "byte " << i;
    }
    // Without this, a parser that refused every damaged copy would pass.
    EXPECT_GT(unchanged, 0);  // the data bytes
    EXPECT_FALSE(ParseSevenZipArchive(bytes.first(bytes.size() - 1), offset).has_value());
  }
}

}  // namespace
}  // namespace qv
