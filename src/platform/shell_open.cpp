#include "platform/shell_open.h"

#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <cerrno>

#include "platform/path_helpers.h"
#include "util/sys_error.h"

namespace qv {

namespace {

std::function<bool(const QString&)>& Hook() {
  static std::function<bool(const QString&)> hook;
  return hook;
}

SysError Open(const QString& text) {
  errno = 0;
  const bool ok =
      Hook() ? Hook()(text) : QProcess::startDetached(QStringLiteral("xdg-open"), {text});
  return ok ? SysError() : SysError::FromErrno("xdg-open");
}

}  // namespace

void SetShellOpenHook(std::function<bool(const QString& pathOrUrl)> hook) {
  Hook() = std::move(hook);
}

SysError ShellOpen(const QString& path) {
  const QString absolute =
      QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
  struct stat st;
  if (path.isEmpty() || ::stat(ApiPath(absolute).constData(), &st) != 0)
    return SysError::Of(path.isEmpty() || errno == 0 ? ENOENT : errno, "stat");
  return Open(absolute);
}

SysError ShellOpenUrl(const QString& address) {
  if (address.isEmpty()) return SysError::Of(EINVAL, "xdg-open");
  return Open(address);
}

}  // namespace qv
