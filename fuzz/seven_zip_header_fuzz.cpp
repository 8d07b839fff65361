// Any bytes as the header of a 7z archive: no crash, no hang, no huge allocation. The
// input is wrapped in a signature block with correct checksums, so that the header itself
// is what gets read (its packed streams point into the input).
#include <lzma.h>

#include <cstddef>
#include <cstdint>

#include "archive/seven_zip_header.h"

namespace {
void PutLe(QByteArray& out, quint64 v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}
quint32 Crc(const QByteArray& b) {
  return lzma_crc32(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()), 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray header(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QByteArray start;
  PutLe(start, 0, 8);  // the header right after the signature block
  PutLe(start, quint64(header.size()), 8);
  PutLe(start, Crc(header), 4);
  QByteArray archive("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  PutLe(archive, Crc(start), 4);
  archive += start;
  archive += header;
  qv::ParseSevenZipArchive(archive, 3600);
  // Unwrapped, as a whole archive too.
  qv::ParseSevenZipArchive(header, -7200);
  return 0;
}
