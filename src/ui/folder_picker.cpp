/*
 * Lets the user choose a folder from a tree whose levels are read as they are opened, or by typing
 * a path. A change of the current item runs SelectionChanged, which copies the path to the edit
 * box and sets OK, the status line and the new-folder button from it. On OK, accept compares the
 * typed text with the selection to decide which one counts. Items carry their path and a "listed"
 * flag as data, so Fill reads a folder once until Relist clears the flag. Showing or hiding the
 * hidden folders rebuilds the whole tree, so no item pointer may be kept across it.
 */
#include "ui/folder_picker.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/file_api.h"
#include "platform/file_record.h"
#include "platform/folder_listing.h"
#include "platform/path_helpers.h"
#include "util/prompter.h"
#include "util/sys_error.h"

namespace qv::ui {

FolderChoice EvaluateFolderChoice(const QString& raw) {
  const QString path = raw.trimmed();
  if (path.isEmpty()) return {false, {}, false};
  if (!FolderExists(AddBackslash(path)))
    return {false, QStringLiteral("Folder Not Accessible"), false};
  // A path without a last part is tested as a whole.
  QString last = GetFileName(path);
  if (last.isEmpty()) last = path;
  if (last.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive) ||
      last.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    return {false, QStringLiteral("Web and FTP sites are not supported by Marravex"), true};
  return {true, {}, false};
}

// With "/home" selected, "docs" becomes "/home/docs" and "/srv" stays "/srv". A relative name with
// nothing selected gives an empty path, which EvaluateFolderChoice refuses.
QString ResolveTypedFolder(const QString& typed, const QString& selectedFolder) {
  QString t = typed.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char('/'))) return t;
  if (selectedFolder.isEmpty()) return {};
  return AddBackslash(selectedFolder) + t;
}

namespace {

constexpr int kPathRole = Qt::UserRole;
// Set once the subfolders have been read; an item that never had it reads as false and so counts
// as unlisted.
constexpr int kListedRole = Qt::UserRole + 1;

QString ItemPath(const QTreeWidgetItem* item) {
  return item ? item->data(0, kPathRole).toString() : QString();
}

// The root already ends in "/": "/" and "home" give "/home", not "//home".
QString ChildPath(const QString& parent, const QString& name) {
  return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

// Cancel gives nullopt, while OK on an empty box gives an empty string.
std::optional<QString> AskNameInDialog(QWidget* owner, const QString& proposed) {
  bool ok = false;
  const QString name =
      QInputDialog::getText(owner, QStringLiteral("新增資料夾"), QStringLiteral("新資料夾的名稱："),
                            QLineEdit::Normal, proposed, &ok);
  if (!ok) return std::nullopt;
  return name;
}

}  // namespace

// result_ begins as the start text and is replaced in accept, which is how Cancel gives the start
// text back. The signals are connected before the tree gets its first item, so the selection made
// below already passes through SelectionChanged.
FolderPicker::FolderPicker(QWidget* owner, const QString& title, const QString& start)
    : QDialog(owner), AskFolderName(AskNameInDialog), start_(start), result_(start) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  Status = new QLabel(this);
  Status->setMinimumHeight(Status->fontMetrics().height());
  Status->setWordWrap(true);  // a long missing path must not widen the window
  layout->addWidget(Status);

  Tree = new QTreeWidget(this);
  Tree->setColumnCount(1);
  Tree->header()->hide();
  Tree->setSelectionMode(QAbstractItemView::SingleSelection);
  Tree->setUniformRowHeights(true);
  layout->addWidget(Tree, 1);

  Edit = new QLineEdit(this);
  layout->addWidget(Edit);
  ChkHidden = new QCheckBox(QStringLiteral("顯示隱藏資料夾"), this);
  layout->addWidget(ChkHidden);
  // The new-folder button on the left, apart from OK and Cancel.
  auto* buttonRow = new QHBoxLayout;
  BtnNewFolder = new QPushButton(QStringLiteral("新增資料夾"), this);
  // Push buttons in a dialog are auto-default unless told otherwise; Enter is left to the button
  // box.
  BtnNewFolder->setAutoDefault(false);
  buttonRow->addWidget(BtnNewFolder);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttonRow->addWidget(Buttons, 1);
  layout->addLayout(buttonRow);
  connect(Buttons, &QDialogButtonBox::accepted, this, &FolderPicker::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(BtnNewFolder, &QPushButton::clicked, this, [this] { NewFolder(); });
  connect(ChkHidden, &QCheckBox::toggled, this, [this](bool on) { ShowHidden(on); });
  connect(Tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Fill(item); });
  connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  // A new typed name may be tried again.
  connect(Edit, &QLineEdit::textEdited, this,
          [this](const QString& text) { SetOkEnabled(!text.trimmed().isEmpty()); });
  resize(420, 480);

