#pragma once
// Names for temporary files.
#include <QString>

namespace qv {

// folder + "/" + prefix + number + ".tmp" that names nothing yet (no file, folder or link).
// The number starts at day × 1000000 + hour × 10000 + minute × 100 + second of the current
// local time (clock.h) and counts up past names in use. Nothing is created.
QString MakeTempName(const QString& folder, const QString& prefix);

}  // namespace qv
