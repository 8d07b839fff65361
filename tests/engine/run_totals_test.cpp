// The run's totals as the progress sink receives them after every file: what the walk has
// found so far, what the run has done and the bytes it copied.
#include <vector>

#include "engine_fixture.h"
#include "run/run_driver.h"

namespace qv::test {
namespace {

class TotalsSink : public RecordingSink {
 public:
  void ShowRunTotals(const RunTotals& totals) override { seen.push_back(totals); }
  std::vector<RunTotals> seen;
};

class RunTotalsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    totals = new TotalsSink;
    sink.reset(totals);
    SetProgressSink(totals);
  }
  TotalsSink* totals = nullptr;
};

TEST_F(RunTotalsTest, EveryFileIsToldWithTheTotalsKnownSoFar) {
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  WriteFile(QStringLiteral("src/sub/b.txt"), "beta");
  WriteFile(QStringLiteral("src/sub/deeper/c.txt"), QByteArray(5000, 'c'));
  BackupJob& job = AddJob();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "copies" : "unchanged");
    totals->seen.clear();
    RunJob(data, job);
    ASSERT_EQ(totals->seen.size(), 3u);
    qint64 done = 0;
    for (const RunTotals& t : totals->seen) {
      EXPECT_EQ(t.filesDone, ++done);
      EXPECT_GE(t.filesFound, t.filesDone);
    }
    EXPECT_EQ(totals->seen.back().filesFound, 3);
    EXPECT_EQ(totals->seen.back().bytesCopied, run == 0 ? 5009 : 0);
    EXPECT_EQ(job.BytesCopied, totals->seen.back().bytesCopied);
  }
}

}  // namespace
}  // namespace qv::test
