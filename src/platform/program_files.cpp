#include "platform/program_files.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

namespace qv {

namespace {

QString Beside(const QString& executable, const QString& name) {
  const qsizetype slash = executable.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? name : executable.left(slash + 1) + name;
}

}  // namespace

QString OwnExecutable() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long target silently, so a result that fills the buffer may be incomplete:
    // 4096 bytes out of 4096 are read again with room for 8192.
    if (static_cast<size_t>(n) < buffer.size())
      return QFile::decodeName(QByteArray(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

QString WindowProgramPath() {
  return Beside(OwnExecutable(), QString::fromLatin1(kWindowProgramName));
}

QString ProgramPath() {
  QString own = OwnExecutable();
  if (own.isEmpty()) return QStringLiteral("quorvane");
  if (QFileInfo(own).fileName() == QLatin1String(kWindowProgramName)) {
    QString launcher = Beside(own, QStringLiteral("quorvane"));
    if (QFileInfo(launcher).isExecutable()) return launcher;
  }
  return own;
}

QString ServiceProgramPath() {
  return Beside(OwnExecutable(), QString::fromLatin1(kServiceProgramName));
}

namespace {

SysError Exec(const QString& program, char** argv) {
  const QByteArray path = QFile::encodeName(program);
  if (path.isEmpty()) return SysError::Of(ENOENT, "execv");
  ::execv(path.constData(), argv);
  return SysError::FromErrno("execv");
}

}  // namespace

SysError ExecWindowProgram(char** argv) { return Exec(WindowProgramPath(), argv); }
SysError ExecServiceProgram(char** argv) { return Exec(ServiceProgramPath(), argv); }

}  // namespace qv
