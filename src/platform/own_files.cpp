/*
 * Passes whole paths to Qt's file, folder and standard-path classes and keeps nothing between
 * calls, so an answer holds only for the moment it was given. Failures come back as plain values
 * such as false or an empty result, without the system's error. Relative paths are taken against
 * the process's current folder.
 */
#include "platform/own_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace qv {

QString HomeFolder() { return QDir::homePath(); }

QString UserConfigFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  return folder;
}

QString UserRuntimeFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString CurrentFolder() { return QDir::currentPath(); }

QString AbsolutePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

QString AbsoluteParent(const QString& path) { return QFileInfo(path).absolutePath(); }

bool PathExists(const QString& path) { return QFileInfo::exists(path); }

bool IsFolder(const QString& path) { return QFileInfo(path).isDir(); }

bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

bool IsExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

qint64 PathSize(const QString& path) { return QFileInfo(path).size(); }

QString FindProgram(const QString& name) { return QStandardPaths::findExecutable(name); }

bool MakeFolderPath(const QString& folder) { return QDir().mkpath(folder); }

bool RemoveFile(const QString& path) { return QFile::remove(path); }

bool MakeOwnerExecutable(const QString& path) {
  // This replaces the permissions as a whole: group and others lose write and execute if they had
  // them.
  return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadGroup | QFile::ReadOther);
}

QStringList FileNamesIn(const QString& folder, const QStringList& patterns, bool withHidden) {
  const QDir::Filters filters =
      withHidden ? QDir::Files | QDir::Hidden | QDir::System : QDir::Filters(QDir::Files);
  // Without QDir::CaseSensitive the patterns ignore case, so *.txt finds A.TXT as well.
  return QDir(folder).entryList(patterns, filters, QDir::Name);
}

QByteArray ReadFileStart(const QString& path, qint64 count) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(count);
}

std::optional<qint64> ReadableFileSize(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  char byte;
  // Only a negative result is a failure: an empty file reads 0 bytes and passes with size 0.
  if (f.read(&byte, 1) < 0) return std::nullopt;
  return f.size();
}

bool WithLockFile(const QString& lockPath, const std::function<void()>& work) {
  QLockFile lock(lockPath);
  // Waits without a time limit while another holder has the lock. The destructor of lock gives it
  // back after work, also when work throws.
  if (!lock.lock()) return false;
  work();
  return true;
}

}  // namespace qv
