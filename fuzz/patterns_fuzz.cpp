// Arbitrary bytes as a name and a pattern list: the first NUL byte (or the middle, when there
// is none) splits them. Both are decoded as UTF-8 and matched in both case modes.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/patterns.h"
#include "util/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, 0, size);
  const size_t cut = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size / 2;
  const QString name = QString::fromUtf8(bytes, static_cast<qsizetype>(cut));
  const size_t rest = nul ? cut + 1 : cut;
  const QString patterns = QString::fromUtf8(bytes + rest, static_cast<qsizetype>(size - rest));

  const bool any = qv::MatchPatterns(name, patterns);
  bool single = false;
  for (const QString& p : patterns.split(QLatin1Char(';'))) {
    const bool sensitive = qv::WildcardMatch(name, p, Qt::CaseSensitive);
    qv::WildcardMatch(name, p, Qt::CaseInsensitive);
    single = single || sensitive || p == QLatin1String("*.*");
  }
  // The list matches exactly when one of its patterns does (or it is blank).
  if (any != (single || patterns.trimmed().isEmpty())) __builtin_trap();
  return 0;
}
