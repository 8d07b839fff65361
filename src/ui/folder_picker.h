#pragma once
// The folder picker of the job editor: a folder tree of the file system with a status
// line and an edit box for a typed name. OK is enabled only for an existing folder. The tree
// lists a folder's subfolders only when it is expanded, so opening it costs one folder read.
#include <QDialog>
#include <QIcon>
#include <functional>
#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv::ui {

// What the picker makes of a selected folder path (trimmed; empty: the item has no path).
struct FolderChoice {
  bool okEnabled = false;
  QString status;
  bool beep = false;
};
FolderChoice EvaluateFolderChoice(const QString& path);

// A typed name as a path: absolute as it stands, otherwise below the selected folder.
QString ResolveTypedFolder(const QString& typed, const QString& selectedFolder);

class FolderPicker : public QDialog {
  Q_OBJECT
 public:
  FolderPicker(QWidget* owner, const QString& title, const QString& start);

  // The chosen folder with a trailing "/" after OK (empty when it has no path), the start
  // text unchanged after Cancel.
  QString Result() const { return result_; }

  QLabel* Status = nullptr;
  QLineEdit* Edit = nullptr;
  QTreeWidget* Tree = nullptr;
  QCheckBox* ChkHidden = nullptr;       // "顯示隱藏資料夾"
  QPushButton* BtnNewFolder = nullptr;  // "新增資料夾"
  QDialogButtonBox* Buttons = nullptr;

  // Asks the name of a new folder, proposing one; nullopt when the user cancels. A dialog
  // unless replaced.
  std::function<std::optional<QString>(QWidget* owner, const QString& proposed)> AskFolderName;

  // The path of the selected folder, empty when none.
  QString SelectedPath() const;
  // Selects the folder, or the nearest of its parents that exists, expanded and in view;
  // a hidden folder on the way shows the hidden folders. False when nothing of it exists.
  bool SelectPath(const QString& path);
  void SetOkEnabled(bool enabled);
  bool OkEnabled() const;

 public Q_SLOTS:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool Select(const QString& path, bool revealHidden);
  void SelectionChanged();
  void NewFolder();
  void ShowHidden(bool shown);
  void AddRoot();
  // Lists the item's subfolders once (again after Relist).
  void Fill(QTreeWidgetItem* item);
  void Relist(QTreeWidgetItem* item);
  QTreeWidgetItem* NewFolderItem(const QString& parentPath, const QString& name);
  QIcon folderIcon_;
  QString start_;
  QString proposedName_;  // the first missing folder of the start path
  QString result_;
};

// Shows the picker modally; the result as FolderPicker::Result.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& start);

}  // namespace qv::ui
