// Preview and verify: a preview tells what a run would do and changes no byte; a verify finds
// every file of the latest backup that differs from its source by content.
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "archive/seven_zip_locator.h"
#include "engine/preview_walk.h"
#include "engine_fixture.h"
#include "model/job_options.h"
#include "rules/exclusions.h"
#include "run/run_driver.h"
#include "run/verify_backup.h"

namespace qv::test {
namespace {

class PreviewVerifyTest : public EngineTest {
 protected:
  // Every entry below the test folder with its kind, size, bytes, mode and times.
  QStringList Snapshot() const {
    QStringList all;
    QDirIterator it(Home(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      struct stat st {};
      ::lstat(QFile::encodeName(path).constData(), &st);
      QString entry = path + QStringLiteral(" %1 %2 %3 %4.%5")
                                 .arg(st.st_mode)
                                 .arg(st.st_size)
                                 .arg(st.st_ino)
                                 .arg(st.st_mtim.tv_sec)
                                 .arg(st.st_mtim.tv_nsec);
      if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) entry += QString::fromLatin1(f.readAll().toHex());
      }
      all << entry;
    }
    all.sort();
    return all;
  }
};

// A tree with every outcome: the preview names each, counts them, and nothing changes.
TEST_F(PreviewVerifyTest, APreviewTellsEveryOutcomeAndChangesNoByte) {
  WriteFile(QStringLiteral("src/new.txt"), "new");
  WriteFile(QStringLiteral("src/same.txt"), "same");
  WriteFile(QStringLiteral("dst/same.txt"), "same");
  SetWriteTime(Path(QStringLiteral("dst/same.txt")), QDateTime(QDate(2007, 1, 1), QTime(1, 0)));
  SetWriteTime(Path(QStringLiteral("src/same.txt")), QDateTime(QDate(2007, 1, 1), QTime(1, 0)));
  WriteFile(QStringLiteral("src/changed.txt"), "changed!");
  WriteFile(QStringLiteral("dst/changed.txt"), "old");
  WriteFile(QStringLiteral("src/big.bin"), QByteArray(3000, 'b'));
  WriteFile(QStringLiteral("src/sub/deep.txt"), "d");
  WriteFile(QStringLiteral("dst/extra.txt"), "x");
  WriteFile(QStringLiteral("dst/gone/1.txt"), "1");
  WriteFile(QStringLiteral("dst/gone/2.txt"), "2");
  WriteFile(QStringLiteral("Log/RADove.log"), "");
  BackupJob& job = AddJob();
  job.Mirror = true;
  SwitchOffGuard(job);  // 3 of the 5 files go
  job.LimitSize = true;
  job.SizeLimitKB = 2;
  job.Source.RunPath = job.Source.Path;
  job.Destination.RunPath = job.Destination.Path;
  const QStringList before = Snapshot();

  const BackupPreview p = PreviewBackup(job, nullptr, nullptr, runs.Workers);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(p.lines,
            (QStringList{
                QStringLiteral("刪除檔案：") + Path("dst/extra.txt"),
                QStringLiteral("刪除目錄：") + Path("dst/gone/") + QStringLiteral("（2 個檔案）"),
                QStringLiteral("排除檔案（超過大小限制）：") + Path("src/big.bin"),
                QStringLiteral("取代：") + Path("src/changed.txt"),
                QStringLiteral("複製：") + Path("src/new.txt"),
                QStringLiteral("複製：") + Path("src/sub/deep.txt"),
            }));
  EXPECT_EQ(p.copyFiles, 2);
  EXPECT_EQ(p.copyBytes, 4);
  EXPECT_EQ(p.replaceFiles, 1);
  EXPECT_EQ(p.replaceBytes, 8);
  EXPECT_EQ(p.unchangedFiles, 1);
  EXPECT_EQ(p.excludedFiles, 1);
  EXPECT_EQ(p.deleteFiles, 3);
  EXPECT_EQ(p.deleteFolders, 1);

  // The run then does what the preview said.
  RunJob(data, job);
  EXPECT_EQ(job.CopiedFiles, 3);
  EXPECT_EQ(job.MirrorDeletedFiles, 3);
  EXPECT_EQ(job.MirrorDeletedFolders, 1);
}

// The preview is the run's own decisions, where a second walk used to decide otherwise: a
// source inside its destination (nothing walked), a destination inside its source (never
// copied into itself), a mirror with exclusions and names that change kind, a mirror the
// guard refuses (nothing deleted).
// Each preview changes nothing, and the run then does what it said.
TEST_F(PreviewVerifyTest, ThePreviewTellsWhatTheRunThenDoes) {
  const struct {
    const char* name;
    const char* source;       // below the test folder
    const char* destination;  // below the test folder
    bool mirror;
    bool guardOff;
    QStringList lines;  // the preview's lines holding text (any order), "" for none at all
  } cases[] = {
      {"source inside the destination", "dst/data/", "dst/", true, true, {}},
      {"destination inside the source", "src/", "src/bak/", true, true, {"src/bak/old.txt"}},
      {"mirror with exclusions", "src/", "dst/", true, true, {"dst/gone.txt", "dst/k1/", "dst/k2"}},
      {"guard refuses", "src/", "dst/", true, false, {"不刪除：", "上限 50%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"src", "dst"}) QDir(Path(QString::fromLatin1(f))).removeRecursively();
    data.JobTable.clear();
    data.exclusions = ExclusionRules();
    RemoveJobOptions(QStringLiteral("測試排程"));
    WriteFile(QStringLiteral("src/a.txt"), "a");
    WriteFile(QStringLiteral("src/Skip/s.txt"), "s");
    WriteFile(QStringLiteral("src/bak/a.txt"), "a");
    WriteFile(QStringLiteral("src/bak/old.txt"), "o");
    WriteFile(QStringLiteral("dst/data/a.txt"), "a");
    WriteFile(QStringLiteral("dst/data/b.txt"), "b");
    WriteFile(QStringLiteral("dst/gone.txt"), "g");
    WriteFile(QStringLiteral("dst/Skip/kept.txt"), "k");
    for (int i = 0; i < 3; ++i) WriteFile(QStringLiteral("dst/old/%1.txt").arg(i), "o");
    WriteFile(QStringLiteral("src/k1"), "file");  // a folder in the destination
    WriteFile(QStringLiteral("dst/k1/f.txt"), "f");
    WriteFile(QStringLiteral("src/k2/f.txt"), "f");  // a file in the destination
    WriteFile(QStringLiteral("dst/k2"), "file");
    AddRule(QStringLiteral("Skip/"), QStringLiteral("*"));
    BackupJob& job = AddJob();
    job.Source.Path = Path(QString::fromLatin1(c.source));
    job.Destination.Path = Path(QString::fromLatin1(c.destination));
    job.Mirror = c.mirror;
    if (c.guardOff) SwitchOffGuard(job);
    const QStringList before = Snapshot();
    const BackupPreview p = PreviewRun(job, &data.exclusions);
    EXPECT_EQ(Snapshot(), before);
    const QString all = p.lines.join(QLatin1Char('\n'));
    for (const QString& text : c.lines)
      EXPECT_TRUE(all.contains(text.contains(QLatin1Char('/')) ? Path(text) : text))
          << text.toStdString() << " in\n"
          << all.toStdString();
    if (c.lines.isEmpty()) {
      EXPECT_EQ(p.lines, QStringList()) << all.toStdString();
    }

    RunJob(data, job);
    EXPECT_EQ(p.copyFiles + p.replaceFiles, job.CopiedFiles);
    EXPECT_EQ(p.unchangedFiles, job.ExistingFiles);
    EXPECT_EQ(p.deleteFiles, job.MirrorDeletedFiles);
    EXPECT_EQ(p.deleteFolders, job.MirrorDeletedFolders);
    EXPECT_EQ(p.failures, job.FailedFiles);
    EXPECT_EQ(p.excludedFolders, c.mirror && std::string(c.source) == "src/" ? 1 : 0);
  }
}

// With LinkUnchanged, a dated run's unchanged files are linked from the previous run's
// folder: the preview says so instead of a copy.
TEST_F(PreviewVerifyTest, ThePreviewOfASnapshotTellsTheLinks) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  WriteFile(QStringLiteral("src/sub/b.txt"), "b");
  BackupJob& job = AddJob();
  job.Destination.Path = Path(QStringLiteral("dst/<hh><nn>/"));
  JobOptions options;
  options.linkUnchanged = true;
  ASSERT_EQ(WriteJobOptions(job.Name, options), 0);
  RunJob(data, job);
  clock->Advance(60);
  WriteFile(QStringLiteral("src/c.txt"), "c");
  const QStringList before = Snapshot();
  const BackupPreview p = PreviewRun(job, nullptr);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(p.lines, (QStringList{QStringLiteral("連結未變更的檔案：") + Path("src/a.txt"),
                                  QStringLiteral("複製：") + Path("src/c.txt"),
                                  QStringLiteral("連結未變更的檔案：") + Path("src/sub/b.txt")}));
  EXPECT_EQ(p.linkFiles, 2);
  EXPECT_EQ(p.copyFiles, 1);
}

// A byte flipped in a copy of unchanged size and time is found, and so is a missing copy; the
// source that matches its copy passes.
TEST_F(PreviewVerifyTest, VerifyFindsOneFlippedByteAndAMissingFile) {
  WriteFile(QStringLiteral("src/a.txt"), QByteArray(200000, 'a'));
  WriteFile(QStringLiteral("src/sub/b.txt"), "bbbb");
  WriteFile(QStringLiteral("src/c.txt"), "cccc");
  MakeLink(QStringLiteral("a.txt"), QStringLiteral("src/link"));
  BackupJob& job = AddJob();
  job.ChangedOnly = false;
  RunJob(data, job);
  VerifyResult all = VerifyLatestBackup(job, nullptr, 4);
  EXPECT_TRUE(all.Ok()) << all.problems.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(all.checked, 4);

  // One byte changed in the middle, the size and the time kept.
  const QString copy = Path(QStringLiteral("dst/a.txt"));
  struct stat st {};
  ::stat(QFile::encodeName(copy).constData(), &st);
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(150000);
    f.write("b");
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
  QFile::remove(Path(QStringLiteral("dst/sub/b.txt")));
  const VerifyResult found = VerifyLatestBackup(job, nullptr, 4);
  EXPECT_FALSE(found.Ok());
  EXPECT_EQ(found.problems, (QStringList{QStringLiteral("不同：") + Path("src/a.txt"),
                                         QStringLiteral("缺少：") + Path("src/sub/b.txt")}));
}

// A compressed job's newest archive is tested with its password.
TEST_F(PreviewVerifyTest, VerifyTestsTheNewestArchive) {
  if (!SevenZipAvailable()) GTEST_SKIP() << "no 7-Zip program";
  WriteFile(QStringLiteral("src/a.txt"), QByteArray(5000, 'a'));
  BackupJob& job = AddJob();
  job.Compressed = true;
  job.ChangedOnly = false;
  job.Encrypt = true;
  job.Password = QStringLiteral("秘密 pw");
  RunJob(data, job);
  const VerifyResult good = VerifyLatestBackup(job, nullptr, 1);
  ASSERT_FALSE(good.where.isEmpty());
  EXPECT_TRUE(good.Ok()) << good.problems.join(QLatin1Char('\n')).toStdString();

  job.Password = QStringLiteral("wrong");
  EXPECT_FALSE(VerifyLatestBackup(job, nullptr, 1).Ok());
}

}  // namespace
}  // namespace qv::test
