// A member of QFileInfo that looks at the file.
#include <QFileInfo>

bool PlantQFileInfoExists(const QString& path) { return QFileInfo(path).exists(); }
