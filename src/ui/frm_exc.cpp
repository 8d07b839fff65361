#include "ui/frm_exc.h"

namespace qv::ui {

// Placeholder until the editor is built.
FrmExc::FrmExc(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("資料夾 / 檔案排除設定"));
}
FrmExc::~FrmExc() = default;

}  // namespace qv::ui
