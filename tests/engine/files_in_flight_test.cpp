// Pieces handed out together go to one worker, until one of them turns out big: the pieces
// after it then go to another worker at once, so that no file waits behind a large one.
#include "engine/files_in_flight.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/run_context.h"

namespace qv {
namespace {

// Where the pieces of one test meet: who began, on which thread, and a wait for another piece
// to begin that gives up after a while (a piece left waiting fails the test, never hangs it).
struct Meeting {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> begun;
  std::vector<std::thread::id> threads;
  // What the pieces found (they are freed once reported).
  int reported = 0;
  bool met = false;

  void Begin(int piece) {
    {
      const std::lock_guard<std::mutex> held(lock);
      begun.push_back(piece);
      threads.push_back(std::this_thread::get_id());
    }
    changed.notify_all();
  }
  bool AwaitBegun(int piece) {
    std::unique_lock<std::mutex> held(lock);
    return changed.wait_for(held, std::chrono::seconds(10), [&] {
      for (int p : begun)
        if (p == piece) return true;
      return false;
    });
  }
};

// A piece whose work is of the given bytes; one that waits stays in its work until the
// piece it waits for has begun.
class Piece final : public WorkItem {
 public:
  Piece(Meeting& meeting, int number, qint64 bytes, int waitFor)
      : meeting_(meeting), number_(number), bytes_(bytes), waitFor_(waitFor) {}
  void Work(const CancelFlag*) override {
    meeting_.Begin(number_);
    Begins(bytes_);
    if (waitFor_ >= 0) meeting_.met = meeting_.AwaitBegun(waitFor_);
  }
  // On the run's thread, which also reads the meeting's results.
  void Report(RunContext&) override { meeting_.reported += 1; }

 private:
  Meeting& meeting_;
  int number_;
  qint64 bytes_;
  int waitFor_;
};

TEST(FilesInFlightTest, ThePiecesAfterABigOneGoToAnotherWorkerAtOnce) {
  // A big piece first, small ones after it: the first stays in its work until the last has
  // begun, which happens only when the pieces after it were handed on.
  RunContext run;
  Meeting meeting;
  {
    FilesInFlight flight(run, 2);
    for (int i = 0; i < 4; ++i)
      flight.Hand(
          std::make_unique<Piece>(meeting, i, i == 0 ? qint64(64) << 20 : 4096, i == 0 ? 3 : -1));
    flight.Dispatch();
  }
  EXPECT_EQ(meeting.reported, 4);
  EXPECT_TRUE(meeting.met);
  ASSERT_EQ(meeting.threads.size(), 4u);
  EXPECT_NE(meeting.threads[0], meeting.threads[3]);
  // The small ones went on together, to one worker.
  EXPECT_EQ(meeting.threads[1], meeting.threads[3]);
}

TEST(FilesInFlightTest, SmallPiecesOfOneBatchStayWithOneWorker) {
  RunContext run;
  Meeting meeting;
  {
    FilesInFlight flight(run, 4);
    for (int i = 0; i < 20; ++i) flight.Hand(std::make_unique<Piece>(meeting, i, 4096, -1));
    flight.Dispatch();
  }
  EXPECT_EQ(meeting.reported, 20);
  ASSERT_EQ(meeting.threads.size(), 20u);
  for (const std::thread::id& id : meeting.threads) EXPECT_EQ(id, meeting.threads[0]);
}

}  // namespace
}  // namespace qv
