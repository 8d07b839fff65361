#include "platform/private_temp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

namespace qv {
namespace {

// A real folder (never a link) of this user that no one else may enter or write.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The runtime folder is private by definition; it is still checked, since the variable
// comes from the environment.
QString RuntimeFolder() {
  const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !dir.startsWith('/')) return {};
  if (!IsPrivateFolder(dir)) return {};
  return QDir::cleanPath(QFile::decodeName(dir));
}

// <system temp>/quorvane-<uid>, made with mode 0700 when missing.
QString FixedTempFolder() {
  const QString path = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/quorvane-") +
                       QString::number(::geteuid());
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(native) ? path : QString();
}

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
  if (folder.isEmpty()) folder = FixedTempFolder();
  if (folder.isEmpty()) {
    if (fresh.isEmpty() || !IsPrivateFolder(QFile::encodeName(fresh))) fresh = FreshTempFolder();
    folder = fresh;
  }
  return folder;
}

}  // namespace qv
