#include "ui/exclusion_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>

#include "ui/editor_list.h"
#include "util/error_text.h"
#include "util/prompter.h"

namespace qv::ui {
namespace {

const QString kSaveCaption = QStringLiteral("儲存排除清單設定");
const QString kAll = QStringLiteral("*");

QPushButton* Button(const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  // In a dialog, Enter would otherwise press one of the buttons while the user types in a text
  // box.
  b->setAutoDefault(false);
  return b;
}

// A question with only Yes and No goes through the common prompter, whose answer is a bool. The
// third answer needs its own box, where Escape or the close box counts as Cancel.
NetAnswer AskNetworkQuestion(const QString& text, bool withCancel) {
  if (!withCancel)
    return Prompts().AskYesNo(text, MsgIcon::Exclamation) ? NetAnswer::Yes : NetAnswer::No;
  QMessageBox box(QMessageBox::Warning, kMessageTitle, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  QApplication::activeModalWidget());
  switch (box.exec()) {
    case QMessageBox::Yes:
      return NetAnswer::Yes;
    case QMessageBox::No:
      return NetAnswer::No;
    default:
      return NetAnswer::Cancel;
  }
}

}  // namespace

// The walk over the network shares, on a thread of its own: a share that does not answer
// holds it for seconds. Its questions and its end come to the editor on the window's
// thread; an editor that goes away leaves the walk to end by itself at its next step.
struct FrmExc::DriveWalk : std::enable_shared_from_this<FrmExc::DriveWalk> {
  std::atomic<bool> stopped{false};
  std::mutex lock;
  FrmExc* editor = nullptr;  // null once the editor no longer waits for this walk

  // The editor goes, or starts another walk: nothing of this one reaches it any more.
  void Leave() {
    stopped = true;
    const std::lock_guard<std::mutex> held(lock);
    editor = nullptr;
  }

  // Runs f on the editor's thread while this is still the editor's walk; false when the
  // editor is gone. A call the editor never runs is destroyed unrun.
  bool Post(std::function<void(FrmExc&)> f) {
    const std::lock_guard<std::mutex> held(lock);
    if (editor == nullptr) return false;
    QMetaObject::invokeMethod(
        editor,
        [self = shared_from_this(), f = std::move(f)] {
          if (self->editor != nullptr && self->editor->walk_ == self) f(*self->editor);
        },
        Qt::QueuedConnection);
    return true;
  }