  SetOkEnabled(false);
  BtnNewFolder->setEnabled(false);
  AddRoot();
  const QString startFolder = start.trimmed();
  // False here means that the start text does not begin with "/", as when it is empty; the root is
  // then opened without being selected.
  if (!SelectPath(startFolder)) {
    Tree->topLevelItem(0)->setExpanded(true);
  } else if (!FolderExists(AddBackslash(startFolder))) {
    // The nearest parent is selected, but OK must not quietly give it instead of the folder
    // asked for: the missing path stays typed (OK refuses it), and a new folder is offered.
    const QString parent = SelectedPath();
    // For "/a/b/c" with only "/a" existing, the rest is "/b/c" and its first part, "b", is
    // proposed.
    proposedName_ =
        startFolder.mid(parent.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts).value(0);
    // This comes after SelectPath, whose SelectionChanged has just written the parent's path, OK
    // state and status. setText does not emit textEdited, so OK stays off until the user types.
    Edit->setText(startFolder);
    SetOkEnabled(false);
    Status->setText(QStringLiteral("資料夾不存在，可按「新增資料夾」建立：%1").arg(startFolder));
  }
}

void FolderPicker::AddRoot() {
  auto* root = new QTreeWidgetItem(Tree, {QStringLiteral("/")});
  root->setData(0, kPathRole, QStringLiteral("/"));
  root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
  folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
  // Without a forced arrow an item that has no children yet could not be opened, and opening it is
  // what runs Fill.
  root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// The item has no parent, so nobody owns it until Fill passes it to addChildren.
QTreeWidgetItem* FolderPicker::NewFolderItem(const QString& parentPath, const QString& name) {
  auto* item = new QTreeWidgetItem({name});
  item->setData(0, kPathRole, ChildPath(parentPath, name));
  item->setIcon(0, folderIcon_);
  // Whether it has subfolders is known once it is expanded.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void FolderPicker::Fill(QTreeWidgetItem* item) {
  if (!item || item->data(0, kListedRole).toBool()) return;
  // Set before reading, so a folder that yields no entries is not read again each time it is
  // opened.
  item->setData(0, kListedRole, true);
  const QString path = ItemPath(item);
  ListOptions options;
  options.followLink = true;
  const FolderListing listing = ListFolder(path, options);
  const bool hidden = ChkHidden->isChecked();
  QList<QTreeWidgetItem*> children;
  for (const FolderListing::Entry& entry : listing.entries) {
    if (!hidden && entry.name.startsWith(QLatin1Char('.'))) continue;
    // A link shows as a folder when it leads to one.
    if (entry.isFolder ||
        (entry.isLink && FolderExists(ChildPath(path, entry.name) + QLatin1Char('/'))))
      children << NewFolderItem(path, entry.name);
  }
  item->addChildren(children);  // at once: one insertion for the view to lay out
  // The arrow goes once no subfolder is shown; with hidden folders off, that includes a folder
  // that holds only names with a leading dot.
  if (item->childCount() == 0)
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Deleting the children drops everything below them as well, so the item's subtree is closed again
// afterwards. Clearing the flag is what makes Fill read the folder a second time.
void FolderPicker::Relist(QTreeWidgetItem* item) {
  qDeleteAll(item->takeChildren());
  item->setData(0, kListedRole, false);
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  Fill(item);
}

QString FolderPicker::SelectedPath() const { return ItemPath(Tree->currentItem()).trimmed(); }

bool FolderPicker::SelectPath(const QString& path) { return Select(path, true); }

// The first loop only looks for a hidden folder on the way, the second walks the tree. For
// "/u/.x/y" with the box off, the first loop stops at ".x", ticks the box and rebuilds the tree,
// and the second can then reach "y". With revealHidden false the walk ends at "/u". A hidden name
// that does not exist leaves the box alone.
bool FolderPicker::Select(const QString& path, bool revealHidden) {
  if (!path.startsWith(QLatin1Char('/'))) return false;
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString walked = QStringLiteral("/");
  for (const QString& part : parts) {
    if (!revealHidden) break;
    walked = ChildPath(walked, part);
    if (!FolderExists(walked + QLatin1Char('/'))) break;
    if (part.startsWith(QLatin1Char('.')) && !ChkHidden->isChecked()) {
      // Unblocked, the toggle would run ShowHidden, which rebuilds the tree and calls Select again
      // from inside this call.
      const QSignalBlocker block(ChkHidden);
      ChkHidden->setChecked(true);
      Tree->clear();
      AddRoot();
      break;
    }
  }
  QTreeWidgetItem* item = Tree->topLevelItem(0);
  for (const QString& part : parts) {
    // Called directly because the children must exist before they can be searched; opening the
    // item later finds the flag set and does not read again.
    Fill(item);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (item->child(i)->text(0) == part) next = item->child(i);
    if (!next) break;
    item = next;
  }
  Tree->setCurrentItem(item);
  // The chosen item is opened too, which lists its own subfolders.
  for (QTreeWidgetItem* up = item; up; up = up->parent()) up->setExpanded(true);
  Tree->scrollToItem(item, QAbstractItemView::PositionAtCenter);
  return true;
}

// The path is taken first, since clearing the tree loses the current item.
void FolderPicker::ShowHidden(bool shown) {
  const QString current = SelectedPath();
  Tree->clear();
  AddRoot();
  // Hiding them again selects the nearest shown parent.
  if (!Select(current, shown)) Tree->topLevelItem(0)->setExpanded(true);
}

void FolderPicker::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Laid out only now: bring the selected folder into view.
  QTimer::singleShot(0, this, [this] {
    if (Tree->currentItem())
      Tree->scrollToItem(Tree->currentItem(), QAbstractItemView::PositionAtCenter);
  });
}

// Each check leaves the tree and proposedName_ as they were; only a folder that was created gets
// past them.
void FolderPicker::NewFolder() {
  QTreeWidgetItem* parent = Tree->currentItem();
  const QString parentPath = ItemPath(parent);
  if (!parent || !FolderExists(AddBackslash(parentPath))) return;
  const std::optional<QString> asked =
      AskFolderName(this, proposedName_.isEmpty() ? QStringLiteral("新資料夾") : proposedName_);
  if (!asked) return;
  const QString name = asked->trimmed();
  if (name.isEmpty()) return;
  // A "/" would name more than one level, and "." and ".." would name the parent itself or the
  // folder above it.
  if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
      name == QLatin1String("..")) {
    Prompts().ShowMessage(
        QStringLiteral("資料夾名稱不可包含「/」，也不可是「.」或「..」：%1").arg(name),
        MsgIcon::Exclamation);
    return;
  }
  const QString path = ChildPath(parentPath, name);
  // A plain file of that name also blocks the new folder.
  if (FolderExists(path + QLatin1Char('/')) || FileExists(path)) {
    Prompts().ShowMessage(QStringLiteral("無法建立資料夾 %1：已經有同名的項目。").arg(path),
                          MsgIcon::Exclamation);
    return;
  }
  if (const SysError error = ApiCreateFolder(path, kAttrNormal)) {
    Prompts().ShowMessage(QStringLiteral("無法建立資料夾 %1：%2").arg(path, error.text()),
                          MsgIcon::Exclamation);
    return;
  }
  if (name.startsWith(QLatin1Char('.')) && !ChkHidden->isChecked()) {
    // The toggle runs ShowHidden, which deletes the items, so parent must not be used after this.
    ChkHidden->setChecked(true);  // relists the tree with the new folder in it
  } else {
    Relist(parent);
  }
  // The proposal belonged to the missing start path; the next new folder is offered the general
  // name again.
  proposedName_.clear();
  SelectPath(path);
}

