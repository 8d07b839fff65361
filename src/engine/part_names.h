#pragma once
// The names of partial copies. A file is copied under such a name in its destination folder
// and renamed over its real name only once complete, so the previous file never leaves its
// name and a kill leaves nothing but a file with such a name. The name carries a check value,
// so that the clean-up after a kill recognises the program's own partial copies and never a
// file the user made.
#include <QByteArray>
#include <QByteArrayView>

namespace qv {

// A fresh name ".qv~" + 16 random hex digits + 4 check digits + ".part" (29 bytes).
QByteArray MakePartName();

// True for a name that MakePartName could have made.
bool IsPartName(QByteArrayView name);

// The private folder an archive is extracted into before its entries are moved into place:
// ".qv~" + 20 digits as above + ".unpack". The clean-up after a kill removes such a folder
// whole.
QByteArray MakeUnpackFolderName();
bool IsUnpackFolderName(QByteArrayView name);

}  // namespace qv
