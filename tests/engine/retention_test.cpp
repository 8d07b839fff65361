// Keeping a job's newest runs: dated run folders and hourly archives beyond the number kept
// are removed after a run without failures, and nothing the job's runs did not make.
#include "run/retention.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "archive/seven_zip_locator.h"
#include "engine/folder_walker.h"
#include "engine/run_context.h"
#include "engine_fixture.h"
#include "model/job_options.h"
#include "model/run_record.h"
#include "paths/date_tags.h"
#include "run/run_driver.h"
#include "run/run_notice.h"

namespace qv::test {
namespace {

class RetentionTest : public EngineTest {
 protected:
  BackupJob& DatedJob(int keep) {
    BackupJob& job = AddJob(QStringLiteral("每日"));
    job.Destination.Path = Path(QStringLiteral("dst/<hh><nn><ss>/"));
    JobOptions options;
    options.keepRuns = keep;
    EXPECT_EQ(WriteJobOptions(job.Name, options), 0);
    WriteFile(QStringLiteral("src/a.txt"), "a");
    WriteFile(QStringLiteral("src/sub/b.txt"), "b");
    return job;
  }
  // Runs the job a second after the run before.
  void RunNext(BackupJob& job) {
    clock->Advance(1);
    RunJob(data, job);
  }
  QStringList Dated() const {
    QStringList names =
        QDir(Path(QStringLiteral("dst")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    return names;
  }
  QString Stamp(int secondsAfterStart) const {
    return start_.addSecs(secondsAfterStart).toString(QStringLiteral("HHmmss"));
  }
  void SetUp() override {
    EngineTest::SetUp();
    start_ = clock->Get();
  }
  QDateTime start_;
};

TEST(DatedRunFolderTest, TheRunFolderEndsAtTheLastTaggedComponent) {
  struct Case {
    const char* stored;
    const char* run;
    const char* base;
    const char* folder;
  };
  const Case cases[] = {
      {"/bak/<yyyy>/<mm><dd>/data/", "/bak/2007/1123/data/src", "/bak/", "/bak/2007/1123"},
      {"/bak/<hh><nn><ss>/", "/bak/130001/", "/bak/", "/bak/130001"},
      {"/bak/x<yy>y", "/bak/x07y", "/bak/", "/bak/x07y"},
      {"/bak/plain/", "/bak/plain/", "", ""},
      {"relative/<yy>/", "relative/07/", "", ""},
      {"/<yy>/", "/07/", "/", "/07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatedRunsBase(QString::fromUtf8(c.stored)), QString::fromUtf8(c.base)) << c.stored;
    EXPECT_EQ(DatedRunFolder(QString::fromUtf8(c.stored), QString::fromUtf8(c.run)),
              QString::fromUtf8(c.folder))
        << c.stored;
  }
}

// Runs a second apart each make a folder; the two newest stay, an older one goes with a line
// counted as a removed folder, and what the runs did not make stays: a folder of the user's
// beside them, and a folder that stood where a run put its files before that run.
TEST_F(RetentionTest, OnlyTheNewestRunsOfTheJobStay) {
  BackupJob& job = DatedJob(2);
  WriteFile(QStringLiteral("dst/keep-me/x.txt"), "x");
  WriteFile(QStringLiteral("dst/") + Stamp(2) + QStringLiteral("/mine.txt"), "user's");

  for (int i = 0; i < 5; ++i) RunNext(job);
  EXPECT_EQ(Dated(), (QStringList{Stamp(2), Stamp(4), Stamp(5), "keep-me"}));
  EXPECT_EQ(ReadFile(QStringLiteral("dst/") + Stamp(5) + QStringLiteral("/sub/b.txt")), "b");
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("dst/") + Stamp(2) + QStringLiteral("/mine.txt"))));
  EXPECT_EQ(RecordedRuns(job.Name),
            (std::vector<QString>{Path(QStringLiteral("dst/") + Stamp(4)),
                                  Path(QStringLiteral("dst/") + Stamp(5))}));

