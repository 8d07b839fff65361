#pragma once
// The user's special folders (desktop, documents, …) by the numbers the job editor's folder
// choices store, each resolved through Qt's standard locations (the XDG user folders).
#include <QString>

namespace qv {

enum class SpecialFolder {
  Desktop = 0,
  Documents = 5,
  Favorites = 6,  // no equivalent here: ~/Favorites, which normally does not exist
  Fonts = 20,
  Pictures = 39,
  AppData = 26,  // the generic configuration folder (~/.config)
  Cookies = 33,  // no equivalent here: ~/Cookies, which normally does not exist
  Profile = 40,  // the home folder
};

// The folder's path without a trailing "/"; empty when it cannot be resolved.
QString GetShellFolderPath(SpecialFolder id);
// The same, trimmed and ending with "/"; empty when it cannot be resolved.
QString GetSpecialFolder(SpecialFolder id);

// Where the export and import dialogs start: the desktop folder when it exists (export),
// else the home folder; with a trailing "/". Never the data folder, in which a dialog would
// offer the live job table itself.
QString ExportStartFolder();
QString ImportStartFolder();

}  // namespace qv
