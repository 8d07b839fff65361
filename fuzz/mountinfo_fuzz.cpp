// Any bytes as a mount table: no crash, no hang.
#include <cstddef>
#include <cstdint>

#include "platform/mount_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qv::SetMountTable(qv::ParseMountInfo(text));
  qv::MountPointOf(QStringLiteral("/media/u/USB/x"));
  return 0;
}
