#pragma once
// Runs a check on a thread of its own narrowed to one of the CPUs the process may use: the
// process's other threads keep their mask.
#include <sched.h>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace qv::test {

inline void OnOneCpu(const std::function<void()>& check) {
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &set)) ++first;
    ASSERT_LT(first, CPU_SETSIZE);
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
    check();
  }).join();
}

}  // namespace qv::test
