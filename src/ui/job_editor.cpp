/*
 * Edits the table of backup jobs on four tabs: the list, one job's settings, its timetable and its
 * options. BeginEdit and btnNew_Click fill EditJob, a working copy, and show it; btnSaveJob_Click
 * reads the pages back into it and copies it to JobTable, and SaveChanges writes to disk. Two
 * button pairs share the same places, and a btnSaveJob that is not hidden means that a job is
 * open. Options and run records go by job name, so renames and removals are collected in renames_
 * until the save has succeeded.
 */
#include "ui/job_editor.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "model/editor_job.h"
#include "model/job_options.h"
#include "model/job_settings.h"
#include "model/next_run.h"
#include "model/run_record.h"
#include "model/text_values.h"
#include "platform/file_api.h"
#include "platform/path_helpers.h"
#include "rules/file_types.h"
#include "run/job_table_load.h"
#include "ui/date_tag_help.h"
#include "ui/filetype_editor.h"
#include "ui/folder_picker.h"
#include "ui/job_options_page.h"
#include "ui/schedule_page.h"
#include "util/prompter.h"

namespace qv::ui {
namespace {

// Also the fixed caption of btnCancelJob, which takes the place of btnSave while a job is open.
const QString kClose = QStringLiteral("關　閉");
const QString kSaveChanges = QStringLiteral("儲 存 變 更");

// Enter is handled by keyPressEvent through defaultButton_, so no button may claim it by having
// the focus.
QPushButton* Button(const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// JobTable, JobTableFile and FileTypeTable belong to the caller, and applied changes show in them
// at once. The controls must all exist before ConnectControls. Filling them afterwards already
// fires some of the signals, which is why the button states are set at the end.
FrmSet::FrmSet(std::vector<BackupJob>& jobTable, JobFile& jobFile,
               std::vector<FileTypeList>& fileTypeTable, QWidget* owner)
    : QWidget(owner, Qt::Window),
      JobTable(jobTable),
      JobTableFile(jobFile),
      FileTypeTable(fileTypeTable) {
  setWindowTitle(QStringLiteral("新增 / 編輯備份專案"));
  auto* layout = new QVBoxLayout(this);
  clsTabStrip = new QTabWidget(this);
  layout->addWidget(clsTabStrip, 1);

  BuildListPage();
  BuildJobPage();
  // The timetable.
  FamTime1 = new SchedulePage(clsTabStrip);
  clsTabStrip->addTab(FamTime1, QStringLiteral("備份時間"));
  FamOptions = new JobOptionsPage(clsTabStrip);
  clsTabStrip->addTab(FamOptions, QStringLiteral("進階設定"));
  layout->addLayout(BuildButtons());
  ConnectControls();

  // Opening.
  cboBackupType->setCurrentIndex(0);
  ComJobType->setCurrentIndex(0);
  // Quiet, so that a missing source folder of the first preset raises no message while the window
  // opens.
  ComJobType_Click(true);
  FillFileTypeCombo(QString());
  lstJobs->clear();
  JobOptionsTable = ReadAllJobOptions();
  if (LoadJobSettings(JobTable, JobTableFile)) {
    for (BackupJob& job : JobTable) {
      // A deleted job keeps its place in the table but gets no row, so rows and table positions
      // drift apart: with the second of three jobs deleted, row 1 stands for the third job. Each
      // row therefore carries the job's Index as its data.
      if (job.Deleted) continue;
      auto* item = new QListWidgetItem(job.Name, lstJobs);
      item->setData(Qt::UserRole, job.Index);
      job.ListPosition = lstJobs->row(item);
    }
  }
  EnableJobControls(false);
  FreezeJobPage();
  SyncDependents();
  ShowListButtons();
  // Before SetTableChanged, which has the last word on btnCancel: it stays off until there is
  // something to give up.
  EnableMain(true);
  SetTableChanged(false);
  clsTabStrip->setCurrentIndex(0);
  resize(680, 560);
}

// The first tab: the job list and its buttons.
void FrmSet::BuildListPage() {
  auto* listPage = new QWidget(clsTabStrip);
  auto* listLayout = new QVBoxLayout(listPage);
  lstJobs = new QListWidget(listPage);
  // One line of text per job: the view need not measure thousands of rows one by one.
  lstJobs->setUniformItemSizes(true);
  listLayout->addWidget(lstJobs, 1);
  auto* listButtons = new QHBoxLayout;
  btnNew = Button(QStringLiteral("新增排程"), listPage);
  btnEdit = Button(QStringLiteral("編輯排程"), listPage);
  btnDel = Button(QStringLiteral("移除排程"), listPage);
  listButtons->addWidget(btnNew);
  listButtons->addWidget(btnEdit);
  listButtons->addWidget(btnDel);
  listButtons->addStretch(1);
  listLayout->addLayout(listButtons);
  clsTabStrip->addTab(listPage, QStringLiteral("備份清單"));
}

// The second tab: the settings of one job.
void FrmSet::BuildJobPage() {
  auto* jobPage = new QWidget(clsTabStrip);
  auto* grid = new QGridLayout(jobPage);
  int row = 0;
  auto label = [&](const QString& text) { return new QLabel(text, jobPage); };
  lblJobType = label(QStringLiteral("排 程 類 型 ："));
  ComJobType = new QComboBox(jobPage);
  // The position in the box is the preset number; ComJobType_Click relies on this order.
  for (int i = 0; i < kPresetCount; ++i) ComJobType->addItem(PresetCaption(i));
  grid->addWidget(lblJobType, row, 0);
  grid->addWidget(ComJobType, row++, 1, 1, 2);
  lblDesc = label(QStringLiteral("排 程 名 稱 ："));
  txtDesc = new QLineEdit(jobPage);
  grid->addWidget(lblDesc, row, 0);
  grid->addWidget(txtDesc, row++, 1, 1, 2);
  lblSrc = label(QStringLiteral("來源資料夾："));
  txtSrc = new QLineEdit(jobPage);
  btnBrowseSrc = Button(QStringLiteral("..."), jobPage);
  grid->addWidget(lblSrc, row, 0);
  grid->addWidget(txtSrc, row, 1);
  grid->addWidget(btnBrowseSrc, row++, 2);
  lblDest = label(QStringLiteral("目標資料夾："));
  txtDest = new QLineEdit(jobPage);
  btnBrowseDest = Button(QStringLiteral("..."), jobPage);
  grid->addWidget(lblDest, row, 0);
  grid->addWidget(txtDest, row, 1);
  grid->addWidget(btnBrowseDest, row++, 2);
  btnTags = Button(QStringLiteral("設定日期格式"), jobPage);
  grid->addWidget(btnTags, row++, 1, Qt::AlignLeft);
  lblBackupType = label(QStringLiteral("備份模式："));
  cboBackupType = new QComboBox(jobPage);
  // The position is the mode number that btnSaveJob_Click stores, so the items must stay in this
  // order.
  for (int i = 0; i < kBackupModeCount; ++i) cboBackupType->addItem(BackupModeText(i));
  grid->addWidget(lblBackupType, row, 0);
  grid->addWidget(cboBackupType, row++, 1, 1, 2);
  lblFF = label(QStringLiteral("檔 案 類 型 ："));
  cboFF = new QComboBox(jobPage);
  cboFF->setEditable(true);
  // Typed patterns must not become items: an item's data is its position in FileTypeTable, and an
  // inserted one would have none.
  cboFF->setInsertPolicy(QComboBox::NoInsert);
  cmdLoadFFs = Button(QStringLiteral("新增 / 編輯副檔名排程"), jobPage);
  grid->addWidget(lblFF, row, 0);
  auto* ffRow = new QHBoxLayout;
  ffRow->addWidget(cboFF, 1);
  ffRow->addWidget(cmdLoadFFs);
  grid->addLayout(ffRow, row++, 1, 1, 2);

  grid->addLayout(BuildJobChecks(jobPage), row++, 0, 1, 3);
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);
  // The second tab added, hence index 1 wherever the code switches to the job page.
  clsTabStrip->addTab(jobPage, QStringLiteral("備份項目"));
}

// The check boxes of the settings page, with the size limit and the password.
QLayout* FrmSet::BuildJobChecks(QWidget* page) {
  auto label = [&](const QString& text) { return new QLabel(text, page); };
  auto* checks = new QGridLayout;
  chkExc = new QCheckBox(QStringLiteral("不備份指定的檔案類型"), page);
  chkSubDirs = new QCheckBox(QStringLiteral("備份子目錄所有檔案與目錄"), page);
  chkSrcFolder = new QCheckBox(QStringLiteral("備份時自動建立來源目錄名稱"), page);
  chkEnabled = new QCheckBox(QStringLiteral("儲存後啟動備份排程"), page);
  chkFileSize = new QCheckBox(QStringLiteral("備份指定大小"), page);
  txtFileSize = new QLineEdit(page);
  // Digits only, and an empty box passes too. No upper limit is set here.
  txtFileSize->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtFileSize));
  txtFileSize->setMaximumWidth(120);
  lblKB = label(QStringLiteral("KB"));
  chkZipPassWord = new QCheckBox(QStringLiteral("壓縮加密"), page);
  lblPassword = label(QStringLiteral("密碼："));
  txtZipPassWord = new QLineEdit(page);
  txtZipPassWord->setEchoMode(QLineEdit::Password);
  txtZipPassWord->setMaximumWidth(160);
  chkRecycle =
      new QCheckBox(QStringLiteral("同步備份時將刪除的檔案或資料夾移到資源回收筒內"), page);
  checks->addWidget(chkExc, 0, 0);
  checks->addWidget(chkSubDirs, 0, 1);
  checks->addWidget(chkSrcFolder, 1, 0);
  checks->addWidget(chkEnabled, 1, 1);
  auto* size = new QHBoxLayout;
  size->addWidget(chkFileSize);
  size->addWidget(txtFileSize);
  size->addWidget(lblKB);
  size->addStretch(1);
  checks->addLayout(size, 2, 0);
  auto* zip = new QHBoxLayout;
  zip->addWidget(chkZipPassWord);
  zip->addWidget(lblPassword);
  zip->addWidget(txtZipPassWord);
  zip->addStretch(1);
  checks->addLayout(zip, 2, 1);
  checks->addWidget(chkRecycle, 3, 0, 1, 2);
  return checks;
}