  // Asks on the editor's thread and waits for the answer; No once the walk is stopped or the
  // editor is gone.
  NetAnswer Ask(const std::function<NetAnswer(const QString&, bool)>& ask, const QString& text,
                bool withCancel) {
    if (stopped) return NetAnswer::No;
    auto answer = std::make_shared<std::promise<NetAnswer>>();
    std::future<NetAnswer> answered = answer->get_future();
    // The promise lives only in the call: a call destroyed unrun breaks it.
    if (!Post([answer = std::move(answer), ask, text, withCancel](FrmExc&) {
          answer->set_value(ask(text, withCancel));
        }))
      return NetAnswer::No;
    try {
      return answered.get();
    } catch (const std::future_error&) {
      return NetAnswer::No;
    }
  }
};

std::function<int(const QString&)> FrmExc::NetProbe;
std::function<NetAnswer(const QString&, bool)> FrmExc::NetQuestion = AskNetworkQuestion;

// Both pages must be built before ConnectControls, which reaches their controls through the member
// pointers. Connecting last also keeps the building from running a handler.
FrmExc::FrmExc(ExclusionRules& exclusions, QWidget* owner)
    : QDialog(owner), Exclusions(exclusions) {
  setWindowTitle(QStringLiteral("資料夾 / 檔案排除設定"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_);

  BuildListPage();
  BuildRulePanel();
  pages_->setCurrentWidget(listPage_);
  ConnectControls();
  resize(820, 460);
}

// The rule list and its buttons.
void FrmExc::BuildListPage() {
  listPage_ = new QWidget(pages_);
  auto* list = new QVBoxLayout(listPage_);
  list->setContentsMargins(0, 0, 0, 0);
  lblExc = new QLabel(QStringLiteral("執行備份時要排除的「資料夾」/「檔案」清單："), listPage_);
  list->addWidget(lblExc);
  auto* body = new QHBoxLayout;
  lstExc = new EditorList(listPage_);
  // The columns stand in the order description, state, file, folder, drive. btnEdit_Click, WizDone
  // and Rows address them as 0 to 4, so a column moved here has to move there as well.
  lstExc->AddColumn(QStringLiteral("排程名稱"), 100);
  lstExc->AddColumn(QStringLiteral("狀態"), 40);
  lstExc->AddColumn(QStringLiteral("排除檔案"), 70);
  lstExc->AddColumn(QStringLiteral("排除目錄"), 150);
  lstExc->AddColumn(QStringLiteral("指定磁碟"), 65, Qt::AlignHCenter);
  body->addWidget(lstExc, 1);
  auto* buttons = new QVBoxLayout;
  btnNew = Button(QStringLiteral("建立新的排除項目"), listPage_);
  btnEdit = Button(QStringLiteral("編輯指定排除項目"), listPage_);
  btnDel = Button(QStringLiteral("刪除指定排除項目"), listPage_);
  btnRescan = Button(QStringLiteral("重新載入排除清單"), listPage_);
  btnRestore = Button(QStringLiteral("還原軟體預設設定"), listPage_);
  btnDone = Button(QStringLiteral("完成排除清單設定"), listPage_);
  btnCancel = Button(QStringLiteral("返回主畫面"), listPage_);
  for (QPushButton* b : {btnNew, btnEdit, btnDel}) buttons->addWidget(b);
  buttons->addSpacing(12);
  for (QPushButton* b : {btnRescan, btnRestore}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {btnDone, btnCancel}) buttons->addWidget(b);
  body->addLayout(buttons);
  list->addLayout(body, 1);
  pages_->addWidget(listPage_);
}

// The rule panel: description, the three groups of options, OK and Cancel.
void FrmExc::BuildRulePanel() {
  Picture1 = new QWidget(pages_);
  auto* panel = new QVBoxLayout(Picture1);
  panel->setContentsMargins(0, 0, 0, 0);
  lblDesc = new QLabel(QStringLiteral("排除名稱：( 例如：資源回收筒資料夾 )"), Picture1);
  txtDesc = new QLineEdit(Picture1);
  chkEnabled = new QCheckBox(QStringLiteral("完成後啟動檔案 / 資料夾排除功能"), Picture1);
  panel->addWidget(lblDesc);
  panel->addWidget(txtDesc);
  panel->addWidget(chkEnabled);

  auto* groups = new QHBoxLayout;
  groups->addWidget(BuildDriveGroup(), 1);
  groups->addWidget(BuildFolderGroup(), 1);
  groups->addWidget(BuildFileGroup(), 1);
  panel->addLayout(groups);
  panel->addStretch(1);
  auto* panelButtons = new QHBoxLayout;
  panelButtons->addStretch(1);
  btnOK = Button(QStringLiteral("確 定"), Picture1);
  btnCancels = Button(QStringLiteral("取 消"), Picture1);
  panelButtons->addWidget(btnOK);
  panelButtons->addWidget(btnCancels);
  panel->addLayout(panelButtons);
  pages_->addWidget(Picture1);
}

// Radio buttons with the same parent exclude each other, so each set of options has its own group
// box and needs no further grouping.
QGroupBox* FrmExc::BuildDriveGroup() {
  auto* drives = new QGroupBox(Picture1);
  auto* driveLayout = new QGridLayout(drives);
  optDrive[0] = new QRadioButton(QStringLiteral("排除本機上所有的磁碟機"), drives);
  optDrive[1] = new QRadioButton(QStringLiteral("僅排除下面所指定的磁碟機"), drives);
  cboDrive = new QComboBox(drives);
  cboDrive->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  driveLayout->addWidget(optDrive[0], 0, 0, 1, 2);
  driveLayout->addWidget(optDrive[1], 1, 0, 1, 2);
  driveLayout->addWidget(cboDrive, 2, 1);
  driveLayout->setColumnMinimumWidth(0, 20);
  driveLayout->setColumnStretch(1, 1);
  driveLayout->setRowStretch(3, 1);
  return drives;
}

// The index in optFolder is the option number that Option and SetFolder use, and boxes 1 and 2
// belong to the options of the same number. Options 0 and 3 take no text, so txtFolder[0] stays
// null.
QGroupBox* FrmExc::BuildFolderGroup() {
  auto* folders = new QGroupBox(Picture1);
  auto* folderLayout = new QGridLayout(folders);
  optFolder[0] = new QRadioButton(QStringLiteral("排除所有已存在的資料夾"), folders);
  optFolder[1] = new QRadioButton(QStringLiteral("排除下面所指定的資料夾"), folders);
  optFolder[2] = new QRadioButton(QStringLiteral("排除下面所指定吻合的資料夾路徑"), folders);
  optFolder[3] = new QRadioButton(QStringLiteral("僅排除根目錄上已經發現到的資料夾"), folders);
  txtFolder[1] = new QLineEdit(folders);
  txtFolder[2] = new QLineEdit(folders);
  folderLayout->addWidget(optFolder[0], 0, 0, 1, 2);
  folderLayout->addWidget(optFolder[1], 1, 0, 1, 2);
  folderLayout->addWidget(txtFolder[1], 2, 1);
  folderLayout->addWidget(optFolder[2], 3, 0, 1, 2);
  folderLayout->addWidget(txtFolder[2], 4, 1);
  folderLayout->addWidget(optFolder[3], 5, 0, 1, 2);
  folderLayout->setColumnMinimumWidth(0, 20);
  folderLayout->setColumnStretch(1, 1);
  folderLayout->setRowStretch(6, 1);
  return folders;
}

QGroupBox* FrmExc::BuildFileGroup() {
  auto* files = new QGroupBox(Picture1);
  auto* fileLayout = new QGridLayout(files);
  optFile[0] = new QRadioButton(QStringLiteral("排除所有已存在的檔案"), files);
  optFile[1] = new QRadioButton(QStringLiteral("排除下面所指定的檔案 "), files);
  optFile[2] = new QRadioButton(QStringLiteral("排除與下面所指定相同的檔案名稱"), files);
  txtFile[1] = new QLineEdit(files);
  txtFile[2] = new QLineEdit(files);
  fileLayout->addWidget(optFile[0], 0, 0, 1, 2);
  fileLayout->addWidget(optFile[1], 1, 0, 1, 2);
  fileLayout->addWidget(txtFile[1], 2, 1);
  fileLayout->addWidget(optFile[2], 3, 0, 1, 2);
  fileLayout->addWidget(txtFile[2], 4, 1);
  fileLayout->setColumnMinimumWidth(0, 20);
  fileLayout->setColumnStretch(1, 1);
  fileLayout->setRowStretch(5, 1);
  return files;
}

void FrmExc::ConnectControls() {
  connect(lstExc, &EditorList::rowClicked, this, [this] { lstExc_Click(); });
  connect(lstExc, &EditorList::rowChangedByKey, this, [this] { lstExc_Click(); });
  connect(lstExc, &EditorList::rowDoubleClicked, this, [this] { btnEdit_Click(); });
  connect(btnNew, &QPushButton::clicked, this, [this] { btnNew_Click(); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { btnEdit_Click(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDel_Click(); });
  connect(btnRescan, &QPushButton::clicked, this, [this] { btnRescan_Click(); });
  connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestore_Click(); });
  connect(btnDone, &QPushButton::clicked, this, [this] { btnDone_Click(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
  connect(btnCancels, &QPushButton::clicked, this, [this] { btnCancels_Click(); });
  connect(optDrive[0], &QRadioButton::toggled, this, [this](bool on) {
    if (on) cboDrive->setEnabled(false);
  });
  connect(optDrive[1], &QRadioButton::toggled, this, [this](bool on) {
    if (on) cboDrive->setEnabled(true);
  });
  // Starts at 1 because there is no box 0. Changes made from code arrive here as well, which
  // SetFolder and SetFile have to allow for.
  for (int i = 1; i <= 2; ++i) {
    connect(txtFolder[i], &QLineEdit::textChanged, this,
            [this, i] { TypingChanged(txtFolder, optFolder, 2, i); });
    connect(txtFile[i], &QLineEdit::textChanged, this,
            [this, i] { TypingChanged(txtFile, optFile, 2, i); });
  }
}

FrmExc::~FrmExc() {
  if (walk_ != nullptr) walk_->Leave();
}

void FrmExc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  rescan_ = false;
  listingDrives_ = true;
  // After the window has appeared, so that the walk's questions have it.
  QTimer::singleShot(0, this, [this] { FormInit(); });
}

void FrmExc::FormInit() {
  EnableListControls(false);
  listingDrives_ = true;
  QStringList& names = Exclusions.ExcDriveNames;
  if (!names.isEmpty()) {
    ListRules(false);
    return;
  }
  FillLocalDrives(names);
  StartDriveWalk();
}

void FrmExc::StartDriveWalk() {
  if (walk_ != nullptr) walk_->Leave();
  walk_ = std::make_shared<DriveWalk>();
  walk_->editor = this;
  const std::shared_ptr<DriveWalk> walk = walk_;
  NetWalkHooks hooks;
  hooks.probe = [walk, probe = NetProbe](const QString& mountPoint) -> SysError {
    if (walk->stopped) return SysError::Of(ECANCELED);
    return probe ? SysError::Of(probe(mountPoint)) : ProbeMountPoint(mountPoint);
  };
  if (NetQuestion)
    hooks.ask = [walk, ask = NetQuestion](const QString& question, bool withCancel) {
      return walk->Ask(ask, question, withCancel);
    };
  QThreadPool::globalInstance()->start(
      [walk, hooks, names = Exclusions.ExcDriveNames, afterRescan = rescan_]() mutable {
        NetworkSearch search;
        bool abort = false;
        const QStringList before = names;
        FillNetworkShares(search, names, hooks, afterRescan, abort);
        // A walk stopped meanwhile adds nothing, as one stopped between two shares.
        if (walk->stopped) names = before;
        walk->Post([names, abort](FrmExc& editor) { editor.DriveWalkEnded(names, abort); });
      });
}

void FrmExc::DriveWalkEnded(const QStringList& names, bool abort) {
  Exclusions.ExcDriveNames = names;
  ListRules(abort);
}

void FrmExc::ListRules(bool abort) {
  listingDrives_ = false;
  if (abort) {
    Exclusions.ExcDriveNames.clear();
    QDialog::reject();
  } else {
    FillRuleList();
    EnableListControls(true);
  }
  Q_EMIT drivesListed();
}

void FrmExc::FillRuleList() {
  lstExc->Clear();
  for (const ExcRule& rule : Exclusions.ExcRules) {
    const ExcRow row = RowOfRule(rule);
    lstExc->AddRow({row.description, row.state, row.file, row.folder, row.drive});
  }
  lstExc->FitColumns();
}

// Edit and delete also need a chosen row: with three rows and no selection, SelectedRow gives -1
// and both go off even when enabled is true. Selecting the row again scrolls it into view and
// emits no signal, so there is no loop through lstExc_Click.
void FrmExc::EnableListControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{lblExc, lstExc, btnNew, btnRescan, btnRestore})
    w->setEnabled(enabled);
  const int selected = lstExc->SelectedRow();
  const bool rowChosen = lstExc->RowCount() > 0 && selected >= 0;
  btnEdit->setEnabled(rowChosen && enabled);
  btnDel->setEnabled(rowChosen && enabled);
  if (selected >= 0) lstExc->SelectRow(selected);
}

void FrmExc::lstExc_Click() { EnableListControls(true); }

bool FrmExc::PanelShown() const { return pages_->currentWidget() == Picture1; }

void FrmExc::ShowPanel(bool shown) { pages_->setCurrentWidget(shown ? Picture1 : listPage_); }

void FrmExc::btnNew_Click() {
  btnNew->setEnabled(false);
  ShowPanel(true);
  Adding = true;
  SetDrive(kAll);
  SetFolder(kAll);
  SetFile(kAll);
  SetDesc(QStringLiteral("新的排除方案"));
  SetRuleEnabled(true);
  txtDesc->setFocus();
}

// Fills the panel from the row's texts and not from Exclusions, so a rule changed or added since
// the last save opens with its present values. A double click arrives here too.
void FrmExc::btnEdit_Click() {
  const int row = lstExc->SelectedRow();
  if (row < 0) {
    EnableListControls(true);
    return;
  }
  btnEdit->setEnabled(false);
  ShowPanel(true);
  Adding = false;
  SetDesc(lstExc->Text(row, 0));
  SetRuleEnabled(lstExc->Text(row, 1).compare(kRuleOn, Qt::CaseInsensitive) == 0);
  SetFile(lstExc->Text(row, 2));
  SetFolder(lstExc->Text(row, 3));
  SetDrive(lstExc->Text(row, 4));
  txtDesc->setFocus();
}

QString FrmExc::Desc() const { return txtDesc->text(); }
void FrmExc::SetDesc(const QString& value) { txtDesc->setText(value); }
bool FrmExc::RuleEnabled() const { return chkEnabled->isChecked(); }
void FrmExc::SetRuleEnabled(bool value) { chkEnabled->setChecked(value); }

void FrmExc::SetCboDrive(const QString& value) {
  // Cleared first, so that a drive missing from the box shows as no choice instead of the one
  // chosen before.
  cboDrive->setCurrentIndex(-1);
  for (int i = 0; i < cboDrive->count(); ++i)
    if (cboDrive->itemText(i).compare(value, Qt::CaseInsensitive) == 0) {
      cboDrive->setCurrentIndex(i);
      return;
    }
}

// Refills the box each time, because a rescan can have changed the names. The box is switched on
// or off here directly, since an option that was already checked sends no toggled signal.
void FrmExc::SetDrive(const QString& value) {
  cboDrive->clear();
  cboDrive->addItems(Exclusions.ExcDriveNames);
  if (IsAllPattern(value)) {
    optDrive[0]->setChecked(true);
    cboDrive->setCurrentIndex(cboDrive->count() > 0 ? 0 : -1);
    cboDrive->setEnabled(false);
  } else {
    optDrive[1]->setChecked(true);
    SetCboDrive(value);
    cboDrive->setEnabled(true);
  }
}

QString FrmExc::Drive() const {
  if (optDrive[1]->isChecked() && cboDrive->currentIndex() >= 0) return cboDrive->currentText();
  return kAll;
}

// The option is checked last on purpose. Clearing a filled box calls TypingChanged, which falls
// back to option 0 when no text is left: for option 3 with text in box 1, the clear selects option
// 0 and the last line then sets 3. In the other branch 3 - option names the other box, 2 for 1 and
// 1 for 2.
void FrmExc::SetFolder(const QString& value) {
  const int option = FolderOptionOf(value);
  if (option == 0 || option == 3) {
    txtFolder[1]->clear();
    txtFolder[2]->clear();
  } else {
    txtFolder[option]->setText(value);
    txtFolder[3 - option]->clear();
  }
  optFolder[option]->setChecked(true);
}

QString FrmExc::Folder() const {
  switch (Option(optFolder, 4)) {
    case 3:
      return QStringLiteral("/");
    case 2:
      return txtFolder[2]->text();
    case 1:
      return txtFolder[1]->text();
    default:
      return kAll;
  }
}

void FrmExc::SetFile(const QString& value) {
  const int option = FileOptionOf(value);
  if (option == 0) {
    txtFile[1]->clear();
    txtFile[2]->clear();
  } else {
    txtFile[option]->setText(value);
    txtFile[3 - option]->clear();
  }
  optFile[option]->setChecked(true);
}

QString FrmExc::File() const {
  switch (Option(optFile, 3)) {
    case 2:
      return txtFile[2]->text();
    case 1:
      return txtFile[1]->text();
    default:
      return kAll;
  }
}

// Gives the index of the checked button, or -1 when none is. Folder and File treat -1 like option
// 0 and return kAll.
int FrmExc::Option(QRadioButton* const* group, int count) const {
  for (int i = 0; i < count; ++i)
    if (group[i]->isChecked()) return i;
  return -1;
}

// A box with text selects its own option and empties the other box; an emptied box hands
// the choice to the first box that still holds text, or to option 0.
void FrmExc::TypingChanged(QLineEdit* const* boxes, QRadioButton* const* options, int count,
                           int index) {
  if (!boxes[index]->text().isEmpty()) {
    options[index]->setChecked(true);
    // Emptying a filled box calls TypingChanged again for that box. The nested call finds this box
    // filled and checks its option once more, so the choice stays the same. With "a" in box 1,
    // typing "b" in box 2 leaves option 2 and an empty box 1.
    for (int i = 1; i <= count; ++i)
      if (i != index) boxes[i]->clear();
    return;
  }
  for (int i = 1; i <= count; ++i)
    if (!boxes[i]->text().isEmpty()) {
      options[i]->setChecked(true);
      return;
    }
  options[0]->setChecked(true);
}

// The checks run file, folder, drive, and the first message stops the rest, so the user sees one
// at a time. After a message the panel stays open with its values.
void FrmExc::btnOK_Click() {
  QString message = ValidateFileChoice(Option(optFile, 3), txtFile[1]->text(), txtFile[2]->text());
  if (message.isEmpty())
    message = ValidateFolderChoice(Option(optFolder, 4), txtFolder[1]->text(), txtFolder[2]->text(),
                                   Folder());
  if (message.isEmpty())
    message = ValidateDriveChoice(Option(optFile, 3), Option(optFolder, 4), Option(optDrive, 2));
  if (!message.isEmpty()) {
    Prompts().ShowMessage(message, MsgIcon::Exclamation);
    return;
  }
  WizDone();
  ShowPanel(false);
}

// Changes the list only, not Exclusions. The panel hides the list while it is open, so the
// selected row is still the one btnEdit_Click read.
void FrmExc::WizDone() {
  const ExcRow row = RowOfPanel(Desc(), RuleEnabled(), File(), Folder(), Drive());
  const QStringList texts = {row.description, row.state, row.file, row.folder, row.drive};
  if (Adding) {
    lstExc->AddRow(texts);
  } else {
    const int selected = lstExc->SelectedRow();
    for (int c = 0; c < texts.size(); ++c) lstExc->SetText(selected, c, texts[c]);
    lstExc->SelectRow(selected);
  }
  EnableListControls(true);
  MarkModified();
}

void FrmExc::btnCancels_Click() { ShowPanel(false); }

// While modified_ is false, btnDone_Click closes the dialog and writes nothing; the new caption
// tells the user that it will now save.
void FrmExc::MarkModified() {
  btnDone->setText(kSaveCaption);
  modified_ = true;
}

void FrmExc::btnDel_Click() {
  const int row = lstExc->SelectedRow();
  if (row < 0) {
    EnableListControls(true);
    return;
  }
  if (!Prompts().AskYesNo(QStringLiteral("您確定要刪除指定的排除項目嗎？"), MsgIcon::Question))
    return;
  lstExc->RemoveRow(row);
  EnableListControls(true);
  MarkModified();
}

void FrmExc::btnRescan_Click() {
  Exclusions.ExcDriveNames.clear();
  rescan_ = true;
  FormInit();
}

// Takes effect at once: the defaults are written, read back into Exclusions and listed, so leaving
// through btnCancel does not bring the earlier rules back.
void FrmExc::btnRestore_Click() {
  if (!Prompts().AskYesNo(
          QStringLiteral("您確定要還原先前的設定嗎，一旦還原，您將會失去原先所設定的排除方案。"),
          MsgIcon::Question))
    return;
  WriteDefaultExclusions();
  LoadExclusions(Exclusions);
  FillRuleList();
  MsgBeep(kBeepInformation);
}

std::vector<ExcRow> FrmExc::Rows() const {
  std::vector<ExcRow> rows;
  rows.reserve(std::size_t(std::max(0, lstExc->RowCount())));
  for (int r = 0; r < lstExc->RowCount(); ++r)
    rows.push_back({lstExc->Text(r, 0), lstExc->Text(r, 1), lstExc->Text(r, 2), lstExc->Text(r, 3),
                    lstExc->Text(r, 4)});
  return rows;
}

void FrmExc::btnDone_Click() {
  if (modified_) {
    const SysError error = SaveExclusionRows(Exclusions, Rows());
    if (error) {
      // The rows stay on screen, so the user can try again or leave without saving.
      Prompts().ShowMessage(QStringLiteral("排除清單無法儲存\r\n錯誤代碼：") + error.text(),
                            MsgIcon::Critical);
      return;
    }
    modified_ = false;
  }
  accept();
}

void FrmExc::btnCancel_Click() {
  if (walk_ != nullptr) walk_->stopped = true;
  btnCancel->setEnabled(false);
  setEnabled(false);
  QDialog::reject();
}

void FrmExc::reject() {
  // The close box and Escape: a walk still under way ends, nothing is saved.
  if (walk_ != nullptr) walk_->stopped = true;
  QDialog::reject();
}

}  // namespace qv::ui
