// The copy decision: the 1-second and midnight rules, sizes, full mode, links.
#include "engine/same_file.h"

#include <QDir>
#include <QFile>

#include "engine_fixture.h"
#include "platform/file_api.h"

namespace qv::test {
namespace {

// Each test arranges one source entry src/f and one destination entry dst/f, then asks for the
// decision. True means the two count as the same and the copy is left out; false means the file is
// copied.
class SameFileTest : public EngineTest {
 protected:
  // Both entries are read from disk anew on every call, so a test may rewrite them between two
  // calls.
  bool Decide(bool changedOnly) {
    const FileSearchRec source = ApiFileInfo(Path(QStringLiteral("src/f")));
    FileSearchRec destination;
    LookUpEntry(Path(QStringLiteral("dst/f")), Path(QStringLiteral("dst/")), 1, destination);
    return IsSameFile(source, destination, changedOnly);
  }
};

struct TimeCase {
  const char* what;
  QDateTime source;
  QDateTime destination;
  int sourceSize;
  int destinationSize;
  bool changedOnly;
  bool same;
};

TEST_F(SameFileTest, TimesSizesAndMode) {
  const QDate day(2007, 11, 23);
  const QDateTime noon(day, QTime(12, 0, 0));
  // Only a newer source counts as changed, and one second of difference is forgiven. The
  // forgiveness ends at midnight: 23:59:59 against 00:00:00 of the next day is also one second,
  // yet the file is copied. A destination an hour newer passes. Sizes must match, and full mode
  // copies even equal files.
  const TimeCase cases[] = {
      {"equal", noon, noon, 5, 5, true, true},
      {"1 second newer", noon.addSecs(1), noon, 5, 5, true, true},
      {"2 seconds newer", noon.addSecs(2), noon, 5, 5, true, false},
      {"1 second newer across midnight", QDateTime(day.addDays(1), QTime(0, 0, 0)),
       QDateTime(day, QTime(23, 59, 59)), 5, 5, true, false},
      {"destination 1 hour newer", noon, noon.addSecs(3600), 5, 5, true, true},
      {"sizes differ", noon, noon, 5, 6, true, false},
      {"full mode", noon, noon, 5, 5, false, false},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The time is set after the content, because writing the file gives it a new time.
    SetWriteTime(WriteFile(QStringLiteral("src/f"), QByteArray(c.sourceSize, 'x')), c.source);
    SetWriteTime(WriteFile(QStringLiteral("dst/f"), QByteArray(c.destinationSize, 'x')),
                 c.destination);
    EXPECT_EQ(Decide(c.changedOnly), c.same);
  }
}

TEST_F(SameFileTest, MissingSidesAndKinds) {
  WriteFile(QStringLiteral("src/f"), "x");
  // The folder has to exist, so that the file alone is what the lookup misses.
  QDir().mkpath(Path(QStringLiteral("dst")));
  EXPECT_FALSE(Decide(true)) << "a missing destination is copied";

  QDir().mkpath(Path(QStringLiteral("dst/f")));
  EXPECT_FALSE(Decide(true)) << "a folder in the way is not the file";
  QDir().rmdir(Path(QStringLiteral("dst/f")));

  QFile::remove(Path(QStringLiteral("src/f")));
  WriteFile(QStringLiteral("dst/f"), "x");
  EXPECT_TRUE(Decide(true)) << "a source that cannot be read is skipped";
}

TEST_F(SameFileTest, LinksCompareByTarget) {
  struct LinkCase {
    const char* what;
    const char* sourceTarget;       // nullptr: a regular file
    const char* destinationTarget;  // nullptr: a regular file
    bool same;
  };
  const LinkCase cases[] = {
      {"same target", "a", "a", true},
      {"other target", "a", "b", false},
      {"link over a file", "a", nullptr, false},
      {"file over a link", nullptr, "a", false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both names are cleared first: a link cannot be made over an existing entry, and writing to a
    // name that is still a link would go to its target.
    QFile::remove(Path(QStringLiteral("src/f")));
    QFile::remove(Path(QStringLiteral("dst/f")));
    if (c.sourceTarget) {
      MakeLink(QString::fromLatin1(c.sourceTarget), QStringLiteral("src/f"));
    } else {
      // The content is the same single byte as the link text "a", so neither size nor bytes tell
      // the two sides apart and the kind of entry must decide.
      WriteFile(QStringLiteral("src/f"), "a");
    }
    if (c.destinationTarget) {
      MakeLink(QString::fromLatin1(c.destinationTarget), QStringLiteral("dst/f"));
    } else {
      WriteFile(QStringLiteral("dst/f"), "a");
    }
    EXPECT_EQ(Decide(true), c.same);
  }
}

}  // namespace
}  // namespace qv::test
