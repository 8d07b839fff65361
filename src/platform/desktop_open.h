#pragma once
// Opening a file with the desktop's default application for its type.
#include <QString>
#include <functional>

namespace qv {

// Asks xdg-mime for the default application of the file's type (then of each broader type)
// and opens the file with xdg-open when one is named. fallback runs instead, on the calling
// thread's event loop, when none is named or a helper is missing, fails or does not answer in
// time. Returns at once; the desktop is asked in the background.
void OpenWithDefaultApplication(const QString& path, std::function<void()> fallback);

}  // namespace qv
