#pragma once
// Qt's own texts (the buttons of standard dialogs, the context menu of every text box, the
// file dialogs) in the user's language, so that they speak as the program does.
class QCoreApplication;

namespace qv::ui {

// Loads Qt's translations for the user's locale (the Taiwan form where the system names
// none) from Qt's translations folder and installs them; false when there are none.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace qv::ui
