#pragma once
// The exclusion editor "資料夾 / 檔案排除設定", shown modally: the rule list, the rule panel,
// the built-in defaults, and the save to Exc.txt.
#include <QDialog>
#include <functional>
#include <memory>

#include "rules/exc_editing.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qv::ui {

class EditorList;

class FrmExc : public QDialog {
  Q_OBJECT
 public:
  // exclusions is the owner's, which outlives the editor.
  explicit FrmExc(ExclusionRules& exclusions, QWidget* owner = nullptr);
  ~FrmExc() override;

  // The rules the list shows; saving or restoring the built-in rules reloads them.
  ExclusionRules& Exclusions;

  // How the drive walk probes a mounted network file system, on the walk's own thread
  // (empty: a status request; the editor's close stops the walk before the next share), and
  // asks after a failure, on the window's thread (tests replace them).
  static std::function<int(const QString& mountPoint)> NetProbe;
  static std::function<NetAnswer(const QString& text, bool withCancel)> NetQuestion;

  // From the editor's showing (and from a rescan) until the drive list is complete and the
  // rules are listed (drivesListed), or the editor has closed because the walk was cancelled.
  bool ListingDrives() const { return listingDrives_; }

  // The panel's values.
  QString Desc() const;
  void SetDesc(const QString& value);
  bool RuleEnabled() const;
  void SetRuleEnabled(bool value);
  QString Drive() const;
  void SetDrive(const QString& value);
  QString Folder() const;
  void SetFolder(const QString& value);
  QString File() const;
  void SetFile(const QString& value);

  bool Adding = false;
  bool Editing() const { return !Adding; }
  bool ListModified() const { return modified_; }
  bool PanelShown() const;

  void FormInit();
  void EnableListControls(bool enabled);
  void FillRuleList();
  void WizDone();
  void btnNew_Click();
  void btnEdit_Click();
  void btnDel_Click();
  void btnOK_Click();
  void btnCancels_Click();
  void btnRescan_Click();
  void btnRestore_Click();
  void btnDone_Click();
  void btnCancel_Click();
  void lstExc_Click();

  QLabel* lblExc = nullptr;
  EditorList* lstExc = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnDone = nullptr;
  QPushButton* btnRescan = nullptr;
  QPushButton* btnRestore = nullptr;
  QPushButton* btnCancel = nullptr;

  QWidget* Picture1 = nullptr;
  QLabel* lblDesc = nullptr;
  QLineEdit* txtDesc = nullptr;
  QCheckBox* chkEnabled = nullptr;
  QRadioButton* optDrive[2] = {};
  QComboBox* cboDrive = nullptr;
  QRadioButton* optFolder[4] = {};
  QLineEdit* txtFolder[3] = {};  // 1 and 2
  QRadioButton* optFile[3] = {};
  QLineEdit* txtFile[3] = {};  // 1 and 2
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancels = nullptr;

 Q_SIGNALS:
  void drivesListed();

 public Q_SLOTS:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct DriveWalk;
  void StartDriveWalk();
  void DriveWalkEnded(const QStringList& names, bool abort);
  void ListRules(bool abort);
  void BuildListPage();
  void BuildRulePanel();
  QGroupBox* BuildDriveGroup();
  QGroupBox* BuildFolderGroup();
  QGroupBox* BuildFileGroup();
  void ConnectControls();
  int Option(QRadioButton* const* group, int count) const;
  void TypingChanged(QLineEdit* const* boxes, QRadioButton* const* options, int count, int index);
  void SetCboDrive(const QString& value);
  void ShowPanel(bool shown);
  void MarkModified();
  std::vector<ExcRow> Rows() const;

  QStackedWidget* pages_ = nullptr;
  QWidget* listPage_ = nullptr;
  bool modified_ = false;
  std::shared_ptr<DriveWalk> walk_;  // the walk under way or the last one
  bool listingDrives_ = false;
  bool rescan_ = false;
  bool initialised_ = false;
};

}  // namespace qv::ui
