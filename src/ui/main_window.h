#pragma once
// The main window: the job list with its check boxes, the log list, the toolbar, the
// progress panel shown during runs, the status bar with its clock, the tray icon, and the
// scheduler tick that starts due jobs. Every run started by hand begins here.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "rules/file_types.h"
#include "run/program_data.h"
#include "run/run_named_jobs.h"
#include "ui/job_list_model.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QDBusConnection;
class QTimer;
class QToolBar;
class QToolButton;

namespace qv {
struct BackupJob;
class Prompter;
class RunSession;
}  // namespace qv

namespace qv::ui {

class DesktopNotifier;

class ListPanel;
class LogListModel;
class MainProgressSink;
class TextStrip;

class FrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // data is the program's job table and exclusion rules; it outlives the window.
  explicit FrmMain(ProgramData& data, QWidget* parent = nullptr);
  ~FrmMain() override;

  // The load handler: options, rules, job table, lists and the scheduler, in the order of
  // start-up. commandLine is the program's command line as one text (empty: none). Shows
  // the window unless the start-hidden option is on.
  void Form_Load(const QString& commandLine);

  // Operations used by other windows and by the engine.
  void RefreshJobList();
  void RunSelectedJob();
  void RunAllChecked();  // toolbar position 1
  void OpenJobEditor(int index);
  void SetDone();
  void ShowProgressPanel(bool visible);
  void SetSchedulerEnabled(bool enabled);
  // The job list shows the jobs' current values again, rows, selection and check boxes kept.
  void RedrawJobList();
  // Where run notifications go (the session bus unless a test chooses another).
  void UseNotificationBus(const QDBusConnection& bus);
  // Opens a run log as a double click on its row does.
  void OpenLog(const QString& path);
  // A later start of the program: the window (or the open editor) comes to the front.
  void BringToFront();
  // A later start with job names: the names of jobs are queued to run as soon as no run is
  // under way and the editor is closed, one after another; the names that match no job are
  // returned.
  QStringList AcceptHandedJobs(const QStringList& names);
  // After the exit command: the status of the command line's runs (0 without a command line).
  int ExitStatus() const { return exitStatus_; }
  // How much wider than designed the columns are made for the window's font (at least 1).
  double ColumnScale() const;
  int ScaledWidth(int designWidth) const;
  // True while runs go on on their own thread: from their start until the window has its
  // data back. runsIdle() follows.
  bool RunsUnderWay() const { return runsUnderWay_; }

 Q_SIGNALS:
  // The runs ended and none follows at once: the program's data is the window's again.
  void runsIdle();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The progress panel's and the status bar's widgets are filled by the window's sink.
  friend class MainProgressSink;
  // What the tests reach of the window: its controls by name, its state, its seams.
  friend class MainWindowProbe;

  // Handlers.
  void RestoreSelectedJob();
  void tbrShowLogs_Click();  // toolbar position 4 (after its check state changed)
  void ImportSettings();     // toolbar position 8
  void ExportSettings();     // toolbar position 7
  void ExitProgram();        // toolbar position 11
  void TimerMin_Timer();
  void TimerWake_Timer();
  void cmdCancel_Click();
  void cTIcon_LButtonDbClk();
  void lstJob_DbClick();
  void lstJob_RightClick(const QPoint& globalPos);
  void PrepareJobMenu();  // the first part of the right click: captions and tags
  void mnuJobNow_Click();
  void mnuJobResNow_Click();
  void mnuJobEdit_Click();
  void mnuIntDir_Click();
  void mnuOutDir_Click();
  // Opens a window with the preview of the selected job's run, or the verify of its latest
  // backup.
  void OpenJobCheck(bool verify);
  void mnu_Display_1_Click(int index);
  void mnuSetWidth_Click(int index);
  void MnuStart_Click();
  void MnuStartMin_Click();
  void mnuExc_Click();
  void mnuExcEnabled_Click();
  void mnuResAll_Click(int index);
  void mnuZipComp_Click(int index);
  void mnuSetPriority_Click(int index);
  void mnuShortcut_Click();
  // Writes or removes the systemd user unit of the scheduler service, then says what to run.
  void mnuService_Click();
  void mnuReadme_Click();
  void mnuManual_Click();
  void mnuAbout_Click();
  void lstLog_DbClick();
  void lstLog_RightClick(const QPoint& globalPos);
  bool lstLog_NotifyKeyDown(int key);
  void mnu_LogDisplay_1_Click(int index);
  void mnuLogRestrictions_Click(int index);

  // State of the window.
  int BackupPriority = 3;
  // The file-type lists, read at start-up; the job editor shows and reloads them.
  std::vector<FileTypeList> FileTypeTable = {AllFilesList()};

  // Seams for tests: the run driver, the restore, the file choosers, the editor windows and
  // the end of the process. Each has the program's behaviour by default.
  std::function<void(BackupJob& job)> RunJobHook;
  std::function<QString(QWidget* owner)> ChooseImportFile;
  std::function<QString(QWidget* owner)> ChooseExportFolder;
  std::function<QWidget*(FrmMain* owner, int selectedRow, int editIndex)> OpenEditorHook;
  std::function<void(FrmMain* owner)> ShowExclusionEditor;
  std::function<void(FrmMain* owner)> ShowShortcutWindow;
  // Opens a run log (OpenRunLog when empty).
  std::function<void(FrmMain* owner, const QString& path)> OpenLogHook;
  std::function<void()> QuitHook;
  // Called once runs have started on their own thread (tests wait there for their end).
  std::function<void()> RunsStartedHook;

