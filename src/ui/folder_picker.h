#pragma once
// The folder picker of the job editor: a folder tree of the file system with a status
// line and an edit box for a typed name. OK is enabled only for an existing folder.
#include <QDialog>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QTreeView;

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
  QTreeView* Tree = nullptr;
  QDialogButtonBox* Buttons = nullptr;

  // The path of the selected folder, empty when none.
  QString SelectedPath() const;
  void SelectPath(const QString& path);
  void SetOkEnabled(bool enabled);
  bool OkEnabled() const;

 public Q_SLOTS:
  void accept() override;

 private:
  void SelectionChanged();
  QFileSystemModel* model_ = nullptr;
  QString start_;
  QString result_;
};

// Shows the picker modally; the result as FolderPicker::Result.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& start);

}  // namespace qv::ui
