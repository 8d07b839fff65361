#pragma once
// Handing files, folders and addresses to the desktop's default action.
#include <QString>
#include <functional>

#include "util/sys_error.h"

namespace qv {

// The application's opener (QDesktopServices::openUrl over QUrl::fromUserInput). It receives
// an absolute local path (beginning with "/") or an address text; true when accepted. Without
// a hook, xdg-open is started detached with the text as its one argument (never a shell).
void SetShellOpenHook(std::function<bool(const QString& pathOrUrl)> hook);

// Opens a file or folder (relative paths are taken from the current folder). A path that does
// not exist fails with its errno. No failure when the request was accepted.
SysError ShellOpen(const QString& path);

// Opens a web or mail address, passed unchanged. An empty address fails with EINVAL.
SysError ShellOpenUrl(const QString& address);

}  // namespace qv
