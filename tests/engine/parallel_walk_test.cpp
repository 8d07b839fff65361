// Runs with many files in flight tell exactly what runs of one file after the other tell:
// the same log, counts, progress panel and destination, whatever finishes first; a cancel
// ends every file in flight as a cancelled copy.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "engine/part_names.h"
#include "engine/run_context.h"
#include "engine_fixture.h"
#include "rules/exclusions.h"
#include "run/restore_job.h"
#include "run/run_driver.h"
#include "util/run_control.h"

namespace qv::test {
namespace {

// Every call the panel receives, as text, in order.
class TracingSink : public RecordingSink {
 public:
  int FileCopyProgress(qint64 total, qint64 done, qint32 stream, qint64 streamSize,
                       qint64 streamDone, qint64 chunk) override {
    trace.append(QStringLiteral("report %1/%2").arg(done).arg(total));
    return RecordingSink::FileCopyProgress(total, done, stream, streamSize, streamDone, chunk);
  }
  void ClearStrips() override {
    trace.append(QStringLiteral("clear"));
    RecordingSink::ClearStrips();
  }
  void DrawStrip(Strip strip, const QString& text) override {
    trace.append(QStringLiteral("strip %1 ").arg(static_cast<int>(strip)) + text);
    RecordingSink::DrawStrip(strip, text);
  }
  void FileProgressToMaximum() override {
    trace.append(QStringLiteral("maximum"));
    RecordingSink::FileProgressToMaximum();
  }
  QStringList trace;
};

// What one run showed and left.
struct RunPicture {
  QStringList log;
  QStringList trace;
  QStringList files;  // path and content of every file below dst
  RunCounts counts;
};

enum class Mode { Differential, Full, Mirror, Restore };

class ParallelWalkTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tracing = new TracingSink;
    sink.reset(tracing);
    SetProgressSink(tracing);
  }

  // A tree with every kind of outcome: new, changed, unchanged, excluded by rule and by size,
  // passed over (a fifo), failed (a folder in the way), links, many-block files, an excluded
  // folder, and extra items in the destination.
  void BuildTree() {
    for (const char* top : {"src", "dst", "Log"}) QDir(Path(top)).removeRecursively();
    QDir().mkpath(Path(QStringLiteral("Log")));
    for (int f = 0; f < 6; ++f)
      for (int i = 0; i < 40; ++i)
        WriteFile(QStringLiteral("src/d%1/n%2.txt").arg(f).arg(i),
                  QByteArray::number(f * 1000 + i).repeated(i + 1));
    for (int i = 0; i < 20; ++i) {
      const QString name = QStringLiteral("same/s%1.txt").arg(i);
      WriteFile(QStringLiteral("src/") + name, "same");
      WriteFile(QStringLiteral("dst/") + name, "same");
      SetWriteTime(Path(QStringLiteral("src/") + name), clock->Get().addDays(-3));
      SetWriteTime(Path(QStringLiteral("dst/") + name), clock->Get().addDays(-3));
    }
    WriteFile(QStringLiteral("src/same/changed.txt"), "new text");
    WriteFile(QStringLiteral("dst/same/changed.txt"), "old");
    WriteFile(QStringLiteral("src/blocks/five.bin"), QByteArray(5 * 65536 + 100, 'f'));
    WriteFile(QStringLiteral("src/blocks/three.bin"), QByteArray(3 * 65536, 't'));
    WriteFile(QStringLiteral("src/blocks/huge.bin"), QByteArray(12 * 65536, 'h'));
    WriteFile(QStringLiteral("src/blocks/after.txt"), "after");
    WriteFile(QStringLiteral("src/rules/a.bak"), "bak");
    WriteFile(QStringLiteral("src/rules/a.txt"), "txt");
    WriteFile(QStringLiteral("src/Skip/inside.txt"), "skip");
    QDir().mkpath(Path(QStringLiteral("src/odd")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("src/odd/pipe"))).constData(), 0600),
              0);
    WriteFile(QStringLiteral("src/odd/blocked.txt"), "blocked");
    QDir().mkpath(Path(QStringLiteral("dst/odd/blocked.txt")));
    MakeLink(QStringLiteral("../rules/a.txt"), QStringLiteral("src/odd/link"));
    WriteFile(QStringLiteral("dst/odd/extra.txt"), "extra");
    WriteFile(QStringLiteral("dst/gone/deep/g.txt"), "gone");
  }

  BackupJob& Job(Mode mode) {
    data.JobTable.clear();
    BackupJob& job = AddJob();
    job.ChangedOnly = mode != Mode::Full;
    job.Mirror = mode == Mode::Mirror;
    job.LimitSize = true;
    job.SizeLimitKB = 600;  // huge.bin (768 KiB) is left out
    return job;
  }

  RunPicture RunWith(int workers, Mode mode) {
    BuildTree();
    data.exclusions = ExclusionRules();
    AddRule(QStringLiteral("Skip/"), QStringLiteral("*"));
    AddRule(QStringLiteral("*"), QStringLiteral("*.bak"));
    runs.Workers = workers;
    tracing->trace.clear();
    BackupJob& job = Job(mode);
    RunPicture picture;
    if (mode == Mode::Restore) {
      job.ChangedOnly = false;
      runs.Workers = 1;
      RunJob(data, job);  // the backup to restore from
      QDir(Path(QStringLiteral("src"))).removeRecursively();
      tracing->trace.clear();
      runs.Workers = workers;
      picture.counts = RestoreJob(data, job);
    } else {
      picture.counts = RunJob(data, job);
    }
    picture.log = LogLines();
    picture.trace = tracing->trace;
    const QString below = mode == Mode::Restore ? QStringLiteral("src") : QStringLiteral("dst");
    for (const QString& file : FilesBelow(below))
      picture.files.append(file + QLatin1Char('=') +
                           QString::fromLatin1(ReadFile(below + QLatin1Char('/') + file).toHex()));
    return picture;
  }

  TracingSink* tracing = nullptr;
};

