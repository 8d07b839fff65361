// How long the window's event loop stalls during a run, measured with a timer that records
// how late it fires. Prints the figures; runs only when QV_MEASURE_STALLS is set, since it
// writes 20,000 files and a 1 GiB file.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "main_window_fixture.h"
#include "run/run_driver.h"
#include "ui/controls/list_panel.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::Return;

// Records the longest gap between timer events beyond their interval.
class StallMeter {
 public:
  explicit StallMeter(int intervalMs) : interval_(intervalMs) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_ >= 0) {
        const qint64 late = (now - last_) / 1000 - interval_ * 1000;
        if (late > worstUs_) {
          worstUs_ = late;
          worstAtUs_ = now / 1000;
        }
        ++ticks_;
      }
      last_ = now;
    });
  }
  void Start() {
    clock_.start();
    last_ = 0;  // a late first event counts too
    worstUs_ = 0;
    ticks_ = 0;
    timer_.start();
  }
  // The time since the last event counts as well: a stall may last until the very end.
  void Stop() {
    timer_.stop();
    const qint64 now = clock_.nsecsElapsed();
    const qint64 late = (now - last_) / 1000 - interval_ * 1000;
    if (late > worstUs_) {
      worstUs_ = late;
      worstAtUs_ = now / 1000;
    }
  }
  double WorstMs() const { return worstUs_ / 1000.0; }
  // When the worst stall ended, in ms since Start().
  double WorstAtMs() const { return worstAtUs_ / 1000.0; }
  int Ticks() const { return ticks_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  int interval_;
  qint64 last_ = -1;
  qint64 worstUs_ = 0;
  qint64 worstAtUs_ = 0;
  int ticks_ = 0;
};

class RunStallTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (qEnvironmentVariableIsEmpty("QV_MEASURE_STALLS"))
      GTEST_SKIP() << "set QV_MEASURE_STALLS=1 to measure";
  }
  // Runs the only job from the window and returns the worst lateness in ms.
  double MeasureRun(const char* what) {
    ui::FrmMain& w = Load();
    ui::MainWindowProbe win(w);
    win.RunJobHook() = nullptr;
    ON_CALL(*prompter, AskYesNo(_, _)).WillByDefault(Return(true));
    StallMeter meter(10);
    QElapsedTimer elapsed;
    meter.Start();
    elapsed.start();
    win.JobList()->SelectRow(0);
    win.Action("mnuJobNow")->trigger();
    const qint64 ms = elapsed.elapsed();
    meter.Stop();
    // A stall that ends at the very end of the run is the saving of the job table and the
    // log index (written to disk and flushed), not the copying.
    std::printf(
        "[stall] %s: run %lld ms, %d timer events, longest stall %.1f ms, ending "
        "%.0f ms before the run ended\n",
        what, static_cast<long long>(ms), meter.Ticks(), meter.WorstMs(),
        static_cast<double>(ms) - meter.WorstAtMs());
    std::fflush(stdout);
    EXPECT_EQ(data.JobTable[0].FailedFiles, 0);
    return meter.WorstMs();
  }
};

TEST_F(RunStallTest, TwentyThousandFiles) {
  for (int d = 0; d < 100; ++d) {
    const QString folder = Path(QStringLiteral("src/d%1").arg(d));
    QDir().mkpath(folder);
    for (int f = 0; f < 200; ++f) {
      QFile file(folder + QStringLiteral("/f%1.txt").arg(f));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(512, 'x'));
    }
  }
  WriteJobs({Job("Many")});
  MeasureRun("20,000 files of 512 bytes");
  EXPECT_EQ(data.JobTable[0].CopiedFiles, 20000);
}

TEST_F(RunStallTest, OneGibibyteFile) {
  QDir().mkpath(Path(QStringLiteral("src")));
  {
    QFile file(Path(QStringLiteral("src/big.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray block(1 << 20, '\x5a');
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(file.write(block), block.size());
  }
  WriteJobs({Job("Big")});
  MeasureRun("one 1 GiB file");
  EXPECT_EQ(data.JobTable[0].BytesCopied, qint64(1) << 30);
}

}  // namespace
}  // namespace qv
