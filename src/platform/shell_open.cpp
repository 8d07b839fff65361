/*
 * Passes a path or an address to the installed hook, or to xdg-open without one. ShellOpen first
 * makes the path absolute and checks that it exists, ShellOpenUrl rejects only empty text, and
 * both report through the optional SysError.
 */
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

bool Report(SysError* out, SysError error) {
  if (out != nullptr) *out = error;
  return error.ok();
}

bool Open(const QString& text, SysError* error) {
  // Cleared first, so that a value left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  const bool ok =
      Hook() ? Hook()(text) : QProcess::startDetached(QStringLiteral("xdg-open"), {text});
  return Report(error, ok ? SysError() : SysError::FromErrno());
}

}  // namespace

void SetShellOpenHook(std::function<bool(const QString& pathOrUrl)> hook) {
  Hook() = std::move(hook);
}

bool ShellOpen(const QString& path, SysError* error) {
  const QString absolute =
      QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
  struct stat st;
  // Emptiness is tested before stat, because an empty path would resolve to the current folder,
  // which exists.
  if (path.isEmpty() || ::stat(ApiPath(absolute).constData(), &st) != 0)
    return Report(error, SysError::Of(path.isEmpty() || errno == 0 ? ENOENT : errno));
  return Open(absolute, error);
}

bool ShellOpenUrl(const QString& address, SysError* error) {
  if (address.isEmpty()) return Report(error, SysError::Of(EINVAL));
  return Open(address, error);
}

}  // namespace qv
