// Any bytes as the settings file: every option reads as a value of its range.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QDir>
#include <QFile>

#include "model/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString path = [] {
    const QByteArray dir = "/tmp/quorvane-options-fuzz-" + QByteArray::number(getpid());
    QDir().mkpath(QString::fromLocal8Bit(dir));
    qputenv("XDG_CONFIG_HOME", dir);
    return qv::OptionsFilePath();
  }();
  static long serial = 0;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  f.close();
  // A time of its own, so that the store reads this file and not what it read before.
  ++serial;
  const struct timespec times[2] = {{serial, 0}, {serial, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);

  bool ok = true;
  (void)qv::StartWithSystemOption();
  (void)qv::StartMinimizedOption();
  (void)qv::ExclusionsEnabledOption();
  (void)qv::GridLinesOption();
  for (int i = 0; i < qv::kOptionalColumnCount; ++i) (void)qv::OptionalColumnOption(i);
  const int priority = qv::ProcessPriorityOption();
  ok = ok && priority >= 0 && priority <= 5;
  const int logs = qv::LogRestrictionsOption();
  ok = ok && logs >= 0 && logs <= 4;
  const int view = qv::JobListViewOption();
  ok = ok && view >= 0 && view <= 3;
  ok = ok && !qv::DefaultArchivePassword().isEmpty();
  if (!ok) std::abort();
  return 0;
}
