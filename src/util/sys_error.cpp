/*
 * Builds a SysError from errno and gets its text from ApiErrorText.
 */
#include "util/sys_error.h"

#include <cerrno>

#include "util/error_text.h"

namespace qv {

SysError SysError::FromErrno(const char* op) {
  const int e = errno;
  // A code of 0 would read as success.
  return SysError(e != 0 ? e : -1, op);
}

QString SysError::text() const { return ApiErrorText(code_); }

}  // namespace qv
