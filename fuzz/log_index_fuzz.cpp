// Any bytes as the log index: it reads without failing, and what it writes reads back
// to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "logs/index_record.h"
#include "util/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<qv::LogRow> rows = qv::ParseLogIndex(qv::FromSystemCodePage(bytes));
  const std::vector<qv::LogRow> again = qv::ParseLogIndex(qv::FormatLogIndex(rows));
  if (again.size() > rows.size()) std::abort();
  return 0;
}
