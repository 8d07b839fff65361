#include "platform/temp_name.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/path_helpers.h"
#include "util/clock.h"

namespace qv {

QString MakeTempName(const QString& folder, const QString& prefix) {
  const QString base = AddBackslash(folder) + prefix;
  const QDateTime now = Now();
  qint64 number = now.date().day() * 1000000LL + now.time().hour() * 10000LL +
                  now.time().minute() * 100LL + now.time().second();
  for (;;) {
    QString name = base + QString::number(number) + QStringLiteral(".tmp");
    struct stat st;
    // Any entry counts as taken: a file, a folder, a link (dangling or not).
    if (::fstatat(AT_FDCWD, ApiPath(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return name;
    ++number;
  }
}

}  // namespace qv
