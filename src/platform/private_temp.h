#pragma once
// The user's private folder for temporary files (the TEMP folder of the program): the
// runtime folder $XDG_RUNTIME_DIR when it is the user's own, else a folder with mode 0700
// of the user's own under the system temporary folder. No other user can read, replace or
// redirect what is placed there.
#include <QString>

namespace qv {

// The folder's path without a trailing separator, created when missing; empty when no
// private folder can be had. A folder under the system temporary folder is accepted only
// when it is a real folder (not a link) owned by the user and closed to everyone else;
// when the usual name is taken by something else, a fresh folder is made instead.
QString PrivateTempFolder();

}  // namespace qv