  // The last run removed the folder of the third.
  EXPECT_EQ(LinesWith(QStringLiteral("刪除舊的備份")),
            QStringList{QStringLiteral(": 刪除舊的備份 (成功)：") +
                        Path(QStringLiteral("dst/") + Stamp(3) + QStringLiteral("/"))});
  EXPECT_EQ(job.MirrorDeletedFolders, 1);
  EXPECT_TRUE(LogLines().contains(QStringLiteral("同步刪除資料夾總計：1")));
  EXPECT_EQ(job.FailedFiles, 0);
}

// A run with a failure removes nothing; a recorded folder swapped for a link is left as it is,
// and so is what the link names; with the trash, old runs go there whole.
TEST_F(RetentionTest, FailuresLinksAndTheTrash) {
  BackupJob& job = DatedJob(1);
  RunNext(job);
  // A file where the next run's folder goes: that run fails and removes nothing.
  WriteFile(QStringLiteral("dst/") + Stamp(2), "in the way");
  RunNext(job);
  EXPECT_GT(job.FailedFiles, 0);
  EXPECT_EQ(Dated(), (QStringList{Stamp(1), Stamp(2)}));
  QFile::remove(Path(QStringLiteral("dst/") + Stamp(2)));

  // The first run's folder is now a link to a folder outside.
  WriteFile(QStringLiteral("outside/precious.txt"), "p");
  QDir(Path(QStringLiteral("dst/") + Stamp(1))).removeRecursively();
  MakeLink(Path(QStringLiteral("outside")), QStringLiteral("dst/") + Stamp(1));
  job.RecycleDeleted = true;
  RunNext(job);
  RunNext(job);
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("dst/") + Stamp(1))).isSymLink());
  EXPECT_EQ(ReadFile(QStringLiteral("outside/precious.txt")), "p");
  const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Trash/files/");
  EXPECT_TRUE(QFile::exists(trash + Stamp(3) + QStringLiteral("/sub/b.txt")));
  EXPECT_EQ(Dated(), (QStringList{Stamp(1), Stamp(4)}));
  EXPECT_EQ(job.MirrorDeletedFolders, 0);
  EXPECT_EQ(RecordedRuns(job.Name), std::vector<QString>{Path(QStringLiteral("dst/") + Stamp(4))});
}

// Two jobs put their runs in the same dated folders, each in its source's own folder there:
// each job's retention removes its own folder of an old run, and the run folder goes only
// once nothing else stands in it. A record an older version wrote (the run folder itself)
// takes only the job's own folder in it too.
TEST_F(RetentionTest, JobsSharingTheRunFoldersRemoveOnlyTheirOwn) {
  BackupJob& first = DatedJob(1);
  first.Source.Path = Path(QStringLiteral("src1/"));
  first.CreateSourceFolder = true;
  BackupJob second = first;
  second.Name = QStringLiteral("另一個");
  second.Source.Path = Path(QStringLiteral("src2/"));
  ASSERT_EQ(WriteJobOptions(second.Name, ReadJobOptions(first.Name)), 0);
  WriteFile(QStringLiteral("src1/a.txt"), "1");
  WriteFile(QStringLiteral("src2/b.txt"), "2");
  // What an older version left: the first job's run folder recorded as a whole.
  WriteFile(QStringLiteral("dst/old/src1/a.txt"), "old 1");
  WriteFile(QStringLiteral("dst/old/src2/b.txt"), "old 2");
  ASSERT_EQ(NoteRunMade(first.Name, Path(QStringLiteral("dst/old"))), 0);

  clock->Advance(1);
  RunJob(data, first);
  RunJob(data, second);
  EXPECT_EQ(Dated(), (QStringList{Stamp(1), "old"}));
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/old")), QStringList{"src2/b.txt"});
  EXPECT_EQ(RecordedRuns(first.Name), std::vector<QString>{Path("dst/") + Stamp(1) + "/src1"});
  EXPECT_EQ(RecordedRuns(second.Name), std::vector<QString>{Path("dst/") + Stamp(1) + "/src2"});

  clock->Advance(1);
  RunJob(data, first);
  EXPECT_EQ(Dated(), (QStringList{Stamp(1), Stamp(2), "old"}));
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/") + Stamp(1)), QStringList{"src2/b.txt"});
  EXPECT_EQ(LinesWith(QStringLiteral("刪除舊的備份")),
            QStringList{QStringLiteral(": 刪除舊的備份 (成功)：") +
                        Path(QStringLiteral("dst/") + Stamp(1) + QStringLiteral("/src1/"))});
  RunJob(data, second);
  EXPECT_EQ(Dated(), (QStringList{Stamp(2), "old"}));
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/") + Stamp(2)),
            (QStringList{"src1/a.txt", "src2/b.txt"}));
  EXPECT_EQ(first.FailedFiles + second.FailedFiles, 0);
}

