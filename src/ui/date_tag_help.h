#pragma once
// The date tag help window "設定日期標籤": the tags with their values at opening, an
// explanation, and a pattern the user builds, sees expanded and copies.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::ui {

class EditorList;

class FrmHelp : public QDialog {
  Q_OBJECT
 public:
  explicit FrmHelp(QWidget* owner = nullptr);

  // The explanation text for the moment it is called.
  static QString KeyText();

  EditorList* LvTag = nullptr;
  QLabel* lblKey = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* txtSel = nullptr;
  QLabel* lblTest = nullptr;
  QLineEdit* txtTest = nullptr;
  QPushButton* btnCopy = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnClose = nullptr;

  void LvTag_Click();
  void txtSel_Change();
  void btnCopy_Click();
};

}  // namespace qv::ui
