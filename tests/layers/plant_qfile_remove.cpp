// Qt's file-system class.
#include <QFile>

bool PlantQFileRemove(const QString& path) { return QFile::remove(path); }
