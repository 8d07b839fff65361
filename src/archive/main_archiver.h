#pragma once
// The main window's archive object, which compressed backups and restores from archives
// share; its command parts keep their values from one command to the next.
#include "archive/archive_commands.h"

namespace qv {

ClsArc& MainArchiver();

}  // namespace qv