void FolderPicker::SetOkEnabled(bool enabled) {
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(enabled);
}

bool FolderPicker::OkEnabled() const { return Buttons->button(QDialogButtonBox::Ok)->isEnabled(); }

void FolderPicker::SelectionChanged() {
  const QString path = SelectedPath();
  Edit->setText(path);
  const FolderChoice choice = EvaluateFolderChoice(path);
  SetOkEnabled(choice.okEnabled);
  // This looks at existence alone, so a folder whose name OK refuses can still be given a
  // subfolder.
  BtnNewFolder->setEnabled(!path.isEmpty() && FolderExists(AddBackslash(path)));
  Status->setText(choice.status);
  if (choice.beep) MsgBeep(kBeepInformation);
}

// Typed text counts only when it differs from the selected path. A refused text leaves the dialog
// open with OK off until the next edit; a refused selection just leaves it open. With nothing
// typed and nothing selected the dialog closes with an empty result.
void FolderPicker::accept() {
  const QString selected = SelectedPath();
  const QString typed = Edit->text().trimmed();
  QString chosen = selected;
  if (!typed.isEmpty() && typed != selected) {
    chosen = ResolveTypedFolder(typed, selected);
    if (!EvaluateFolderChoice(chosen).okEnabled) {
      MsgBeep(kBeepInformation);
      Status->clear();
      SetOkEnabled(false);
      return;
    }
  } else if (!EvaluateFolderChoice(selected).okEnabled && !selected.isEmpty()) {
    return;
  }
  result_ = chosen.isEmpty() ? QString() : AddBackslash(chosen);
  QDialog::accept();
}

// The return value of exec is not needed, because Result already differs between OK and Cancel.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& start) {
  FolderPicker picker(owner, title, start);
  picker.exec();
  return picker.Result();
}

}  // namespace qv::ui
