#pragma once
// The archive picker "請選擇已存在的壓縮備份檔": one of a compressed job's dated archives.
#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qv::ui {

class FrmZipList : public QDialog {
  Q_OBJECT
 public:
  explicit FrmZipList(QWidget* owner = nullptr);

  // Appends a path to the list shown when the picker opens.
  void AddDisc(const QString& path);
  // The chosen path; empty when nothing was chosen.
  QString SelectedDisc() const { return selected_; }

  QListWidget* lstDiscs = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Choose(QListWidgetItem* item);
  QStringList discs_;
  QString selected_;
};

// Shows the picker modally over the paths; the chosen one or empty text.
QString ChooseArchive(QWidget* owner, const QString& title, const QStringList& paths);

}  // namespace qv::ui