// A job whose runs are the whole dated folders leaves an old one standing while another
// job's recorded folder is in it, and removes it once that has gone.
TEST_F(RetentionTest, AnotherJobsFolderInAnOldRunKeepsItUntilItHasGone) {
  BackupJob& whole = DatedJob(1);
  BackupJob named = whole;
  named.Name = QStringLiteral("另一個");
  named.Source.Path = Path(QStringLiteral("src2/"));
  named.CreateSourceFolder = true;
  ASSERT_EQ(WriteJobOptions(named.Name, ReadJobOptions(whole.Name)), 0);
  WriteFile(QStringLiteral("src2/b.txt"), "2");
  clock->Advance(1);
  RunJob(data, whole);
  RunJob(data, named);
  clock->Advance(1);
  RunJob(data, whole);
  EXPECT_EQ(Dated(), (QStringList{Stamp(1), Stamp(2)}));
  EXPECT_EQ(ReadFile(QStringLiteral("dst/") + Stamp(1) + QStringLiteral("/src2/b.txt")), "2");
  EXPECT_EQ(whole.FailedFiles, 0);
  RunJob(data, named);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/") + Stamp(1)), (QStringList{"a.txt", "sub/b.txt"}));
  clock->Advance(1);
  RunJob(data, whole);
  EXPECT_EQ(Dated(), (QStringList{Stamp(2), Stamp(3)}));
  EXPECT_EQ(RecordedRuns(whole.Name),
            (std::vector<QString>{Path("dst/") + Stamp(2), Path("dst/") + Stamp(3)}));
}

// Two jobs whose runs share the very same dated folder (no folder of the source's name): the
// folder stays while either job still keeps that run, and goes with the last one's retention.
TEST_F(RetentionTest, AFolderTwoJobsShareGoesOnlyWhenNeitherKeepsIt) {
  BackupJob& first = DatedJob(1);
  first.CreateSourceFolder = false;
  BackupJob second = first;
  second.Name = QStringLiteral("另一個");
  second.Source.Path = Path(QStringLiteral("src2/"));
  JobOptions keepTwo = ReadJobOptions(first.Name);
  keepTwo.keepRuns = 2;
  ASSERT_EQ(WriteJobOptions(second.Name, keepTwo), 0);
  WriteFile(QStringLiteral("src2/c.txt"), "2");

  clock->Advance(1);
  RunJob(data, first);
  RunJob(data, second);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/") + Stamp(1)),
            (QStringList{"a.txt", "c.txt", "sub/b.txt"}));
  clock->Advance(1);
  RunJob(data, first);
  // The first job lets its older run go; the second still keeps it.
  EXPECT_EQ(Dated(), (QStringList{Stamp(1), Stamp(2)}));
  EXPECT_EQ(ReadFile(QStringLiteral("dst/") + Stamp(1) + QStringLiteral("/c.txt")), "2");
  EXPECT_EQ(RecordedRuns(first.Name), std::vector<QString>{Path("dst/") + Stamp(2)});
  RunJob(data, second);
  clock->Advance(1);
  RunJob(data, second);
  EXPECT_EQ(Dated(), (QStringList{Stamp(2), Stamp(3)}));
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/") + Stamp(2)),
            (QStringList{"a.txt", "c.txt", "sub/b.txt"}));
  EXPECT_EQ(first.FailedFiles + second.FailedFiles, 0);
}

