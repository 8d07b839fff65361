#pragma once
// The exclusion editor "資料夾 / 檔案排除設定", shown modally.
#include <QDialog>

namespace qv::ui {

class FrmExc : public QDialog {
  Q_OBJECT
 public:
  explicit FrmExc(QWidget* owner = nullptr);
  ~FrmExc() override;
};

}  // namespace qv::ui
