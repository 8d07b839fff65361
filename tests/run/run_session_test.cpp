// A session runs its work on a thread of its own, one session at a time; a run there reports
// to the program's sink from that thread only, its workers never, and asks from it.
#include "run/run_session.h"

#include <QDir>
#include <future>
#include <mutex>
#include <thread>

#include "model/backup_job.h"
#include "run/program_data.h"
#include "run/run_named_jobs.h"
#include "support/test_env.h"
#include "util/progress_sink.h"
#include "util/run_control.h"

namespace qv {
namespace {

using ::testing::_;

TEST(RunSessionTest, RunsItsWorkOnAThreadOfItsOwnOneAtATime) {
  RunSession session;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::thread::id worker;
  bool endedBeforeFinished = false;
  ASSERT_TRUE(session.Start(
      [&] {
        worker = std::this_thread::get_id();
        released.wait();
      },
      [&] { endedBeforeFinished = !session.Running(); }));
  EXPECT_TRUE(session.Running());
  EXPECT_FALSE(session.Start([] { ADD_FAILURE() << "a second session ran"; }));
  release.set_value();
  session.Wait();
  EXPECT_FALSE(session.Running());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_TRUE(endedBeforeFinished);

  // The next one starts once the last has ended; trouble inside it ends only the session.
  bool ran = false;
  ASSERT_TRUE(session.Start([&] {
    ran = true;
    throw std::runtime_error("out of memory");
  }));
  session.Wait();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(session.Running());
}

// Every call a sink receives, with the thread it came from.
class ThreadRecordingSink : public ProgressSink {
 public:
  ThreadRecordingSink() { SetProgressSink(this); }
  ~ThreadRecordingSink() override { SetProgressSink(nullptr); }
  int FileCopyProgress(qint64, qint64, qint32, qint64, qint64, qint64) override {
    return Note(QStringLiteral("report"));
  }
  void ClearStrips() override { Note(QStringLiteral("clear")); }
  void DrawStrip(Strip strip, const QString& text) override {
    Note(QStringLiteral("strip %1 %2").arg(static_cast<int>(strip)).arg(text));
  }
  void ShowProgressPanel(bool visible) override {
    Note(visible ? QStringLiteral("panel shown") : QStringLiteral("panel hidden"));
  }
  std::vector<QString> Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::thread::id> Threads() const {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  int Note(const QString& call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(call);
    threads_.push_back(std::this_thread::get_id());
    return 0;
  }
  mutable std::mutex mutex_;
  std::vector<QString> calls_;
  std::vector<std::thread::id> threads_;
};

class RunSessionRunTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("Log")));
    for (int i = 0; i < 40; ++i)
      WriteFile(QStringLiteral("src/d%1/f%2.txt").arg(i % 4).arg(i), QByteArray(3000, 'x'));
    for (const char* name : {"Alpha", "Beta"}) {
      BackupJob job;
      job.Name = QString::fromLatin1(name);
      job.Index = static_cast<qint32>(data.JobTable.size());
      job.Source.Path = Path(QStringLiteral("src/"));
      job.Destination.Path = Path(QStringLiteral("out/") + job.Name + QLatin1Char('/'));
      job.FileTypes = QStringLiteral("*.*");
      job.SubFolders = true;
      job.EveryDays = 1;
      data.JobTable.push_back(job);
    }
  }
};

TEST_F(RunSessionRunTest, ARunOnTheSessionReportsFromItsThreadAsItWouldFromTheCaller) {
  ::testing::NiceMock<test::MockPrompter> prompter;
  std::thread::id asked;
  EXPECT_CALL(prompter, Beep(_)).WillOnce([&](int) { asked = std::this_thread::get_id(); });
  std::vector<QString> here;
  {
    ThreadRecordingSink sink;
    RunNamedJobs(data, {QStringLiteral("Alpha")});
    here = sink.Calls();
  }
  ThreadRecordingSink sink;
  RunSession session;
  std::thread::id thread;
  NamedRunResult result;
  session.Start([&] {
    thread = std::this_thread::get_id();
    result = RunNamedJobs(data, {QStringLiteral("Beta"), QStringLiteral("Nobody")});
  });
  session.Wait();
  ASSERT_EQ(result.ran.size(), 1u);
  EXPECT_EQ(data.JobTable[1].CopiedFiles, 40);
  EXPECT_EQ(data.JobTable[1].FailedFiles, 0);
  EXPECT_EQ(asked, thread);  // the beep for the unknown name
  // The same calls in the same order, each from the session's thread (none from a worker).
  std::vector<QString> there = sink.Calls();
  for (QString& call : there) call.replace(QStringLiteral("/Beta/"), QStringLiteral("/Alpha/"));
  EXPECT_EQ(there, here);
  ASSERT_FALSE(sink.Threads().empty());
  for (const std::thread::id& id : sink.Threads()) EXPECT_EQ(id, thread);
}

}  // namespace
}  // namespace qv