// A run's folder enters the record before anything is written into it, so that the folder
// of a run killed on the way is known to the retention of the runs after it.
TEST_F(RetentionTest, TheRunFolderIsRecordedBeforeTheFirstCopy) {
  BackupJob& job = DatedJob(1);
  std::vector<QString> seen;
  sink->onProgress = [&] {
    if (seen.empty()) seen = RecordedRuns(job.Name);
  };
  RunNext(job);
  EXPECT_EQ(seen, std::vector<QString>{Path(QStringLiteral("dst/") + Stamp(1))});
}

struct stat StatOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st;
}

// With unchanged files linked, the second run's folder is a whole tree whose unchanged files
// are the first run's files under a further name; a changed or new file is copied, and the
// first run's copy of the changed file keeps its old bytes.
TEST_F(RetentionTest, UnchangedFilesAreLinkedFromThePreviousRun) {
  BackupJob& job = DatedJob(0);
  JobOptions options;
  options.linkUnchanged = true;
  ASSERT_EQ(WriteJobOptions(job.Name, options), 0);
  WriteFile(QStringLiteral("src/c.txt"), "old");
  SetWriteTime(Path(QStringLiteral("src/c.txt")), start_.addSecs(-3600));
  RunNext(job);
  const QString first = Path(QStringLiteral("dst/") + Stamp(1));
  EXPECT_EQ(StatOf(first + QStringLiteral("/a.txt")).st_nlink, 1u);

  WriteFile(QStringLiteral("src/c.txt"), "new!");
  WriteFile(QStringLiteral("src/sub/new.txt"), "n");
  RunNext(job);
  const QString second = Path(QStringLiteral("dst/") + Stamp(2));
  for (const char* name : {"/a.txt", "/sub/b.txt"}) {
    EXPECT_EQ(StatOf(first + QLatin1String(name)).st_ino,
              StatOf(second + QLatin1String(name)).st_ino)
        << name;
    EXPECT_EQ(StatOf(second + QLatin1String(name)).st_nlink, 2u) << name;
  }
  EXPECT_NE(StatOf(first + QStringLiteral("/c.txt")).st_ino,
            StatOf(second + QStringLiteral("/c.txt")).st_ino);
  EXPECT_EQ(ReadFile(QStringLiteral("dst/") + Stamp(1) + QStringLiteral("/c.txt")), "old");
  EXPECT_EQ(ReadFile(QStringLiteral("dst/") + Stamp(2) + QStringLiteral("/c.txt")), "new!");
  EXPECT_EQ(ReadFile(QStringLiteral("dst/") + Stamp(2) + QStringLiteral("/sub/new.txt")), "n");

  const QStringList linked = LinesWith(QStringLiteral("連結未變更的檔案"));
  EXPECT_EQ(linked,
            (QStringList{QStringLiteral(": 連結未變更的檔案 (成功)：") + Path("src/a.txt"),
                         QStringLiteral(": 連結未變更的檔案 (成功)：") + Path("src/sub/b.txt")}));
  EXPECT_TRUE(LogLines().contains(QStringLiteral("連結未變更檔案總計：2")));
  EXPECT_EQ(job.CopiedFiles, 2);
  EXPECT_EQ(job.FailedFiles, 0);
  // The linked files are unchanged files: in the job, the summary and the notice.
  EXPECT_EQ(job.ExistingFiles, 2);
  EXPECT_TRUE(LogLines().contains(QStringLiteral("備份已存在檔案總計：2")));
  EXPECT_EQ(NoticeOfRun(job, QString(), second).body,
            QStringLiteral("已複製 2 個檔案，未變更 2 個，失敗 0 個。"));
}

