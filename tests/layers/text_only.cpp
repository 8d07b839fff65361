// Path texts only: names, cleaned paths and the file system's encoding touch no file.
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TextOnlyName(const QString& path) { return QFileInfo(path).fileName(); }
QString TextOnlyClean(const QString& path) { return QDir::cleanPath(path); }
QByteArray TextOnlyEncoded(const QString& path) { return QFile::encodeName(path); }
bool TextOnlyAbsolute(const QString& path) { return QDir::isAbsolutePath(path); }
