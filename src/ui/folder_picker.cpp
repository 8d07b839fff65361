/*
 * Runs a modal folder dialog in which a tree selection and a typed name pass the same check.
 * Selecting a folder copies its path to the edit box and lets EvaluateFolderChoice set the OK
 * button and the status line. Typing only switches OK by whether there is text; the name itself is
 * checked in accept. The result starts as the caller's start text and changes only in accept, so
 * Cancel hands that text back.
 */
#include "ui/folder_picker.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/file_api.h"
#include "platform/path_helpers.h"
#include "util/prompter.h"

namespace qv::ui {

FolderChoice EvaluateFolderChoice(const QString& raw) {
  const QString path = raw.trimmed();
  if (path.isEmpty()) return {false, {}, false};
  if (!FolderExists(AddBackslash(path)))
    return {false, QStringLiteral("Folder Not Accessible"), false};
  QString last = GetFileName(path);
  if (last.isEmpty()) last = path;
  if (last.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive) ||
      last.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    return {false, QStringLiteral("Web and FTP sites are not supported by Marravex"), true};
  return {true, {}, false};
}

// With "/data" selected, "photos" becomes "/data/photos" while "/srv" stays as it is. A relative
// name without a selection gives an empty path, which EvaluateFolderChoice refuses.
QString ResolveTypedFolder(const QString& typed, const QString& selectedFolder) {
  QString t = typed.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char('/'))) return t;
  if (selectedFolder.isEmpty()) return {};
  return AddBackslash(selectedFolder) + t;
}

FolderPicker::FolderPicker(QWidget* owner, const QString& title, const QString& start)
    : QDialog(owner), start_(start), result_(start) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  Status = new QLabel(this);
  Status->setMinimumHeight(Status->fontMetrics().height());
  layout->addWidget(Status);

  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(QStringLiteral("/"));
  Tree = new QTreeView(this);
  Tree->setModel(model_);
  for (int c = 1; c < model_->columnCount(); ++c) Tree->hideColumn(c);
  Tree->header()->hide();
  Tree->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(Tree, 1);

  Edit = new QLineEdit(this);
  layout->addWidget(Edit);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &FolderPicker::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The selection model exists only once setModel has run, so this connection has to follow it.
  connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { SelectionChanged(); });
  // A new typed name may be tried again.
  connect(Edit, &QLineEdit::textEdited, this,
          [this](const QString& text) { SetOkEnabled(!text.trimmed().isEmpty()); });
  // The tree fills in the background: keep the selected folder in view as it loads.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (Tree->currentIndex().isValid())
      Tree->scrollTo(Tree->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
  resize(420, 480);

  // OK starts disabled; an existing start folder enables it through SelectPath, which fires
  // SelectionChanged. That is why the connections are made before this point.
  SetOkEnabled(false);
  const QString startFolder = start.trimmed();
  if (!startFolder.isEmpty() && FolderExists(AddBackslash(startFolder))) SelectPath(startFolder);
}

QString FolderPicker::SelectedPath() const {
  const QModelIndex index = Tree->currentIndex();
  return index.isValid() ? model_->filePath(index).trimmed() : QString();
}

// "/data//" is cut to "/data", while a lone "/" is kept. A path the model does not know leaves the
// selection as it was.
void FolderPicker::SelectPath(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const QModelIndex index = model_->index(p);
  if (!index.isValid()) return;
  Tree->setCurrentIndex(index);
  Tree->expand(index);
  Tree->scrollTo(index);
}

void FolderPicker::SetOkEnabled(bool enabled) {
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(enabled);
}

bool FolderPicker::OkEnabled() const { return Buttons->button(QDialogButtonBox::Ok)->isEnabled(); }

void FolderPicker::SelectionChanged() {
  const QString path = SelectedPath();
  // setText does not emit textEdited, so the typing handler does not interfere with the OK state
  // set below.
  Edit->setText(path);
  const FolderChoice choice = EvaluateFolderChoice(path);
  SetOkEnabled(choice.okEnabled);
  Status->setText(choice.status);
  if (choice.beep) MsgBeep(kBeepInformation);
}

void FolderPicker::accept() {
  const QString selected = SelectedPath();
  const QString typed = Edit->text().trimmed();
  QString chosen = selected;
  // Text equal to the selection was not typed over, so only differing text is resolved against the
  // tree. A refused name keeps the dialog open with OK disabled until the text is edited or
  // another folder is selected.
  if (!typed.isEmpty() && typed != selected) {
    chosen = ResolveTypedFolder(typed, selected);
    if (!EvaluateFolderChoice(chosen).okEnabled) {
      MsgBeep(kBeepInformation);
      Status->clear();
      SetOkEnabled(false);
      return;
    }
  } else if (!EvaluateFolderChoice(selected).okEnabled && !selected.isEmpty()) {
    // A selected folder that fails the check keeps the dialog open; no selection at all passes and
    // gives an empty result.
    return;
  }
  result_ = chosen.isEmpty() ? QString() : AddBackslash(chosen);
  QDialog::accept();
}

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& start) {
  FolderPicker picker(owner, title, start);
  // The return code of exec is not needed: Result already holds the start text after Cancel.
  picker.exec();
  return picker.Result();
}

}  // namespace qv::ui