// The inodes of the regular files below a folder (links not followed).
std::set<ino_t> InodesBelow(const QString& folder) {
  std::set<ino_t> inodes;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) inodes.insert(StatOf(it.next()).st_ino);
  return inodes;
}

class SnapshotTest : public RetentionTest {
 protected:
  // A dated job with the source's name below each run folder that links unchanged files.
  BackupJob& LinkingJob() {
    BackupJob& job = DatedJob(0);
    job.CreateSourceFolder = true;
    JobOptions options;
    options.linkUnchanged = true;
    EXPECT_EQ(WriteJobOptions(job.Name, options), 0);
    for (const char* name : {"src/a.txt", "src/sub/b.txt"})
      SetWriteTime(Path(QLatin1String(name)), start_.addSecs(-3600));
    return job;
  }
  // The folder of the last run, relative.
  QString Latest() const {
    return QStringLiteral("dst/") + Stamp(int(start_.secsTo(clock->Get())));
  }
  // Moves the folder of the run (relative) out of the destination, to outside/<its name>
  // with every file as it was, and puts a link to it in its place.
  void SwapForLink(const QString& relative) {
    const QString to = Path(QStringLiteral("outside/") + QFileInfo(relative).fileName());
    QDir().mkpath(Path(QStringLiteral("outside")));
    ASSERT_TRUE(QDir().rename(Path(relative), to));
    MakeLink(to, relative);
  }
  // Every file of the snapshot is the source's bytes, and none is a further name of a file
  // outside the destination (whose files have no other name either).
  void ExpectNothingOutsideIn(const QString& snapshot) {
    const std::set<ino_t> outside = InodesBelow(Path(QStringLiteral("outside")));
    ASSERT_FALSE(outside.empty());
    for (const ino_t ino : InodesBelow(Path(snapshot)))
      EXPECT_EQ(outside.count(ino), 0u) << snapshot.toStdString();
    EXPECT_EQ(ReadFile(snapshot + QStringLiteral("/a.txt")), "a");
    EXPECT_EQ(ReadFile(snapshot + QStringLiteral("/sub/b.txt")), "b");
    QDirIterator it(Path(QStringLiteral("outside")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) EXPECT_EQ(StatOf(it.next()).st_nlink, 1u);
  }
};

// The previous run's folders are opened from the folder of the runs, one level at a time,
// never through a link: a level of the previous run swapped for a link to a folder outside
// (whose files look unchanged) gives no file to link, and the files are copied.
TEST_F(SnapshotTest, NothingOutsideTheDestinationIsLinkedIn) {
  for (const char* level : {"src", "src/sub"}) {
    SCOPED_TRACE(level);
    QDir(Path(QStringLiteral("dst"))).removeRecursively();
    QDir(Path(QStringLiteral("outside"))).removeRecursively();
    BackupJob& job = LinkingJob();
    RemoveRunRecord(job.Name);
    RunNext(job);
    SwapForLink(Latest() + QLatin1Char('/') + QLatin1String(level));
    RunNext(job);
    ExpectNothingOutsideIn(Latest() + QStringLiteral("/src"));
    EXPECT_EQ(job.FailedFiles, 0);
    data.JobTable.clear();
  }
}

// The recorded run folder swapped for a link after the run chose it: the walk opens it below
// the folder of the runs and finds a link, and links nothing.
TEST_F(SnapshotTest, ARunFolderSwappedForALinkAfterTheRunChoseItGivesNothing) {
  BackupJob& job = LinkingJob();
  RunNext(job);
  const QString previous = QStringLiteral("dst/") + Stamp(1);
  SwapForLink(previous);

  RunContext run;
  run.settings.workers = runs.Workers;
  run.settings.previousRunBase = Path(QStringLiteral("dst/"));
  run.settings.previousRunPath = Path(previous + QStringLiteral("/src/"));
  job.Source.RunPath = job.Source.Path;
  job.Destination.RunPath = Path(QStringLiteral("dst/") + Stamp(2) + QStringLiteral("/src/"));
  BakFolder(run, job.Source, job.Destination, job);
  EXPECT_EQ(run.counts.CntLinkedFiles, 0);
  EXPECT_EQ(run.counts.CntCopiedFiles, 2);
  ExpectNothingOutsideIn(QStringLiteral("dst/") + Stamp(2) + QStringLiteral("/src"));
}

// The previous run's folder swapped for a link to an outside tree that looks the same (sizes
// and times, other bytes) and back, again and again while runs go on: whichever the run
// meets, it never links an outside file in.
TEST_F(SnapshotTest, ARunFolderSwappedBackAndForthDuringRunsLinksNothingOutside) {
  BackupJob& job = LinkingJob();
  QStringList names{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")};
  for (int i = 0; i < 16; ++i) {
    names << QStringLiteral("many/f%1.txt").arg(i);
    WriteFile(QStringLiteral("src/") + names.last(), "f");
  }
  for (const QString& name : names) {
    SetWriteTime(Path(QStringLiteral("src/") + name), start_.addSecs(-3600));
    const QString copy = QStringLiteral("outside/run/src/") + name;
    WriteFile(copy, QByteArray(ReadFile(QStringLiteral("src/") + name).size(), 'X'));
    SetWriteTime(Path(copy), start_.addSecs(-3600));
  }
  const QByteArray outside = QFile::encodeName(Path(QStringLiteral("outside/run")));
  const QByteArray aside = QFile::encodeName(Path(QStringLiteral("dst/aside")));
  RunNext(job);
  for (int round = 0; round < 40; ++round) {
    const QByteArray previous = QFile::encodeName(Path(Latest()));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop.load()) {
        if (::rename(previous.constData(), aside.constData()) != 0) break;
        ::symlink(outside.constData(), previous.constData());
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        ::unlink(previous.constData());
        ::rename(aside.constData(), previous.constData());
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    RunNext(job);
    stop = true;
    swapper.join();
    const QString snapshot = Latest() + QStringLiteral("/src");
    const std::set<ino_t> outsideFiles = InodesBelow(Path(QStringLiteral("outside")));
    for (const ino_t ino : InodesBelow(Path(snapshot))) ASSERT_EQ(outsideFiles.count(ino), 0u);
    for (const QString& name : names)
      ASSERT_EQ(ReadFile(snapshot + QLatin1Char('/') + name),
                ReadFile(QStringLiteral("src/") + name))
          << round << ' ' << name.toStdString();
  }
}

// A job without the setting keeps every run and records nothing.
TEST_F(RetentionTest, WithoutTheSettingEveryRunStays) {
  BackupJob& job = DatedJob(0);
  for (int i = 0; i < 3; ++i) RunNext(job);
  EXPECT_EQ(Dated().size(), 3);
  EXPECT_FALSE(QFile::exists(RunRecordPath()));
}

// A compressed job keeps its newest archives (one per hour).
TEST_F(RetentionTest, ACompressedJobKeepsItsNewestArchives) {
  if (!SevenZipAvailable()) GTEST_SKIP() << "no 7-Zip program";
  BackupJob& job = AddJob(QStringLiteral("壓縮"));
  job.Compressed = true;
  job.ChangedOnly = false;
  JobOptions options;
  options.keepRuns = 2;
  ASSERT_EQ(WriteJobOptions(job.Name, options), 0);
  WriteFile(QStringLiteral("src/a.txt"), "a");
  WriteFile(QStringLiteral("dst/notes.7z"), "not an archive of the job");
  for (int i = 0; i < 3; ++i) {
    RunJob(data, job);
    clock->Advance(3600);
  }
  const auto name = [&](int hours) {
    return start_.addSecs(hours * 3600).toString(QStringLiteral("yyyy年MM月dd日HH時")) +
           QStringLiteral(".7z");
  };
  EXPECT_EQ(Dated(), (QStringList{name(1), name(2), "notes.7z"}));
}

}  // namespace
}  // namespace qv::test
