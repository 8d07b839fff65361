#pragma once
// The error of one system operation, and a value or that error: how every failure of the
// platform travels up.
#include <QString>
#include <utility>

namespace qv {

// 0 after success, the errno value after a failure, with the name of the operation that
// failed ("openat", "renameat"). -1 stands for an operation the program itself refused or
// aborted, and for a failure for which the platform reported no code. As std::error_code, it
// tests true when it holds a failure: `if (const SysError err = ...) return err;`. Two values
// are equal when their codes are; the operation is what the log of a failure may add.
class SysError {
 public:
  constexpr SysError() = default;

  // The failure errno describes: errno, or -1 when errno is 0.
  static SysError FromErrno(const char* op = nullptr);
  // The code as it is.
  static constexpr SysError Of(int code, const char* op = nullptr) { return SysError(code, op); }

  constexpr bool ok() const { return code_ == 0; }
  constexpr explicit operator bool() const { return code_ != 0; }
  constexpr int code() const { return code_; }
  // The operation that failed; empty when not known or after success.
  constexpr const char* op() const { return op_ != nullptr && code_ != 0 ? op_ : ""; }
  // ApiErrorText(code()) (error_text.h).
  QString text() const;

  friend constexpr bool operator==(SysError a, SysError b) { return a.code_ == b.code_; }
  // Against an errno value: err == ENOENT.
  friend constexpr bool operator==(SysError a, int code) { return a.code_ == code; }

 private:
  constexpr SysError(int code, const char* op) : code_(code), op_(op) {}

  int code_ = 0;
  const char* op_ = nullptr;  // a literal
};

// A value, or the error that kept it from being had.
template <class T>
class SysResult {
 public:
  SysResult(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // error must hold a failure.
  SysResult(SysError error) : error_(error) {}  // NOLINT(google-explicit-constructor)
  // A failure that still has a value to show for it (kInvalidAttributes, a size of -1).
  SysResult(SysError error, T value) : value_(std::move(value)), error_(error) {}

  bool ok() const { return error_.ok(); }
  SysError error() const { return error_; }

  // The value; after a failure the one given with the error, else a default one.
  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }

 private:
  T value_{};
  SysError error_;
};

}  // namespace qv
