#include "platform/shell_open.h"

#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <cerrno>

#include "platform/path_helpers.h"
#include "util/error_text.h"

namespace qv {

namespace {

std::function<bool(const QString&)>& Hook() {
  static std::function<bool(const QString&)> hook;
  return hook;
}

bool Open(const QString& text) {
  errno = 0;
  const bool ok =
      Hook() ? Hook()(text) : QProcess::startDetached(QStringLiteral("xdg-open"), {text});
  if (ok) {
    LastApiError = 0;
    return true;
  }
  ApiErrorMessage();
  return false;
}

}  // namespace

void SetShellOpenHook(std::function<bool(const QString& pathOrUrl)> hook) {
  Hook() = std::move(hook);
}

bool ShellOpen(const QString& path) {
  const QString absolute =
      QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
  struct stat st;
  if (path.isEmpty() || ::stat(ApiPath(absolute).constData(), &st) != 0) {
    LastApiError = path.isEmpty() || errno == 0 ? ENOENT : errno;
    return false;
  }
  return Open(absolute);
}

bool ShellOpenUrl(const QString& address) {
  if (address.isEmpty()) {
    LastApiError = EINVAL;
    return false;
  }
  return Open(address);
}

}  // namespace qv
