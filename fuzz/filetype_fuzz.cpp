// Any bytes as FileType.txt: loading never crashes or hangs, element 0 is always the
// built-in list, and a saved file reads back to the same lists.
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "rules/file_types.h"

namespace {

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // Memory-backed when possible: every save flushes to disk.
    qputenv("QUORVANE_HOME", qv::fuzz::ScratchFolder("filetype"));
    return true;
  }();
  (void)ready;
  const QString path = qv::FileTypesFilePath();
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  std::vector<qv::FileTypeList> table;
  qv::LoadFileTypeLists(table);
  if (table.empty() || table[0].Name != QStringLiteral("所有檔案") ||
      table[0].Patterns != QStringLiteral("*.*"))
    std::abort();

  if (!qv::SaveFileTypeLists(table).ok()) std::abort();
  const QByteArray first = ReadBytes(path);
  const size_t count = table.size();
  qv::LoadFileTypeLists(table);
  if (!qv::SaveFileTypeLists(table).ok() || ReadBytes(path) != first) std::abort();
  if (table.size() > count) std::abort();
  return 0;
}
