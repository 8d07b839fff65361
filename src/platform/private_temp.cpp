#include "platform/private_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

#include "platform/posix_fs.h"
#include "platform/system_stat.h"

namespace qv {
namespace {

// A real folder (never a link) of this user that no one else may enter or write. Looked at
// through a descriptor opened without following a link: what is checked is the folder itself.
bool IsPrivateFolder(const QByteArray& path) {
  sys::Fd fd;
  struct stat st;
  return sys::OpenPath(path, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, fd) == 0 &&
         sys::StatFd(fd.get(), st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// The runtime folder is private by definition; it is still checked, since the variable
// comes from the environment.
QString RuntimeFolder() {
  const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !dir.startsWith('/')) return {};
  if (!IsPrivateFolder(dir)) return {};
  return QDir::cleanPath(QFile::decodeName(dir));
}

}  // namespace

// mkdir never follows a link at the last name: a link planted there makes it fail (EEXIST)
// and the check below refuse it.
QString UserTempFolder() {
  const QString path = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/quorvane-") +
                       QString::number(::geteuid());
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(native) ? path : QString();
}

namespace {

// A new folder of a name nobody can have taken beforehand.
QString FreshTempFolder() {
  QByteArray pattern =
      QFile::encodeName(QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/quorvane-") +
                        QString::number(::geteuid()) + QStringLiteral("-XXXXXX"));
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return QFile::decodeName(pattern);
}

}  // namespace

QString PrivateTempFolder() {
  // The fresh folder of a process is kept, so that later calls name the same folder.
  static QString fresh;
  QString folder = RuntimeFolder();
  if (folder.isEmpty()) folder = UserTempFolder();
  if (folder.isEmpty()) {
    if (fresh.isEmpty() || !IsPrivateFolder(QFile::encodeName(fresh))) fresh = FreshTempFolder();
    folder = fresh;
  }
  return folder;
}

}  // namespace qv
