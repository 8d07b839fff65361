#pragma once
// The job editor "新增 / 編輯備份專案": the job list, the settings of one job and its
// timetable, on three tabs, with two button places at the bottom.
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "model/backup_job.h"
#include "model/editor_job.h"
#include "model/job_options.h"
#include "model/job_settings.h"
#include "rules/file_types.h"

class QLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace qv::ui {

class JobOptionsPage;
class SchedulePage;

class FrmSet : public QWidget {
  Q_OBJECT
 public:
  // jobTable and fileTypeTable are the tables of the owner, which outlive the editor.
  FrmSet(std::vector<BackupJob>& jobTable, JobFile& jobFile,
         std::vector<FileTypeList>& fileTypeTable, QWidget* owner = nullptr);
  ~FrmSet() override;
  // Selects row index of the job list (lstJobs) when it exists.
  void SelectJob(int index);
  // Opens the job at index for editing.
  void BeginEdit(int index);

  // The program's jobs, which the editor reloads, changes and saves.
  std::vector<BackupJob>& JobTable;
  // What its loads and saves of Backup.rtm know beyond the table.
  JobFile& JobTableFile;
  // The file-type lists of the combo, reloaded after the list editor.
  std::vector<FileTypeList>& FileTypeTable;
  // The job shown on the settings and timetable pages.
  BackupJob EditJob;
  // The job table holds changes that the settings file does not.
  bool TableChanged = false;
  // Every job's settings of the fourth tab, saved with the table.
  std::map<QString, JobOptions> JobOptionsTable;

  // The folder picker, the file-type list editor and the date tag help window (tests
  // replace them).
  std::function<QString(const QString& title, const QString& start)> BrowseHook;
  std::function<void()> FileTypeEditorHook;
  std::function<void()> HelpHook;
  // The question of a close while the job shown has changes not yet applied (tests replace
  // it): Apply applies them and saves, Discard drops them, Stay keeps the editor open.
  enum class UnappliedAnswer { Apply, Discard, Stay };
  std::function<UnappliedAnswer(const QString& text)> AskUnappliedHook;

  void EnableMain(bool enabled);
  void EnableJobControls(bool enabled);
  void SetApplyEnabled(bool enabled);
  void SetTableChanged(bool changed);
  void ShowJob(const BackupJob& job);
  void ShowSchedule();
  void FillFileTypeCombo(const QString& name);
  // The preset's action; quiet leaves out the beep and the message of a missing folder.
  void ComJobType_Click(bool quiet = false);

  void lstJobs_Click();
  void btnNew_Click();
  void btnEdit_Click();
  void btnDel_Click();
  void btnSaveJob_Click();
  void btnCancelJob_Click();
  void btnSave_Click();
  void btnCancel_Click();
  void btnBrowseSrc_Click();
  void btnBrowseDest_Click();
  void btnTags_Click();
  void cmdLoadFFs_Click();

  QTabWidget* clsTabStrip = nullptr;
  QListWidget* lstJobs = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDel = nullptr;

  QLabel* lblJobType = nullptr;
  QComboBox* ComJobType = nullptr;
  QLabel* lblDesc = nullptr;
  QLineEdit* txtDesc = nullptr;
  QLabel* lblSrc = nullptr;
  QLineEdit* txtSrc = nullptr;
  QPushButton* btnBrowseSrc = nullptr;
  QLabel* lblDest = nullptr;
  QLineEdit* txtDest = nullptr;
  QPushButton* btnBrowseDest = nullptr;
  QPushButton* btnTags = nullptr;
  QLabel* lblBackupType = nullptr;
  QComboBox* cboBackupType = nullptr;
  QLabel* lblFF = nullptr;
  QComboBox* cboFF = nullptr;
  QPushButton* cmdLoadFFs = nullptr;
  QCheckBox* chkExc = nullptr;
  QCheckBox* chkSubDirs = nullptr;
  QCheckBox* chkSrcFolder = nullptr;
  QCheckBox* chkFileSize = nullptr;
  QLineEdit* txtFileSize = nullptr;
  QLabel* lblKB = nullptr;
  QCheckBox* chkEnabled = nullptr;
  QCheckBox* chkRecycle = nullptr;
  QCheckBox* chkZipPassWord = nullptr;
  QLabel* lblPassword = nullptr;
  QLineEdit* txtZipPassWord = nullptr;

  SchedulePage* FamTime1 = nullptr;
  JobOptionsPage* FamOptions = nullptr;

  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnCancelJob = nullptr;
  QPushButton* btnSaveJob = nullptr;

 Q_SIGNALS:
  // Emitted once as the editor closes, whichever way; the owner then calls SetDone.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildListPage();
  void BuildJobPage();
  QLayout* BuildJobChecks(QWidget* page);
  QLayout* BuildButtons();
  void ConnectControls();
  void ShowListButtons();
  void FreezeJobPage();
  // Writes the table and the further settings when they changed; false (after a message)
  // when they could not be written.
  bool SaveChanges();
  // A close by the window's own close box: what was applied is saved, changes not yet
  // applied are asked about. False when the editor stays open.
  bool KeepWorkOnClose();
  // The values of the job pages' controls, to tell whether the user changed the job shown.
  QStringList JobFormState() const;
  void NoteJobFormShown();
  bool ConfirmDefaultPassword(const JobForm& form);
  void SyncDependents();
  // The file-type list whose name the combo shows, -1 when its text names none.
  int ChosenFileTypeList() const;
  int RowOfJob(int index) const;
  QString Browse(const QString& title, const QString& start);

  QPushButton* defaultButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QString editName_;  // the name of the job being edited when its edit began; empty: new
  bool optionsChanged_ = false;
  // Renames (from, to) and removals (from, empty) of jobs, in order, for the record of the
  // runs they made; applied when the table is saved.
  std::vector<std::pair<QString, QString>> renames_;
  bool closedSent_ = false;
  bool centred_ = false;
  bool leaving_ = false;  // the close comes from 儲存變更 or 放棄所有變更
  bool applied_ = false;  // a job was applied or removed since the editor opened
  QStringList shownForm_;
};

}  // namespace qv::ui
