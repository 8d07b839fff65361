#include "ui/frm_set.h"

namespace qv::ui {

// Placeholder until the editor is built: closes at once.
FrmSet::FrmSet(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(QStringLiteral("新增 / 編輯備份專案"));
}
FrmSet::~FrmSet() = default;
void FrmSet::SelectJob(int) {}
void FrmSet::BeginEdit(int) {}

}  // namespace qv::ui