  // Controls (named as the program names them; each carries its name as its object name,
  // an item of a row of items with its index, as "tbrButton[4]").
  QToolBar* picToolbar = nullptr;
  QAction* tbrButton[12] = {};  // positions 1 to 11; separators included
  QToolButton* tbrDropDown5 = nullptr;
  QToolButton* tbrDropDown10 = nullptr;
  ListPanel* PiclstJob = nullptr;
  ListPanel* piclstLog = nullptr;
  QWidget* PicLogs = nullptr;
  QPushButton* cmdCancel = nullptr;
  TextStrip* PicSrc = nullptr;
  TextStrip* PicDest = nullptr;
  TextStrip* PicBackup = nullptr;
  QLabel* lblRunTotals = nullptr;  // the run as a whole: files, bytes, rate, time left
  QWidget* picPtbFile = nullptr;
  QProgressBar* ptbFile = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QLabel* StatusPanel2 = nullptr;
  QTimer* TimerMin = nullptr;
  QTimer* TimerWake = nullptr;
  QSystemTrayIcon* cTIcon = nullptr;

  QMenu* mnuJob = nullptr;
  QAction* mnuJobNow = nullptr;
  QAction* mnuJobResNow = nullptr;
  QAction* mnuJobEdit = nullptr;
  QAction* mnuIntDir = nullptr;
  QAction* mnuOutDir = nullptr;
  QAction* mnuJobPreview = nullptr;
  QAction* mnuJobVerify = nullptr;
  QAction* mnuJobStart = nullptr;  // "啟動備份排程", never shown
  QAction* mnu_Display_1[6] = {};  // 4 is a separator
  QMenu* mnuWidthView = nullptr;
  QAction* mnuSetWidth[11] = {};

  QMenu* MnuSet = nullptr;
  QAction* MnuStart = nullptr;
  QAction* MnuStartMin = nullptr;
  QAction* mnuNotifySuccess = nullptr;
  QAction* mnuExc = nullptr;
  QAction* mnuExcEnabled = nullptr;
  QMenu* mnuRestore = nullptr;
  QAction* mnuResAll[2] = {};
  QMenu* mnuZipSet = nullptr;
  QAction* mnuZipComp[3] = {};
  QMenu* mnuPriority = nullptr;
  QAction* mnuSetPriority[6] = {};
  QAction* mnuShortcut = nullptr;
  QAction* mnuService = nullptr;  // checked while the service's unit file exists

  QMenu* mnuHelp = nullptr;
  QAction* mnuReadme = nullptr;
  QAction* mnuManual = nullptr;
  QMenu* mnuTray = nullptr;  // the tray icon's menu: every toolbar command
  QAction* mnuAbout = nullptr;

  QMenu* mnuLogDisplay = nullptr;
  QAction* mnu_LogDisplay_1[10] = {};  // 4 and 6 are separators, 9 the submenu
  QMenu* mnuLogLimit = nullptr;
  QAction* mnuLogRestrictions[5] = {};

  // The window of the last preview or verify opened.
  QPointer<QWidget> LastJobCheck;
  // Gives every control above its object name.
  void NameControls();

  // The text of a job-list cell.
  QString JobCell(int row, int column) const;
  void SetJobCell(int row, int column, const QString& text);
  bool JobChecked(int row) const;
  void SetJobChecked(int row, bool checked);

  void BuildToolbar();
  void BuildMenus();
  // The tray icon's menu as things stand: the toolbar's commands while it is usable.
  void FillTrayMenu();
  void BuildJobMenu();
  void BuildProgramMenu();
  // The autostart and service items say when their file starts another program.
  void RefreshStartItems();
  void BuildHelpMenu();
  void BuildLogMenu();
  void BuildJobList();
  void BuildLogList();
  void BuildProgressPanel();
  void BuildStatusBar();
  void ReadViewOptions();
  void Form_Resize();
  void CentreOnScreen();

  void lstJob_ItemCheck(int row);
  void ShowJobList();
  void SetMainEnabled(bool enabled);
  // The job list, the toolbar and the clock are disabled (true) or enabled again.
  void SetRunControlsEnabled(bool enabled);
  void BeginManualRun();
  void EndManualRun(bool restartScheduler);
  void RunOneJob(int row);
  void SyncLogSelection();
  void EditorClosed();

  ProgramData& data_;
  QString commandLine_;
  JobListModel* jobModel_ = nullptr;
  LogListModel* logModel_ = nullptr;
  std::unique_ptr<MainProgressSink> sink_;
  // Runs go on on the session's thread: work there, done on the window's thread after it.
  // The window's widgets are reached from work only through CallOnWindow.
  void StartRuns(std::function<void()> work, std::function<void()> done);
  // Before the window goes: a run under way is cancelled and waited for.
  void StopRuns();
  std::unique_ptr<RunSession> session_;
  std::unique_ptr<Prompter> sessionPrompter_;  // asks on the window's thread
  Prompter* windowPrompter_ = nullptr;         // the prompter in place before the runs
  bool runsUnderWay_ = false;
  std::vector<QString> sessionJobNames_;  // the job names while the runs hold the table
  NamedRunHooks NamedHooks();
  // Around a run nobody started from the window: the log it writes is noted before, and the
  // desktop told after.
  void NoteRunStart();
  void NotifyRunEnd(int row);
  DesktopNotifier* notifier_ = nullptr;
  QString logBeforeRun_;
  void RestoreAfterRuns();
  void RunHandedJobs();
  void ScheduleHandedJobs();  // RunHandedJobs from the event loop when names wait
  QStringList handedJobs_;
  QPointer<QWidget> editor_;
  bool editorOpen_ = false;
  bool exiting_ = false;
  int exitStatus_ = 0;
  QSize startSize_;
};

}  // namespace qv::ui
