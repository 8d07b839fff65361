#pragma once
// The warnings of the 7-Zip program's output: an add command that ends with status 1 wrote
// its archive but left files out (a file vanished or could not be read).
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qv {

struct ArchiverWarnings {
  int count = 0;      // files the program reported; at least 1 when it reported any warning
  QStringList lines;  // "name : reason", one per file, as the program wrote them
};

// Reads the warning blocks ("Scan WARNINGS for files and folders:", "WARNINGS for files:")
// and their totals; output cut short still gives the files it names. Any text is safe.
ArchiverWarnings ReadArchiverWarnings(QStringView output);

}  // namespace qv
