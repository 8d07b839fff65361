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

// <system temp>/quorvane-<uid>: the one folder of that name, for what two processes of the
// user must both find (a socket). Made with mode 0700 when missing; empty when the name is
// held by anything else than a real folder of the user's own closed to everyone else.
QString UserTempFolder();

}  // namespace qv