// The two button places: btnSave / btnCancelJob, then btnCancel / btnSaveJob.
QLayout* FrmSet::BuildButtons() {
  auto* bottom = new QGridLayout;
  bottom->setColumnStretch(0, 1);
  btnSave = Button(kClose, this);
  btnCancelJob = Button(kClose, this);
  btnCancel = Button(QStringLiteral("放棄所有變更"), this);
  btnSaveJob = Button(QStringLiteral("套　用"), this);
  // Each cell holds two buttons, one of them hidden by ShowJob or ShowListButtons; with both shown
  // they would lie on top of each other.
  bottom->addWidget(btnSave, 0, 1);
  bottom->addWidget(btnCancelJob, 0, 1);
  bottom->addWidget(btnCancel, 0, 2);
  bottom->addWidget(btnSaveJob, 0, 2);
  for (QPushButton* b : {btnBrowseSrc, btnBrowseDest})
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
  // One width for all four, so the row does not shift when the pairs change places.
  const int buttonWidth = qMax(btnCancel->sizeHint().width(), 120);
  for (QPushButton* b : {btnSave, btnCancelJob, btnCancel, btnSaveJob})
    b->setMinimumWidth(buttonWidth);
  return bottom;
}

void FrmSet::ConnectControls() {
  connect(lstJobs, &QListWidget::itemSelectionChanged, this, [this] { lstJobs_Click(); });
  connect(lstJobs, &QListWidget::itemDoubleClicked, this, [this] { btnEdit_Click(); });
  connect(btnNew, &QPushButton::clicked, this, [this] { btnNew_Click(); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { btnEdit_Click(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDel_Click(); });
  connect(btnSaveJob, &QPushButton::clicked, this, [this] { btnSaveJob_Click(); });
  connect(btnCancelJob, &QPushButton::clicked, this, [this] { btnCancelJob_Click(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
  connect(btnBrowseSrc, &QPushButton::clicked, this, [this] { btnBrowseSrc_Click(); });
  connect(btnBrowseDest, &QPushButton::clicked, this, [this] { btnBrowseDest_Click(); });
  connect(btnTags, &QPushButton::clicked, this, [this] { btnTags_Click(); });
  connect(cmdLoadFFs, &QPushButton::clicked, this, [this] { cmdLoadFFs_Click(); });
  // activated fires for a choice by the user only, so setting the index in code does not overwrite
  // the name and the folders.
  connect(ComJobType, &QComboBox::activated, this, [this] { ComJobType_Click(); });
  connect(chkFileSize, &QCheckBox::toggled, this, [this] { SyncDependents(); });
  connect(chkZipPassWord, &QCheckBox::toggled, this, [this] { SyncDependents(); });
  // textChanged also fires when the code fills the boxes, so btnSaveJob is turned on while a job
  // is being shown and has to be set again afterwards.
  for (QLineEdit* edit : {txtDesc, txtSrc, txtDest})
    connect(edit, &QLineEdit::textChanged, this, [this] { SetApplyEnabled(true); });
  connect(cboFF, &QComboBox::editTextChanged, this, [this] { SetApplyEnabled(true); });
  // clicked, unlike toggled, does not fire for setChecked, so showing a job does not count as an
  // edit here.
  for (QCheckBox* box :
       {chkSrcFolder, chkEnabled, chkSubDirs, chkRecycle, chkExc, chkFileSize, chkZipPassWord})
    connect(box, &QCheckBox::clicked, this, [this] { SetApplyEnabled(true); });
  connect(FamOptions, &JobOptionsPage::edited, this, [this] { SetApplyEnabled(true); });
  txtDesc->installEventFilter(this);
}

FrmSet::~FrmSet() = default;

void FrmSet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centred the first time only; later the window stays where the user has put it.
  if (centred_) return;
  centred_ = true;
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

// The selection waits one turn of the event loop: the mouse press that gave the focus is handled
// after FocusIn and would clear it again. The event itself is passed on.
bool FrmSet::eventFilter(QObject* watched, QEvent* event) {
  // The name box selects its whole text when it receives the focus.
  if (watched == txtDesc && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, txtDesc, &QLineEdit::selectAll);
  return QWidget::eventFilter(watched, event);
}

// Gets the keys that the focused control did not use. The buttons follow the state set by
// EnableJobControls, and a hidden or disabled one is not pressed: with nothing changed btnCancel
// is off, so Esc on the list does nothing here.
void FrmSet::keyPressEvent(QKeyEvent* event) {
  QPushButton* target = nullptr;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) target = defaultButton_;
  if (event->key() == Qt::Key_Escape) target = cancelButton_;
  if (target && target->isVisible() && target->isEnabled()) {
    target->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// leaving_ is set by btnSave_Click and btnCancel_Click, which have settled the changes already, so
// no question follows. On the other ways out KeepWorkOnClose may refuse, and the window stays.
// closedSent_ keeps a second close event from emitting closed again.
void FrmSet::closeEvent(QCloseEvent* event) {
  if (!leaving_ && !closedSent_ && !KeepWorkOnClose()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  if (!closedSent_) {
    closedSent_ = true;
    Q_EMIT closed();
  }
}

void FrmSet::SelectJob(int index) {
  if (index >= 0 && index < lstJobs->count()) lstJobs->setCurrentRow(index);
}

// Looks for the job's Index in the row data; -1 when no row stands for it.
int FrmSet::RowOfJob(int index) const {
  for (int r = 0; r < lstJobs->count(); ++r)
    if (lstJobs->item(r)->data(Qt::UserRole).toInt() == index) return r;
  return -1;
}

// Edit and remove also need a selected row, so lstJobs_Click calls this again on each change of
// the selection.
void FrmSet::EnableMain(bool enabled) {
  lstJobs->setEnabled(enabled);
  btnSave->setEnabled(enabled);
  btnNew->setEnabled(enabled);
  const bool selected = !lstJobs->selectedItems().isEmpty();
  btnEdit->setEnabled(enabled && selected);
  btnDel->setEnabled(enabled && selected);
  if (enabled && lstJobs->isVisible()) lstJobs->setFocus();
}

// Switches between the list state and the job state, including which buttons Enter and Esc press.
// btnSaveJob is among the controls, so a caller that wants it off must call SetApplyEnabled(false)
// afterwards.
void FrmSet::EnableJobControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           btnTags,       lblJobType,    ComJobType,     chkExc,       chkEnabled,
           lblDesc,       txtDesc,       chkSubDirs,     chkSrcFolder, lblFF,
           cboFF,         lblSrc,        txtSrc,         btnBrowseSrc, lblDest,
           txtDest,       btnBrowseDest, cmdLoadFFs,     chkFileSize,  lblBackupType,
           cboBackupType, chkRecycle,    chkZipPassWord, btnCancelJob, btnSaveJob})
    w->setEnabled(enabled);
  FamTime1->SetControlsEnabled(enabled);
  FamOptions->SetControlsEnabled(enabled);
  // The size and password boxes are not in the list above; this derives them from their check
  // boxes, whose enabled state has just changed.
  SyncDependents();
  defaultButton_ = enabled ? btnSaveJob : btnSave;
  cancelButton_ = enabled ? btnCancelJob : btnCancel;
  for (QPushButton* b : {btnSave, btnCancel, btnCancelJob, btnSaveJob})
    b->setDefault(b == defaultButton_);
}

// The size box and the password box follow their check boxes while the page is editable.
void FrmSet::SyncDependents() {
  const bool editable = chkFileSize->isEnabled();
  txtFileSize->setEnabled(editable && chkFileSize->isChecked());
  lblKB->setEnabled(editable && chkFileSize->isChecked());
  const bool zipEditable = chkZipPassWord->isEnabled();
  txtZipPassWord->setEnabled(zipEditable && chkZipPassWord->isChecked());
  lblPassword->setEnabled(zipEditable && chkZipPassWord->isChecked());
}

void FrmSet::SetApplyEnabled(bool enabled) { btnSaveJob->setEnabled(enabled); }

void FrmSet::SetTableChanged(bool changed) {
  TableChanged = changed;
  // applied_ is not taken back by a later false. It tells really applied changes from the
  // TableChanged that ShowSchedule sets, and KeepWorkOnClose depends on the difference.
  if (changed) applied_ = true;
  btnSave->setText(changed ? kSaveChanges : kClose);
  btnCancel->setEnabled(changed);
}

// Selects the first list of that name, ignoring case. Position 0 is the fallback for an unknown or
// empty name, so the search need only look from 1 on.
void FrmSet::FillFileTypeCombo(const QString& name) {
  cboFF->clear();
  int chosen = 0;
  for (size_t i = 0; i < FileTypeTable.size(); ++i) {
    cboFF->addItem(FileTypeTable[i].Name, static_cast<int>(i));
    if (chosen == 0 && i > 0 && FileTypeTable[i].Name.compare(name, Qt::CaseInsensitive) == 0)
      chosen = static_cast<int>(i);
  }
  // An empty table leaves nothing selected.
  cboFF->setCurrentIndex(cboFF->count() > 0 ? chosen : -1);
}

// Goes by the text, since the box is editable and its index need not match what it shows. An exact
// match wins over one that differs in case: with "Docs" and "docs" in the box, "docs" gives 1
// although 0 matches too. -1 means the text is no list's name.
int FrmSet::ChosenFileTypeList() const {
  const QString text = cboFF->currentText();
  int folded = -1;
  for (int i = 0; i < cboFF->count(); ++i) {
    if (cboFF->itemText(i) == text) return i;
    if (folded < 0 && cboFF->itemText(i).compare(text, Qt::CaseInsensitive) == 0) folded = i;
  }
  return folded;
}

void FrmSet::ShowJob(const BackupJob& job) {
  chkEnabled->setChecked(job.Active);
  txtDesc->setText(job.Name);
  txtSrc->setText(job.Source.Path);
  txtDest->setText(job.Destination.Path);
  int list = -1;
  // The job holds patterns and not the name of a list, so the first list with the same patterns is
  // shown. If none has them, the patterns themselves appear as typed text.
  for (size_t i = 0; i < FileTypeTable.size() && list < 0; ++i)
    if (FileTypeTable[i].Patterns.compare(job.FileTypes, Qt::CaseInsensitive) == 0)
      list = static_cast<int>(i);
  const int item = list >= 0 ? cboFF->findData(list) : -1;
  if (item >= 0) {
    cboFF->setCurrentIndex(item);
  } else {
    cboFF->setCurrentIndex(-1);
    cboFF->setEditText(job.FileTypes.toLower());
  }
  chkExc->setChecked(job.SkipFileTypes);
  chkSubDirs->setChecked(job.SubFolders);
  chkSrcFolder->setChecked(job.CreateSourceFolder);
  cboBackupType->setCurrentIndex(ShownBackupMode(job));
  chkRecycle->setChecked(job.RecycleDeleted);
  chkFileSize->setChecked(job.LimitSize);
  // A limit that is off shows as 0, whatever number the job still holds.
  txtFileSize->setText(job.LimitSize ? QString::number(job.SizeLimitKB) : QStringLiteral("0"));
  chkZipPassWord->setChecked(job.Encrypt);
  txtZipPassWord->setText(job.Encrypt ? job.Password : QString());
  SetApplyEnabled(false);
  EnableJobControls(true);
  // The buttons change places here, which also marks the job as open for KeepWorkOnClose.
  btnCancelJob->show();
  btnSaveJob->show();
  btnSave->hide();
  btnCancel->hide();
  clsTabStrip->setCurrentIndex(1);
}

void FrmSet::ShowSchedule() {
  FamTime1->ShowSchedule(EditJob);
  // Showing a timetable marks the table changed without touching the close button.
  TableChanged = true;
}

// index is a position in JobTable, not a row. The job is edited as a copy, so cancelling needs no
// undo in the table.
void FrmSet::BeginEdit(int index) {
  if (index < 0 || index >= static_cast<int>(JobTable.size()) || JobTable[index].Deleted) return;
  EditJob = JobTable[index];
  EditJob.NextRun = ScheduleNextRun(EditJob);
  txtDesc->setText(EditJob.Name);
  // The name before editing, by which btnSaveJob_Click notices a rename.
  editName_ = EditJob.Name;
  const auto options = JobOptionsTable.find(EditJob.Name);
  // A job without an entry has default options; btnSaveJob_Click likewise removes an entry that
  // equals the defaults.
  FamOptions->Show(options == JobOptionsTable.end() ? JobOptions{} : options->second);
  EnableMain(false);
  ShowJob(EditJob);
  ShowSchedule();
  SetApplyEnabled(false);
  // This turns btnSaveJob on again after the line above, so an opened job can be applied without
  // an edit.
  EnableJobControls(true);
  // Last, when all pages are filled: anything set later would look like an edit by the user on
  // closing.
  NoteJobFormShown();
}

void FrmSet::lstJobs_Click() { EnableMain(true); }

void FrmSet::btnEdit_Click() {
  QListWidgetItem* item = lstJobs->currentItem();
  // The current item may be unselected, and then there is nothing to edit.
  if (!item || !item->isSelected()) return;
  BeginEdit(item->data(Qt::UserRole).toInt());
}

void FrmSet::btnNew_Click() {
  EnableMain(false);
  FillNewJobDefaults(EditJob);
  ResetRunInfo(EditJob);
  // Empty for a new job, so applying it is not taken for a rename.
  editName_.clear();
  FamOptions->Show(NewJobOptions());
  ShowJob(EditJob);
  ShowSchedule();
  EnableJobControls(true);
  // Here it comes after EnableJobControls, so btnSaveJob stays off until an edit turns it on.
  SetApplyEnabled(false);
  clsTabStrip->setCurrentIndex(1);
  NoteJobFormShown();
}

void FrmSet::btnDel_Click() {
  QListWidgetItem* item = lstJobs->currentItem();
  if (!item || !item->isSelected()) {
    EnableMain(true);
    return;
  }
  const int row = lstJobs->row(item);
  const int index = item->data(Qt::UserRole).toInt();
  if (index < 0 || index >= static_cast<int>(JobTable.size())) return;
  // The list is locked while the question is open and released on either answer.
  EnableMain(false);
  if (!Prompts().AskYesNo(
          QStringLiteral("您確定要移除【") + JobTable[index].Name + QStringLiteral("】嗎？"),
          MsgIcon::Question)) {
    EnableMain(true);
    return;
  }
  // takeItem hands the row over to the caller, who must delete it.
  delete lstJobs->takeItem(row);
  if (JobOptionsTable.erase(JobTable[index].Name) > 0) optionsChanged_ = true;
  // An empty second name tells SaveChanges to remove the run record.
  renames_.emplace_back(JobTable[index].Name, QString());
  // Comes after both uses of the name above. The entry stays in the table, so the Index of the
  // other jobs, and the data of their rows, remains right.
  ClearDeletedJob(JobTable[index]);
  EnableMain(true);
  SetTableChanged(true);
  // The job that moved up is selected, or the new last one: removing row 4 of five leaves four
  // rows, and min(4, 3) gives row 3.
  if (lstJobs->count() > 0) lstJobs->setCurrentRow(qMin(row, lstJobs->count() - 1));
}

// Runs in steps that may each stop it: the timetable, the question about the password, then
// StoreJobForm. JobTable and the list are touched only after all three have passed. Success hides
// btnSaveJob through ShowListButtons, and KeepWorkOnClose reads the outcome from that.
void FrmSet::btnSaveJob_Click() {
  if (!FamTime1->ApplyTimetable(EditJob)) return;

  JobForm form;
  form.name = txtDesc->text();
  form.source = txtSrc->text();
  form.destination = txtDest->text();
  form.mode = cboBackupType->currentIndex();
  form.active = chkEnabled->isChecked();
  form.subFolders = chkSubDirs->isChecked();
  form.createSourceFolder = chkSrcFolder->isChecked();
  form.recycleDeleted = chkRecycle->isChecked();
  const int list = ChosenFileTypeList();
  // list is a position in the box; the item's data gives the position in FileTypeTable.
  const int position = list >= 0 ? cboFF->itemData(list).toInt() : -1;
  // The list's patterns are stored rather than its name; a text that matches no list is taken as
  // the patterns.
  form.fileTypes = position >= 0 && position < static_cast<int>(FileTypeTable.size())
                       ? FileTypeTable[position].Patterns
                       : cboFF->currentText();
  form.skipFileTypes = chkExc->isChecked();
  form.limitSize = chkFileSize->isChecked();
  form.sizeText = txtFileSize->text();
  form.encrypt = chkZipPassWord->isChecked();
  form.password = txtZipPassWord->text();
  if (!ConfirmDefaultPassword(form)) return;
  if (const JobFormResult stored = StoreJobForm(EditJob, form, JobTable);
      stored != JobFormResult::Stored) {
    // A result without a text is refused silently.
    if (const QString refusal = JobFormRefusalText(stored, form); !refusal.isEmpty()) {
      MsgBeep(kBeepInformation);
      Prompts().ShowMessage(refusal, MsgIcon::Information);
    }
    // The timetable was taken (which locks its page) before the name was refused: the page
    // opens again for the next try.
    FamTime1->SetPanelEnabled(true);
    return;
  }

  const int count = static_cast<int>(JobTable.size());
  // An Index inside the table means an existing job. Otherwise the job is appended: with three
  // entries, deleted ones included, it gets Index 3 and a new row at the end.
  if (EditJob.Index >= 0 && EditJob.Index < count) {
    // The row that stands for this job (the selected one when the editor was opened on it).
    int row = RowOfJob(EditJob.Index);
    if (row < 0) row = lstJobs->currentRow();
    EditJob.ListPosition = row;
    if (QListWidgetItem* item = lstJobs->item(row)) item->setText(EditJob.Name);
  } else {
    EditJob.Index = count;
    JobTable.emplace_back();
    auto* item = new QListWidgetItem(EditJob.Name, lstJobs);
    item->setData(Qt::UserRole, EditJob.Index);
    EditJob.ListPosition = lstJobs->row(item);
  }
  // Replaces the whole entry, so EditJob must be complete by now, Index and ListPosition included.
  JobTable[EditJob.Index] = EditJob;
  // The settings of the fourth tab go with the job's name, old settings of a renamed job
  // with it.
  if (!editName_.isEmpty() && editName_ != EditJob.Name) {
    // Done before the options are stored under the new name below, so that no entry is left under
    // the old one.
    JobOptionsTable.erase(editName_);
    renames_.emplace_back(editName_, EditJob.Name);
  }
  const JobOptions options = FamOptions->Value();
  if (options.IsDefault())
    JobOptionsTable.erase(EditJob.Name);
  else
    JobOptionsTable[EditJob.Name] = options;
  // The stored name is now the one that a further rename starts from.
  editName_ = EditJob.Name;
  optionsChanged_ = true;
  SetTableChanged(true);
  EnableJobControls(false);
  EnableMain(true);
  FreezeJobPage();
  // May run lstJobs_Click, which sets the edit and remove buttons for the selected row.
  if (EditJob.ListPosition >= 0) lstJobs->setCurrentRow(EditJob.ListPosition);
  ShowListButtons();
  clsTabStrip->setCurrentIndex(0);
}

// An encrypted archive without a password of its own gets the default password, which every
// such job shares: said plainly, and the user decides. No goes back to the password box.
bool FrmSet::ConfirmDefaultPassword(const JobForm& form) {
  // True means go on. Only a compressed job with encryption on and an empty password raises the
  // question.
  if (form.mode != int(BackupMode::Compressed) || !form.encrypt || !form.password.isEmpty())
    return true;
  if (Prompts().AskYesNoDefaultNo(
          QStringLiteral(
              "密碼是空白的：壓縮檔將以預設密碼加密，沒有自訂密碼的排程都用同一個預設密碼。"
              "\n\n要使用預設密碼嗎？選「否」可回到密碼欄輸入密碼。"),
          MsgIcon::Question))
    return true;
  // The timetable was taken (which locks its page): it opens again for the next try.
  FamTime1->SetPanelEnabled(true);
  clsTabStrip->setCurrentIndex(1);
  txtZipPassWord->setFocus();
  txtZipPassWord->selectAll();
  return false;
}

void FrmSet::FreezeJobPage() {
  for (QWidget* w :
       std::initializer_list<QWidget*>{chkRecycle, chkZipPassWord, txtZipPassWord, lblPassword})
    w->setEnabled(false);
  FamTime1->SetPanelEnabled(false);
}

// The reverse of the button change in ShowJob; from here on KeepWorkOnClose sees no open job.
void FrmSet::ShowListButtons() {
  btnCancelJob->hide();
  btnSaveJob->hide();
  btnSave->show();
  btnCancel->show();
}

// EditJob is simply left behind, as the table was never touched.
void FrmSet::btnCancelJob_Click() {
  EnableJobControls(false);
  FreezeJobPage();
  EnableMain(true);
  SetApplyEnabled(false);
  // ShowSchedule has set TableChanged, so this button is on after a job was opened, even if
  // nothing was applied.
  btnCancel->setEnabled(TableChanged);
  ShowListButtons();
  clsTabStrip->setCurrentIndex(0);
}

// The job file is written first, then the options, then the run records. A failure returns with
// the remaining work still marked, so the next try repeats it. The records wait for both files, so
// after a failed save they still match the names on disk.
bool FrmSet::SaveChanges() {
  if (TableChanged && !SaveJobSettings(JobTable, JobTableFile)) {
    // Closing now would drop the applied changes without a word: the editor stays open.
    Prompts().ShowMessage(QStringLiteral("備份排程無法儲存，變更尚未寫入 Backup.rtm。"),
                          MsgIcon::Critical);
    return false;
  }
  if (optionsChanged_ && WriteAllJobOptions(JobOptionsTable) != 0) {
    Prompts().ShowMessage(QStringLiteral("進階設定無法儲存，變更尚未寫入 JobOptions.ini。"),
                          MsgIcon::Critical);
    return false;
  }
  optionsChanged_ = false;
  // In the order the changes were made: "A" to "B" and then "B" to "C" carries one record through
  // to "C".
  for (const auto& [from, to] : renames_) {
    if (to.isEmpty())
      RemoveRunRecord(from);
    else
      RenameRunRecord(from, to);
  }
  renames_.clear();
  return true;
}

void FrmSet::btnSave_Click() {
  if (!SaveChanges()) return;
  leaving_ = true;
  close();
}

// Reading the file again undoes the applied jobs in the owner's table. Options and run records
// need no undo, because SaveChanges, which writes them, is not called on this way out.
void FrmSet::btnCancel_Click() {
  LoadJobSettings(JobTable, JobTableFile);
  leaving_ = true;
  close();
}

// Collects the values of all input controls as texts, to be compared with an earlier list. The
// tabs must hold the same controls both times, or the lists differ without an edit.
QStringList FrmSet::JobFormState() const {
  QStringList values;
  // Starts at 1 because the job list on the first tab is not part of the form.
  for (int tab = 1; tab < clsTabStrip->count(); ++tab) {
    const QWidget* page = clsTabStrip->widget(tab);
    for (const QLineEdit* edit : page->findChildren<QLineEdit*>()) values << edit->text();
    // Index and text are both taken, since an editable box can change its text alone.
    for (const QComboBox* combo : page->findChildren<QComboBox*>())
      values << QString::number(combo->currentIndex()) << combo->currentText();
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>())
      values << QString::number(button->isChecked());
    for (const QAbstractSpinBox* box : page->findChildren<QAbstractSpinBox*>())
      values << box->text();
  }
  return values;
}

void FrmSet::NoteJobFormShown() { shownForm_ = JobFormState(); }

// True lets the window close. An open job with edits is asked about first; then the applied
// changes are saved, and a failed save keeps the window open.
bool FrmSet::KeepWorkOnClose() {
  // isHidden tells whether the button itself was hidden; isVisible would also be false whenever
  // the window is not shown.
  if (!btnSaveJob->isHidden() && JobFormState() != shownForm_) {
    const QString text = QStringLiteral(
                             "「%1」有尚未套用的變更。\n\n要套用並儲存嗎？選「否」放棄這些變更，"
                             "選「取消」繼續編輯。")
                             .arg(TrimBlanks(txtDesc->text()));
    UnappliedAnswer answer = UnappliedAnswer::Stay;
    if (AskUnappliedHook) {
      answer = AskUnappliedHook(text);
    } else {
      QMessageBox box(QMessageBox::Question, kMessageTitle, text,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
      box.setTextFormat(Qt::PlainText);
      box.setDefaultButton(QMessageBox::Yes);
      // Esc or closing the box thus means "stay", so no work is lost by dismissing it.
      box.setEscapeButton(QMessageBox::Cancel);
      box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
      box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
      box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
      const int chosen = box.exec();
      answer = chosen == QMessageBox::Yes  ? UnappliedAnswer::Apply
               : chosen == QMessageBox::No ? UnappliedAnswer::Discard
                                           : UnappliedAnswer::Stay;
    }
    if (answer == UnappliedAnswer::Stay) return false;
    if (answer == UnappliedAnswer::Apply) {
      btnSaveJob_Click();
      // A refused apply has said why and stays on the job.
      if (!btnSaveJob->isHidden()) return false;
    } else {
      btnCancelJob_Click();
    }
  }
  // applied_ and not TableChanged: a job that was only looked at needs no save.
  return !applied_ || SaveChanges();
}

// Name and source are replaced in any case. The destination and "*.*" are filled in only when the
// source folder exists; otherwise both stay as they were, and a message follows unless quiet.
void FrmSet::ComJobType_Click(bool quiet) {
  const int preset = ComJobType->currentIndex();
  if (preset >= 0 && preset < kPresetCount) {
    txtDesc->setText(PresetJobName(preset));
    txtSrc->setText(PresetSourcePath(preset));
  }
  const QString source = TrimBlanks(txtSrc->text());
  // The second test keeps an empty box from passing, whatever AddBackslash makes of an empty text.
  if (FolderExists(AddBackslash(source)) && !source.isEmpty()) {
    txtDest->setText(DefaultDestinationPath());
    cboFF->setCurrentIndex(-1);
    cboFF->setEditText(QStringLiteral("*.*"));
  } else if (!quiet) {
    MsgBeep(kBeepInformation);
    Prompts().ShowMessage(QStringLiteral("來源資料夾無法偵測到它的存在，請重新指定。"),
                          MsgIcon::Information);
  }
}

QString FrmSet::Browse(const QString& title, const QString& start) {
  return BrowseHook ? BrowseHook(title, start) : BrowseForFolder(this, title, start);
}

// The picker returns the start text on Cancel, so the box keeps its folder; only an empty result
// beeps and changes nothing.
void FrmSet::btnBrowseSrc_Click() {
  const QString result = TrimBlanks(Browse(QStringLiteral("來源資料夾"), txtSrc->text()));
  if (result.isEmpty())
    MsgBeep(kBeepInformation);
  else
    txtSrc->setText(result);
}

void FrmSet::btnBrowseDest_Click() {
  const QString result = TrimBlanks(Browse(QStringLiteral("目的資料夾"), txtDest->text()));
  if (result.isEmpty())
    MsgBeep(kBeepInformation);
  else
    txtDest->setText(result);
}

void FrmSet::btnTags_Click() {
  if (HelpHook) {
    HelpHook();
    return;
  }
  FrmHelp help(this);
  help.exec();
}

void FrmSet::cmdLoadFFs_Click() {
  const int list = ChosenFileTypeList();
  // Remembered by name, as the editor may change the positions in the table.
  const QString remembered = list >= 0 ? cboFF->itemText(list) : QString();
  if (FileTypeEditorHook) {
    FileTypeEditorHook();
  } else {
    FrmFFEdit editor(FileTypeTable, this);
    editor.exec();
  }
  // The editor works directly on FileTypeTable, so the lists are read from their file again, and
  // edits that were not saved do not stay in the table.
  LoadFileTypeLists(FileTypeTable);
  FillFileTypeCombo(remembered);
}

}  // namespace qv::ui
