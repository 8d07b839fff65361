// Any text as a command line: the names come out in one pass, none of them empty, and
// reading token by token always moves on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString line =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList names = qv::ParseCommandLine(line);
  if (names.size() > line.size() + 1) std::abort();
  if (names.size() == 1 && names[0].isEmpty()) return 0;
  for (const QString& n : names)
    if (QString::compare(n, QStringLiteral(" ")) <= 0) std::abort();

  qsizetype position = 0;
  while (position < line.size()) {
    const qsizetype before = position;
    (void)qv::NextCommandToken(line, position);
    if (position <= before) std::abort();
  }
  return 0;
}
