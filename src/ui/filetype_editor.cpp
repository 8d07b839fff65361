/*
 * Edits named lists of file patterns that the caller owns in FileTypeTable. The left list shows
 * one row per table entry and keeps the entry's index as row data; the frame on the right edits
 * one entry, whose index is CurrentList, or -1 for a new one. LoadRow fills the frame,
 * btnFFSave_Click puts it back into the table in memory, and btnDone_Click writes the whole table
 * out. Filling a text box from code marks the entry as changed just as typing does, so handlers
 * that load values call SetDirty afterwards.
 */
#include "ui/filetype_editor.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "rules/exc_editing.h"
#include "rules/file_types.h"
#include "ui/editor_list.h"
#include "util/prompter.h"

namespace qv::ui {
namespace {

// The characters a pattern may not hold, in the order they are looked for.
const QString kPatternChars = QStringLiteral("|\"<>/\\:");

void Beep() { MsgBeep(kBeepInformation); }

bool Ask(const QString& text) { return Prompts().AskYesNo(text, MsgIcon::Question); }

QPushButton* Button(const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  // Keeps Enter in txtDesc or txtExt from pressing a button of the dialog.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

FrmFFEdit::FrmFFEdit(std::vector<FileTypeList>& fileTypeTable, QWidget* owner)
    : QDialog(owner), FileTypeTable(fileTypeTable) {
  setWindowTitle(QStringLiteral("副檔名編輯設定"));
  auto* layout = new QHBoxLayout(this);

  layout->addLayout(BuildListSide());
  BuildEditFrame();
  layout->addWidget(fraFF, 1);

  // Opening: every list of the table, row 1 selected when there is one.
  for (size_t i = 0; i < FileTypeTable.size(); ++i)
    LvFFs->AddRow({FileTypeTable[i].Name}, static_cast<int>(i));
  LvFFs->SelectRow(LvFFs->RowCount() >= 2 ? 1 : 0);
  // Selecting a row from code loads nothing. LoadRow switches edit and delete on once a row from 1
  // up is loaded.
  btnEditFF->setEnabled(false);
  btnDelFF->setEnabled(false);
  btnExtDel->setEnabled(false);
  SetEditing(false);
  SetDirty(false);

  ConnectControls();
  resize(560, 400);
}

// The lists of the table and the buttons under them.
QLayout* FrmFFEdit::BuildListSide() {
  auto* left = new QVBoxLayout;
  LvFFs = new EditorList(this);
  LvFFs->AddColumn(QStringLiteral("副檔名備份清單"), 150);
  LvFFs->setMinimumWidth(180);
  left->addWidget(LvFFs, 1);
  auto* listButtons = new QGridLayout;
  btnNewFF = Button(QStringLiteral("新 增"), this);
  btnEditFF = Button(QStringLiteral("編 輯"), this);
  btnDelFF = Button(QStringLiteral("刪 除"), this);
  btnDone = Button(QStringLiteral("儲 存"), this);
  btnCancel = Button(QStringLiteral("返回主畫面"), this);
  listButtons->addWidget(btnNewFF, 0, 0);
  listButtons->addWidget(btnEditFF, 0, 1);
  listButtons->addWidget(btnDelFF, 0, 2);
  listButtons->addWidget(btnDone, 1, 0);
  listButtons->addWidget(btnCancel, 1, 1, 1, 2);
  left->addLayout(listButtons);
  return left;
}

// The frame in which one list is edited.
void FrmFFEdit::BuildEditFrame() {
  fraFF = new QFrame(this);
  static_cast<QFrame*>(fraFF)->setFrameShape(QFrame::StyledPanel);
  auto* frame = new QGridLayout(fraFF);
  lblDesc = new QLabel(QStringLiteral("指定名稱："), fraFF);
  txtDesc = new QLineEdit(fraFF);
  LvExts = new EditorList(fraFF);
  LvExts->AddColumn(QStringLiteral("副檔名清單"), 100);
  // The list is at least as wide as its column, with room for its vertical scroll bar.
  LvExts->setMinimumWidth(LvExts->columnWidth(0) + LvExts->verticalScrollBar()->sizeHint().width() +
                          2 * LvExts->frameWidth());
  lblExt = new QLabel(QStringLiteral("欲加入的檔名"), fraFF);
  txtExt = new QLineEdit(fraFF);
  btnExtAdd = Button(QStringLiteral("加 入"), fraFF);
  btnExtDel = Button(QStringLiteral("移 除"), fraFF);
  btnFFSave = Button(QStringLiteral("儲 存"), fraFF);
  btnFFCancel = Button(QStringLiteral("取 消"), fraFF);
  frame->addWidget(lblDesc, 0, 0);
  frame->addWidget(txtDesc, 0, 1, 1, 2);
  frame->addWidget(LvExts, 1, 0, 4, 2);
  frame->addWidget(lblExt, 1, 2);
  frame->addWidget(txtExt, 2, 2);
  auto* extButtons = new QHBoxLayout;
  extButtons->addWidget(btnExtAdd);
  extButtons->addWidget(btnExtDel);
  frame->addLayout(extButtons, 3, 2);
  auto* saveButtons = new QHBoxLayout;
  saveButtons->addWidget(btnFFSave);
  saveButtons->addWidget(btnFFCancel);
  frame->addLayout(saveButtons, 5, 0, 1, 3);
  frame->setRowStretch(4, 1);
  // SetEditing hides the frame; without this the layout would give its space to the list, whose
  // width would jump each time.
  QSizePolicy keep = fraFF->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  fraFF->setSizePolicy(keep);
}

void FrmFFEdit::ConnectControls() {
  connect(LvFFs, &EditorList::rowClicked, this, [this] { LvFFs_Click(); });
  connect(LvFFs, &EditorList::rowChangedByKey, this, [this] { LvFFs_Click(); });
  connect(LvFFs, &EditorList::rowDoubleClicked, this, [this] { LvFFs_DBClick(); });
  connect(LvExts, &EditorList::rowClicked, this, [this] { LvExts_Click(); });
  connect(LvExts, &EditorList::rowChangedByKey, this, [this] { LvExts_Click(); });
  connect(txtDesc, &QLineEdit::textChanged, this, [this] { SetDirty(true); });
  connect(txtExt, &QLineEdit::textChanged, this, [this] { SetDirty(true); });
  connect(btnNewFF, &QPushButton::clicked, this, [this] { btnNewFF_Click(); });
  connect(btnEditFF, &QPushButton::clicked, this, [this] { btnEditFF_Click(); });
  connect(btnDelFF, &QPushButton::clicked, this, [this] { btnDelFF_Click(); });
  connect(btnDone, &QPushButton::clicked, this, [this] { btnDone_Click(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnExtAdd, &QPushButton::clicked, this, [this] { btnExtAdd_Click(); });
  connect(btnExtDel, &QPushButton::clicked, this, [this] { btnExtDel_Click(); });
  connect(btnFFSave, &QPushButton::clicked, this, [this] { btnFFSave_Click(); });
  connect(btnFFCancel, &QPushButton::clicked, this, [this] { btnFFCancel_Click(); });
}

// The save button needs three things: a change, a name that is not blank, and at least one
// pattern. Its state is worked out only here, so call this after changing rows, not before. With a
// change but no patterns, the flag is set and the button stays off.
void FrmFFEdit::SetDirty(bool dirty) {
  dirty_ = dirty;
  btnFFSave->setEnabled(dirty && !txtDesc->text().trimmed().isEmpty() && LvExts->RowCount() > 0);
}

void FrmFFEdit::SetEditing(bool editing) {
  editing_ = editing;
  // btnFFSave is not in this set because SetDirty decides its state.
  for (QWidget* w : std::initializer_list<QWidget*>{fraFF, lblDesc, txtDesc, LvExts, txtExt, lblExt,
                                                    btnExtAdd, btnExtDel, btnFFCancel})
    w->setEnabled(editing);
  fraFF->setVisible(editing);
}

int FrmFFEdit::ListOfRow(int row) const {
  if (row < 0 || row >= LvFFs->RowCount()) return -1;
  return LvFFs->Data(row).toInt();
}

// Needed because row and entry numbers part after a deletion: removing row 1 of entries 0, 1 and 2
// leaves entry 2 in row 1. Gives -1 when no row holds the entry.
int FrmFFEdit::RowOfList(int list) const {
  for (int r = 0; r < LvFFs->RowCount(); ++r)
    if (LvFFs->Data(r).toInt() == list) return r;
  return -1;
}

void FrmFFEdit::LvFFs_Click() {
  const int row = LvFFs->SelectedRow();
  // Also ends the release that follows a double click, so the frame just opened is not loaded and
  // closed again.
  if (ListOfRow(row) == CurrentList) return;
  if (Dirty() && Ask(QStringLiteral("您確定要儲存已經變更過的「") + txtDesc->text() +
                     QStringLiteral("」副檔名清單嗎？")))
    btnFFSave_Click();
  // The row was read before the question because saving a new list moves the selection to row 0;
  // the list the user clicked is loaded all the same.
  LoadRow(row);
}

// Makes the list of the row current and puts it into the editing controls, closed.
void FrmFFEdit::LoadRow(int row) {
  const int list = ListOfRow(row);
  CurrentList = list;
  // Row 0 can be neither edited nor deleted; LvFFs_DBClick and btnDelFF_Click keep to the same
  // limit.
  btnEditFF->setEnabled(row >= 1);
  btnDelFF->setEnabled(row >= 1);
  LvExts->Clear();
  if (list < 0 || list >= static_cast<int>(FileTypeTable.size())) {
    txtDesc->clear();
    txtExt->clear();
    SetEditing(false);
    btnEditFF->setEnabled(false);
    btnDelFF->setEnabled(false);
    SetDirty(false);
    CurrentList = -1;
    return;
  }
  txtDesc->setText(FileTypeTable[list].Name);
  const QString& patterns = FileTypeTable[list].Patterns;
  // Splitting an empty string gives one empty part, which would show as a blank row. "*.a;*.b"
  // gives two rows.
  if (!patterns.isEmpty())
    for (const QString& part : patterns.split(QLatin1Char(';'))) LvExts->AddRow({part});
  LvExts->SelectRow(0);
  SetEditing(false);
  // Comes last because the setText above can have marked the entry as changed.
  SetDirty(false);
}

void FrmFFEdit::LvFFs_DBClick() {
  SetEditing(LvFFs->SelectedRow() >= 1);
  SetDirty(false);
}

void FrmFFEdit::btnEditFF_Click() {
  LvFFs_DBClick();
  txtDesc->setFocus();
}

void FrmFFEdit::btnNewFF_Click() {
  txtDesc->setText(QStringLiteral("請輸入新的名稱"));
  txtExt->clear();
  LvExts->Clear();
  // -1 tells btnFFSave_Click to add an entry; until then the table is untouched.
  CurrentList = -1;
  SetDirty(false);
  SetEditing(true);
  txtDesc->setFocus();
}

void FrmFFEdit::LvExts_Click() {
  // Copying the pattern to txtExt sets the flag through textChanged though nothing was edited, so
  // the earlier state is put back at the end.
  const bool wasDirty = Dirty();
  const int row = LvExts->SelectedRow();
  if (row >= 0) txtExt->setText(LvExts->Text(row));
  if (LvExts->RowCount() > 0) {
    btnExtDel->setEnabled(true);
    btnExtAdd->setEnabled(true);
  } else {
    btnExtDel->setEnabled(false);
  }
  SetDirty(wasDirty);
}

void FrmFFEdit::btnExtAdd_Click() {
  txtExt->setFocus();
  const QString t = txtExt->text().trimmed();
  if (t.isEmpty() || !CheckInvalidChars(txtExt->text(), kPatternChars).isEmpty()) {
    Beep();
    return;
  }
  int found = -1;
  // Case does not count: adding "*.DOC" where "*.doc" is listed rewrites that row and adds none.
  for (int r = 0; r < LvExts->RowCount() && found < 0; ++r)
    if (LvExts->Text(r).trimmed().toLower() == t.toLower()) found = r;
  if (found >= 0) {
    LvExts->SetText(found, 0, t);
  } else {
    LvExts->AddRow({t});
    LvExts->SelectRow(0);
    SetDirty(true);
  }
  txtExt->clear();
  SetDirty(true);
}

void FrmFFEdit::btnExtDel_Click() {
  const int row = LvExts->SelectedRow();
  if (row < 0) return;
  // The removed text returns to the input box, so btnExtAdd can put it back.
  txtExt->setText(LvExts->Text(row));
  LvExts->RemoveRow(row);
  if (LvExts->RowCount() > 0)
    LvExts->SelectRow(0);
  else
    btnExtDel->setEnabled(false);
  SetDirty(true);
}

void FrmFFEdit::btnFFSave_Click() {
  const QString name = txtDesc->text().trimmed();
  if (name.isEmpty() || LvExts->RowCount() == 0) {
    Beep();
    return;
  }
  const bool isNew = CurrentList < 0;
  if (isNew) {
    // The entry goes to the end of the table, so existing indexes stay valid: with 4 entries the
    // new one is 4. CurrentList must point to it before the name and patterns are stored below.
    FileTypeTable.push_back({});
    CurrentList = static_cast<int>(FileTypeTable.size()) - 1;
    LvFFs->AddRow({name}, CurrentList);
  }
  QStringList patterns;
  for (int r = 0; r < LvExts->RowCount(); ++r) patterns << LvExts->Text(r);
  FileTypeTable[CurrentList].Name = name;
  FileTypeTable[CurrentList].Patterns = patterns.join(QLatin1Char(';'));
  LvFFs->SetText(RowOfList(CurrentList), 0, name);
  SetDirty(false);
  SetEditing(false);
  if (isNew) LvFFs->SelectRow(0);
}

void FrmFFEdit::btnFFCancel_Click() {
  // This call clears the changed flag, so LvFFs_Click asks nothing. After btnNewFF_Click,
  // CurrentList is -1, and LvFFs_Click loads the selected row's list into the controls again.
  LvFFs_DBClick();
  LvFFs_Click();
  SetDirty(false);
  SetEditing(false);
}

void FrmFFEdit::btnDelFF_Click() {
  const int row = LvFFs->SelectedRow();
  if (row < 1) {
    Beep();
    btnDelFF->setEnabled(false);
    return;
  }
  const int list = ListOfRow(row);
  LvFFs->RemoveRow(row);
  if (list >= 0 && list < static_cast<int>(FileTypeTable.size())) {
    // The entry is emptied and not erased, since erasing would shift the later ones and the
    // indexes kept in the rows would name the wrong lists: with entry 1 erased, the row holding 2
    // would mean what was entry 3.
    FileTypeTable[list].Name.clear();
    FileTypeTable[list].Patterns.clear();
  }
  const int remaining = LvFFs->RowCount();
  if (remaining >= 2)
    LvFFs->SelectRow(1);
  else if (remaining == 1)
    LvFFs->SelectRow(0);
  else
    btnDelFF->setEnabled(false);
  // The controls must not keep a deleted list, or storing them would bring it back
  // without a row: the newly selected row's list takes its place.
  if (list == CurrentList) {
    SetDirty(false);
    LoadRow(LvFFs->SelectedRow());
  }
}

void FrmFFEdit::btnDone_Click() {
  // The second test leaves out changes that btnFFSave_Click would refuse, those without a name or
  // a pattern; no question is asked about them.
  if (Dirty() && btnFFSave->isEnabled()) {
    if (Ask(txtDesc->text() + QStringLiteral(" 已經存在於您的副檔名清單中，要覆蓋它嗎？")))
      btnFFSave_Click();
    else
      btnFFCancel_Click();
  }
  if (const SysError error = SaveFileTypeLists(FileTypeTable); !error.ok())
    Prompts().ShowMessage(QStringLiteral("副檔名清單無法儲存\r\n錯誤代碼：") + error.text(),
                          MsgIcon::Critical);
  accept();
}

}  // namespace qv::ui
