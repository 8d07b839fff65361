// Any bytes as the settings file: every option reads as a value of its range, and a
// password written over it reads back while the other options keep their values.
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "model/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString path = [] {
    qputenv("XDG_CONFIG_HOME", qv::fuzz::ScratchFolder("options"));
    return qv::OptionsFilePath();
  }();
  static long serial = 0;
  // A time of its own, so that the store reads the file again and not what it read before.
  const auto touch = [] {
    ++serial;
    const struct timespec times[2] = {{serial, 0}, {serial, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
  };
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  f.close();
  touch();

  const auto read = [] {
    std::vector<int> values = {qv::StartWithSystemOption(),   qv::StartMinimizedOption(),
                               qv::ExclusionsEnabledOption(), qv::GridLinesOption(),
                               qv::ProcessPriorityOption(),   qv::LogRestrictionsOption(),
                               qv::JobListViewOption()};
    for (int i = 0; i < qv::kOptionalColumnCount; ++i)
      values.push_back(qv::OptionalColumnOption(i));
    return values;
  };
  const std::vector<int> values = read();
  const int priority = values[4], logs = values[5], view = values[6];
  bool ok = priority >= 0 && priority <= 5 && logs >= 0 && logs <= 4 && view >= 0 && view <= 3;
  ok = ok && !qv::DefaultArchivePassword().isEmpty();

  // A text written over this file reads back, and every other option keeps its value.
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                         static_cast<qsizetype>(std::min<size_t>(size, 48)));
  qv::SetDefaultArchivePassword(text);
  touch();
  ok = ok && qv::DefaultArchivePassword() == (text.isEmpty() ? QStringLiteral("80962") : text);
  ok = ok && read() == values;
  if (!ok) std::abort();
  return 0;
}
