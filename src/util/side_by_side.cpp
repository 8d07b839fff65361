#include "util/side_by_side.h"

#include <exception>
#include <system_error>
#include <thread>

namespace qv {

void SideBySide(const std::function<void()>& first, const std::function<void()>& second) {
  std::exception_ptr firstError;
  std::thread thread;
  try {
    thread = std::thread([&first, &firstError] {
      try {
        first();
      } catch (...) {
        firstError = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had (the process's limit): one after the other, all the same.
  }
  std::exception_ptr secondError;
  try {
    second();
  } catch (...) {
    secondError = std::current_exception();
  }
  if (thread.joinable()) {
    thread.join();
  } else {
    try {
      first();
    } catch (...) {
      firstError = std::current_exception();
    }
  }
  if (secondError) std::rethrow_exception(secondError);
  if (firstError) std::rethrow_exception(firstError);
}

}  // namespace qv
