#pragma once
// A run log read back for showing it: the program writes UTF-16LE after a byte-order mark;
// anything else is read as UTF-8, so any file shows as text and never fails to decode.
#include <QString>

#include "util/sys_error.h"

namespace qv {

// What is shown of a log at most (a log of a million files is far larger).
inline constexpr qint64 kShownLogBytes = 32 * 1024 * 1024;

struct RunLogText {
  SysError error;          // the read's error; none when text holds the file
  QString text;            // line ends as "\n"
  bool truncated = false;  // the file is longer than what text holds
};

RunLogText ReadRunLogText(const QString& path, qint64 maxBytes = kShownLogBytes);

}  // namespace qv
