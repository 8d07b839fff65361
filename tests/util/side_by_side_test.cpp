// Two pieces of work at once: both run, on two threads, and their failures reach the caller
// only once both have ended.
#include "util/side_by_side.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SideBySideTest, BothRunAtOnceOnTwoThreads) {
  // Each waits for the other to have begun: done one after the other, neither would end.
  std::mutex lock;
  std::condition_variable changed;
  int begun = 0;
  std::thread::id firstThread;
  const auto meet = [&] {
    std::unique_lock<std::mutex> held(lock);
    ++begun;
    changed.notify_all();
    changed.wait(held, [&] { return begun == 2; });
  };
  SideBySide(
      [&] {
        firstThread = std::this_thread::get_id();
        meet();
      },
      meet);
  EXPECT_EQ(begun, 2);
  EXPECT_NE(firstThread, std::this_thread::get_id());
}

TEST(SideBySideTest, AFailureComesBackOnceBothHaveEnded) {
  struct Case {
    bool firstThrows;
    bool secondThrows;
    const char* expected;  // the message that reaches the caller; nullptr: none
  };
  const Case cases[] = {
      {true, false, "first"},
      {false, true, "second"},
      {true, true, "second"},
      {false, false, nullptr},
  };
  for (const Case& c : cases) {
    std::atomic<int> ended{0};
    std::atomic<bool> secondBegun{false};
    struct CountsEnd {
      std::atomic<int>& ended;
      ~CountsEnd() { ++ended; }
    };
    // The first ends only after the second has begun, whichever fails.
    const auto first = [&] {
      const CountsEnd end{ended};
      while (!secondBegun) std::this_thread::yield();
      if (c.firstThrows) throw std::runtime_error("first");
    };
    const auto second = [&] {
      const CountsEnd end{ended};
      secondBegun = true;
      if (c.secondThrows) throw std::runtime_error("second");
    };
    std::string caught;
    try {
      SideBySide(first, second);
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    EXPECT_EQ(ended.load(), 2) << c.firstThrows << c.secondThrows;
    EXPECT_EQ(caught, c.expected == nullptr ? "" : c.expected) << c.firstThrows << c.secondThrows;
  }
}

}  // namespace
}  // namespace qv
