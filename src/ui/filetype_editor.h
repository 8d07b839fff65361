#pragma once
// The file-type list editor "副檔名編輯設定": the lists of FileTypeTable, an editing frame
// for one list's name and patterns, and the save of all lists to FileType.txt.
#include <QDialog>
#include <vector>

#include "rules/file_types.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qv::ui {

class EditorList;

class FrmFFEdit : public QDialog {
  Q_OBJECT
 public:
  // fileTypeTable is the owner's table, which outlives the editor.
  explicit FrmFFEdit(std::vector<FileTypeList>& fileTypeTable, QWidget* owner = nullptr);

  // The lists the editor shows and changes, saved to FileType.txt by btnDone.
  std::vector<FileTypeList>& FileTypeTable;
  // Position in FileTypeTable of the list in the editing controls; -1 for a new list.
  int CurrentList = 0;
  bool Dirty() const { return dirty_; }
  void SetDirty(bool dirty);
  bool Editing() const { return editing_; }
  void SetEditing(bool editing);

  EditorList* LvFFs = nullptr;  // one row per list; each row's data is its table position
  QPushButton* btnNewFF = nullptr;
  QPushButton* btnEditFF = nullptr;
  QPushButton* btnDelFF = nullptr;
  QPushButton* btnDone = nullptr;
  QPushButton* btnCancel = nullptr;
  QWidget* fraFF = nullptr;
  QLabel* lblDesc = nullptr;
  QLineEdit* txtDesc = nullptr;
  EditorList* LvExts = nullptr;
  QLabel* lblExt = nullptr;
  QLineEdit* txtExt = nullptr;
  QPushButton* btnExtAdd = nullptr;
  QPushButton* btnExtDel = nullptr;
  QPushButton* btnFFSave = nullptr;
  QPushButton* btnFFCancel = nullptr;

  void LvFFs_Click();
  void LvFFs_DBClick();
  void btnEditFF_Click();
  void btnNewFF_Click();
  void LvExts_Click();
  void btnExtAdd_Click();
  void btnExtDel_Click();
  void btnFFSave_Click();
  void btnFFCancel_Click();
  void btnDelFF_Click();
  void btnDone_Click();

 private:
  QLayout* BuildListSide();
  void BuildEditFrame();
  void ConnectControls();
  // The table position a row stands for; -1 when none.
  int ListOfRow(int row) const;
  int RowOfList(int list) const;
  void LoadRow(int row);
  bool dirty_ = false;
  bool editing_ = false;
};

}  // namespace qv::ui
