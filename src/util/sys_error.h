#pragma once
// The error of one file-system operation, returned by the helper that ran it.
#include <QString>

namespace qv {

// 0 after success, the errno value after a failure. -1 stands for an operation the program
// itself refused or aborted, and for a failure for which the platform reported no code.
class SysError {
 public:
  constexpr SysError() = default;

  // The failure errno describes: errno, or -1 when errno is 0.
  static SysError FromErrno();
  // The code as it is.
  static constexpr SysError Of(int code) { return SysError(code); }

  constexpr bool ok() const { return code_ == 0; }
  constexpr int code() const { return code_; }
  // ApiErrorText(code()) (error_text.h).
  QString text() const;

  friend constexpr bool operator==(SysError, SysError) = default;

 private:
  constexpr explicit SysError(int code) : code_(code) {}

  int code_ = 0;
};

}  // namespace qv