TEST_F(ParallelWalkTest, EightWorkersTellWhatOneWorkerTells) {
  for (const Mode mode : {Mode::Differential, Mode::Full, Mode::Mirror, Mode::Restore}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const RunPicture one = RunWith(1, mode);
    for (int round = 0; round < 3; ++round) {
      const RunPicture eight = RunWith(8, mode);
      EXPECT_EQ(eight.log, one.log);
      EXPECT_EQ(eight.trace, one.trace);
      EXPECT_EQ(eight.files, one.files);
      EXPECT_EQ(eight.counts.CntSrcFiles, one.counts.CntSrcFiles);
      EXPECT_EQ(eight.counts.CntCopiedFiles, one.counts.CntCopiedFiles);
      EXPECT_EQ(eight.counts.CntExistFiles, one.counts.CntExistFiles);
      EXPECT_EQ(eight.counts.CntExcFiles, one.counts.CntExcFiles);
      EXPECT_EQ(eight.counts.CntFailedFiles, one.counts.CntFailedFiles);
      EXPECT_EQ(eight.counts.CntSrcFolders, one.counts.CntSrcFolders);
      EXPECT_EQ(eight.counts.CntSyncDelFiles, one.counts.CntSyncDelFiles);
      EXPECT_EQ(eight.counts.CopiedBytes, one.counts.CopiedBytes);
    }
    // The tree has each kind of outcome.
    if (mode == Mode::Restore) continue;
    QStringList markers{QStringLiteral("備份檔案 (成功)"), QStringLiteral("排除檔案 (成功)"),
                        QStringLiteral("略過特殊檔案 (成功)"), QStringLiteral("排除資料夾 (成功)")};
    if (mode != Mode::Full) markers.append(QStringLiteral("比對檔案 (成功)"));
    // The folder in the way of blocked.txt (the mirror removes it first).
    if (mode != Mode::Mirror) markers.append(QStringLiteral("備份檔案 (失敗)"));
    for (const QString& marker : markers)
      EXPECT_TRUE(one.log.join(QLatin1Char('\n')).contains(marker)) << marker.toStdString();
  }
}

