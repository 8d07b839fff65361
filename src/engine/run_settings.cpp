/*
 * Holds the run-wide settings as globals and turns the size limit's text into bytes, with -1 for
 * no limit.
 */
#include "engine/run_settings.h"

namespace qv {

int RunSizeLimitOn = 0;
QString RunSizeLimitKB;
int RunEncryptOn = 0;
QString RunPassword;

qint64 RunSizeLimitBytes() {
  if (RunSizeLimitOn != 1) return -1;
  bool ok = false;
  const qint64 kb = RunSizeLimitKB.trimmed().toLongLong(&ok);
  if (!ok || kb < 0 || kb > (Q_INT64_C(1) << 53)) return -1;
  return kb * 1024;
}

}  // namespace qv
