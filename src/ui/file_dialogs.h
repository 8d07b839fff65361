#pragma once
// The program's open and save file dialogs: Qt's own dialog, the same under every desktop and
// in the program's language, with modification times in the program's date form and the
// folder type and small sizes named in Traditional Chinese (Qt's locale data and translations
// lack them).
class QFileDialog;

namespace qv::ui {

void PrepareFileDialog(QFileDialog& dialog);

}  // namespace qv::ui