TEST_F(ParallelWalkTest, ACancelEndsEveryFileInFlightAsACancelledCopy) {
  constexpr int kFiles = 48;
  const QByteArray fresh(8 * 65536, 'n');
  for (int i = 0; i < kFiles; ++i) {
    WriteFile(QStringLiteral("src/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), fresh);
    WriteFile(QStringLiteral("dst/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), "previous");
  }
  runs.Workers = 8;
  BackupJob& job = AddJob();
  job.ChangedOnly = false;
  // Pressed during the first file: the files after it are copied in flight meanwhile, or
  // stopped within a block, or never begun.
  int reports = 0;
  sink->onProgress = [&] {
    if (++reports == 3) runs.CancelBackup = true;
  };
  const RunCounts counts = RunJob(data, job);
  EXPECT_TRUE(job.Interrupted);
  // Each file is the previous one or the whole new one, and nothing else is left behind.
  const QStringList names = QDir(Path(QStringLiteral("dst"))).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(names.size(), kFiles);
  int copied = 0;
  for (const QString& name : names) {
    const QByteArray content = ReadFile(QStringLiteral("dst/") + name);
    EXPECT_TRUE(content == "previous" || content == fresh) << name.toStdString();
    copied += content == fresh ? 1 : 0;
  }
  EXPECT_EQ(job.CopiedFiles, copied);
  EXPECT_LT(copied, kFiles);
  // Every file taken up is told of once: copied, or failed as a cancelled copy.
  EXPECT_EQ(LinesWith(QStringLiteral("備份檔案 (成功)")).size(), copied);
  EXPECT_EQ(LinesWith(QStringLiteral("備份檔案 (失敗)")).size(), job.FailedFiles);
  EXPECT_EQ(counts.CntSrcFiles, copied + job.FailedFiles);
}

TEST_F(ParallelWalkTest, FoldersSwappedForLinksWhileFilesAreInFlightAreNeverWrittenThrough) {
  for (const char* folder : {"A", "B", "C", "D"})
    for (int i = 0; i < 30; ++i)
      WriteFile(QStringLiteral("src/%1/f%2.bin").arg(folder).arg(i), QByteArray(65536 * 2, 'x'));
  WriteFile(QStringLiteral("outside/mine.txt"), "mine");
  runs.Workers = 8;
  BackupJob& job = AddJob();
  job.ChangedOnly = false;
  job.Mirror = true;
  bool swapped = false;
  sink->onProgress = [&] {
    if (swapped) return;
    swapped = true;
    // Whatever the walk has reached: the folders it has made and those it has not.
    for (const char* folder : {"dst/A", "dst/B", "dst/C", "dst/D"}) {
      const QByteArray path = QFile::encodeName(Path(QString::fromLatin1(folder)));
      ::rename(path.constData(), (path + ".moved").constData());
      EXPECT_EQ(::symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                          path.constData()),
                0);
    }
  };
  RunJob(data, job);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(FilesBelow(QStringLiteral("outside")), QStringList{"mine.txt"});
}

TEST_F(ParallelWalkTest, ADeepTreeWithFewDescriptorsIsWalkedWhole) {
  // Each level holds a few folders with a file and one folder that goes deeper: the walk
  // holds every level open, and reading ahead must not take the descriptors it needs.
  constexpr int kLevels = 150;
  constexpr int kSide = 9;
  QString level = QStringLiteral("src");
  for (int depth = 0; depth < kLevels; ++depth) {
    for (int i = 0; i < kSide; ++i)
      WriteFile(level + QStringLiteral("/s%1/f.txt").arg(i), QByteArray::number(depth * 10 + i));
    level += QStringLiteral("/d");
  }
  WriteFile(level + QStringLiteral("/last.txt"), "last");
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 2 * kLevels + 250);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  runs.Workers = 8;
  BackupJob& job = AddJob();
  job.ChangedOnly = false;
  RunJob(data, job);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_EQ(job.CopiedFiles, kLevels * kSide + 1);
  EXPECT_EQ(ReadFile(level.replace(0, 3, QStringLiteral("dst")) + QStringLiteral("/last.txt")),
            "last");
}

}  // namespace
}  // namespace qv::test
