// FrmMain: start-up, runs started by hand, the scheduler tick and the clock, the hand-over
// to the job editor, import and export, and the exit command.
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/restore.h"
#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "model/job_transfer.h"
#include "model/options.h"
#include "platform/data_folder.h"
#include "platform/process_priority.h"
#include "platform/special_folders.h"
#include "rules/exclusions.h"
#include "rules/file_types.h"
#include "run/end_of_runs.h"
#include "run/exit_status.h"
#include "run/job_table_load.h"
#include "run/program_data.h"
#include "run/restore_job.h"
#include "run/run_driver.h"
#include "run/run_notice.h"
#include "run/run_session.h"
#include "run/scheduler_tick.h"
#include "ui/controls/list_panel.h"
#include "ui/desktop_notifier.h"
#include "ui/file_dialogs.h"
#include "ui/folder_picker.h"
#include "ui/job_editor.h"
#include "ui/main_window.h"
#include "ui/progress_receiver.h"
#include "ui/window_calls.h"
#include "ui/window_prompter.h"
#include "util/clock.h"
#include "util/elapsed_text.h"
#include "util/locale_text.h"
#include "util/prompter.h"
#include "util/run_control.h"

namespace qv::ui {
namespace {

QString DefaultImportFile(QWidget* owner) {
  QFileDialog dialog(owner, QStringLiteral("載入備份設定檔案"), ImportStartFolder());
  // The pattern "*.Rtm" in every letter case the file may carry: names compare with case here.
  dialog.setNameFilter(QStringLiteral("備份設定檔案 (*.rtm *.Rtm *.RTM)"));
  dialog.setDefaultSuffix(QStringLiteral("rtm"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  PrepareFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

// The job editor's folder picker.
QString DefaultExportFolder(QWidget* owner) {
  return BrowseForFolder(owner, QStringLiteral("目的資料夾"), ExportStartFolder());
}

// Shows in the status bar how the runs of rows, started by hand at the tick count start,
// ended: what the user looks at when a run ends, without a box to close.
void ShowRunResult(QLabel* panel, const std::vector<BackupJob>& table, const std::vector<int>& rows,
                   quint64 start) {
  std::vector<const BackupJob*> jobs;
  for (const int row : rows)
    if (row >= 0 && row < static_cast<int>(table.size()))
      jobs.push_back(&table[static_cast<size_t>(row)]);
  const quint64 elapsed = ElapsedTicks(start);
  const QString line = RunResultLine(jobs, elapsed > 0 ? ElapsedText(elapsed) : QString());
  if (line.isEmpty()) return;
  panel->setText(line);
  panel->setToolTip(line);
}

// f, called from the runs' thread, runs on the window's thread while the runs wait.
template <typename... Args>
std::function<void(Args...)> OnWindow(QObject* window,
                                      std::type_identity_t<std::function<void(Args...)>> f) {
  if (!f) return {};
  return [window, f = std::move(f)](Args... args) { CallOnWindow(window, [&] { f(args...); }); };
}

}  // namespace

// ---------------------------------------------------------------- the runs' thread

void FrmMain::StartRuns(std::function<void()> work, std::function<void()> done) {
  if (!session_) session_ = std::make_unique<RunSession>();
  runsUnderWay_ = true;
  sessionJobNames_.clear();
  for (const BackupJob& job : data_.JobTable)
    if (!job.Deleted) sessionJobNames_.push_back(job.Name);
  // The runs ask on the window's thread, through the prompter in place now.
  windowPrompter_ = &Prompts();
  sessionPrompter_ = std::make_unique<WindowThreadPrompter>(this, windowPrompter_);
  SetPrompter(sessionPrompter_.get());
  session_->Start(std::move(work), [this, done = std::move(done)] {
    QMetaObject::invokeMethod(
        this,
        [this, done] {
          if (!runsUnderWay_) return;  // StopRuns took the window back already
          session_->Wait();
          if (&Prompts() == sessionPrompter_.get()) SetPrompter(windowPrompter_);
          runsUnderWay_ = false;
          sink_->Flush();
          if (done) done();  // may start the next runs
          if (runsUnderWay_) return;
          ScheduleHandedJobs();  // names handed over meanwhile
          Q_EMIT runsIdle();
        },
        Qt::QueuedConnection);
  });
  if (RunsStartedHook) RunsStartedHook();
}

void FrmMain::StopRuns() {
  if (!runsUnderWay_) return;
  data_.runs.CancelBackup = true;
  // The runs may wait for the window: its events go on until they end (their end posts one;
  // the user's input waits: the window is going).
  while (session_->Running())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  session_->Wait();
  if (&Prompts() == sessionPrompter_.get()) SetPrompter(windowPrompter_);
  runsUnderWay_ = false;
  data_.runs.IsBackingUp = false;
  data_.runs.CancelBackup = false;
}

// ---------------------------------------------------------------- start-up

void FrmMain::Form_Load(const QString& commandLine) {
  EnterDataFolder();
  SetProgressSink(sink_.get());

  MnuStart->setChecked(StartWithSystemOption());
  MnuStartMin->setChecked(StartMinimizedOption());
  mnuNotifySuccess->setChecked(NotifySuccessOption());
  // The switch is held twice, in the rules and as the menu's check mark. The entry that opens the
  // exclusion editor can be used only while the rules are on.
  data_.exclusions.ExclusionsEnabled = ExclusionsEnabledOption();
  mnuExcEnabled->setChecked(data_.exclusions.ExclusionsEnabled);
  mnuExc->setEnabled(data_.exclusions.ExclusionsEnabled);

  if (QSystemTrayIcon::isSystemTrayAvailable()) cTIcon->show();
  const bool startHidden = MnuStartMin->isChecked();

  LoadExclusions(data_.exclusions);
  LoadFileTypeLists(FileTypeTable);

  BackupPriority = ProcessPriorityOption();
  // Comparing each index with the option checks at most one entry: an option of 3 checks
  // mnuSetPriority[3] and clears the other five.
  for (int i = 0; i < 6; ++i) mnuSetPriority[i]->setChecked(i == BackupPriority);
  const int limit = LogRestrictionsOption();
  for (int i = 0; i < 5; ++i) mnuLogRestrictions[i]->setChecked(i == limit);
  data_.logs.SetRestrictionIndex(limit);

  commandLine_ = commandLine;
  // Set ahead of LoadJobSettings, which is given the same jobFile. RunSelectedJob reads it later
  // to decide whether the scheduler starts again after the run.
  data_.jobFile.StartedFromCommandLine = !commandLine.isEmpty();

  if (LoadJobSettings(data_.JobTable, data_.jobFile)) RefreshJobList();
  LoadLogIndex(data_.logs);
  SetSchedulerEnabled(true);
  Form_Resize();
  // Called once by hand so that the status bar has a time before the timer first fires.
  TimerWake_Timer();

  if (!startHidden)
    show();
  else if (!QSystemTrayIcon::isSystemTrayAvailable())
    showMinimized();  // without a tray a hidden window could never be brought back
}

// Enabling always goes back to the first-tick interval and drops whatever interval the last tick
// had set. RestoreAfterRuns starts the timer directly and so keeps that interval.
void FrmMain::SetSchedulerEnabled(bool enabled) {
  if (enabled) {
    TimerMin->setInterval(kTickFirstMs);
    TimerMin->start();
  } else {
    TimerMin->stop();
  }
}

void FrmMain::ShowProgressPanel(bool visible) {
  sink_->Flush();
  PicLogs->setVisible(visible);
  picPtbFile->setVisible(visible);
}

void FrmMain::TimerWake_Timer() {
  StatusPanel1->setText(Now().toString(QStringLiteral("yyyy 年 MM 月 dd 日 HH 時 mm 分 ss 秒")));
}

void FrmMain::cmdCancel_Click() {
  if (data_.runs.IsBackingUp || runsUnderWay_) data_.runs.CancelBackup = true;
}

// ---------------------------------------------------------------- runs started by hand

void FrmMain::SetRunControlsEnabled(bool enabled) {
  PiclstJob->setEnabled(enabled);
  picToolbar->setEnabled(enabled);
  // The log list belongs to the runs while they write it.
  piclstLog->setEnabled(enabled);
  if (enabled)
    TimerWake->start();
  else
    TimerWake->stop();
}

// Pairs with EndManualRun. From here on IsBackingUp makes TimerMin_Timer and RunHandedJobs return
// at once, and turns another run command into a cancel request.
void FrmMain::BeginManualRun() {
  SetSchedulerEnabled(false);
  data_.runs.IsBackingUp = true;
  SetRunControlsEnabled(false);
  ApplyBackupPriority(BackupPriority);
}

void FrmMain::EndManualRun(bool restartScheduler) {
  EndRunSteps(data_.runs);
  sink_->Flush();  // the emptied status panel shows at once
  SetRunControlsEnabled(true);
  if (restartScheduler) SetSchedulerEnabled(true);
  SaveLogIndexIfChanged(data_.logs);
  // The run's log is all that keeps what it did: one that could not be written is said.
  if (data_.runLog.Failed())
    Prompts().ShowMessage(data_.runLog.FailureText(), MsgIcon::Exclamation);
}

void FrmMain::RunOneJob(int row) {
  BackupJob& job = data_.JobTable[static_cast<size_t>(row)];
  sink_->SetJobName(job.Name);
  // A failing run must still give the window back.
  RunJobSafely(data_, job, OnWindow<BackupJob&>(this, RunJobHook));
}

void FrmMain::RunAllChecked() {
  if (jobModel_->rowCount() == 0) return;
  ShowJobList();
  if (!Prompts().AskYesNo(QStringLiteral("您確定要執行備份清單上已勾選的排程嗎？"), kNoIcon)) {
    PiclstJob->CurrentView()->viewport()->update();
    return;
  }
  if (data_.runs.IsBackingUp || runsUnderWay_) {
    data_.runs.CancelBackup = true;
    return;
  }
  BeginManualRun();
  const quint64 start = TickCountNow();
  // The list is disabled during the runs: its check marks stay as they are now.
  std::vector<int> checked;
  for (int row = 0; row < jobModel_->rowCount() && row < static_cast<int>(data_.JobTable.size());
       ++row)
    if (JobChecked(row)) checked.push_back(row);
  auto ran = std::make_shared<std::vector<int>>();
  StartRuns(
      [this, checked, ran] {
        for (const int row : checked) {
          if (data_.runs.CancelBackup) break;
          CallOnWindow(this, [&] {
            PiclstJob->SelectRow(row);
            SetJobCell(row, 3, GeneralDateText(NowValue()));
          });
          RunOneJob(row);
          ran->push_back(row);
          CallOnWindow(this, [&] {
            const BackupJob& job = data_.JobTable[static_cast<size_t>(row)];
            SetJobCell(row, 3, GeneralDateText(job.LastRun));
            SetJobCell(row, 4, GeneralDateText(job.NextRun));
          });
        }
      },
      [this, ran, start] {
        EndManualRun(true);
        ShowRunResult(StatusPanel2, data_.JobTable, *ran, start);
      });
}

void FrmMain::RunSelectedJob() {
  if (data_.runs.IsBackingUp || runsUnderWay_) {
    data_.runs.CancelBackup = true;
    return;
  }
  const int row = PiclstJob->SelectedRow();
  if (row < 0 || row >= static_cast<int>(data_.JobTable.size())) return;
  BeginManualRun();
  const quint64 start = TickCountNow();
  StartRuns([this, row] { RunOneJob(row); },
            [this, row, start] {
              const BackupJob& job = data_.JobTable[static_cast<size_t>(row)];
              SetJobCell(row, 3, GeneralDateText(job.LastRun));
              SetJobCell(row, 4, GeneralDateText(job.NextRun));
              EndManualRun(!data_.jobFile.StartedFromCommandLine);
              ShowRunResult(StatusPanel2, data_.JobTable, {row}, start);
            });
}

void FrmMain::RestoreSelectedJob() {
  if (data_.runs.IsBackingUp || runsUnderWay_) {
    data_.runs.CancelBackup = true;
    return;
  }
  const int row = PiclstJob->SelectedRow();
  if (row < 0 || row >= static_cast<int>(data_.JobTable.size())) return;
  RestoreHooks hooks;
  hooks.setSchedulerEnabled = OnWindow<bool>(this, [this](bool on) { SetSchedulerEnabled(on); });
  hooks.setControlsEnabled = OnWindow<bool>(this, [this](bool on) { SetRunControlsEnabled(on); });
  hooks.backupPriority = BackupPriority;
  sink_->SetJobName(data_.JobTable[static_cast<size_t>(row)].Name);
  // The controls go before the runs' thread starts, so that nothing is chosen meanwhile.
  SetSchedulerEnabled(false);
  SetRunControlsEnabled(false);
  StartRuns([this, row, hooks] { qv::RestoreSelectedJob(data_, row, hooks); }, {});
}

// ---------------------------------------------------------------- the scheduler tick

void FrmMain::NoteRunStart() { logBeforeRun_ = data_.runLog.FilePath(); }

void FrmMain::NotifyRunEnd(int row) {
  if (!notifier_ || row < 0 || row >= static_cast<int>(data_.JobTable.size())) return;
  const RunNotice notice = NoticeOfRun(data_.JobTable[static_cast<size_t>(row)], logBeforeRun_,
                                       data_.runLog.FilePath(), data_.runLog.FailureText());
  if (notice.failed || NotifySuccessOption()) notifier_->Notify(notice);
}

NamedRunHooks FrmMain::NamedHooks() {
  // Called on the runs' thread; each one touches widgets and runs on the window's thread.
  NamedRunHooks hooks;
  hooks.beforeJob = [this](int row) {
    PiclstJob->SelectRow(row);
    SetJobCell(row, 3, GeneralDateText(NowValue()));
    sink_->SetJobName(data_.JobTable[static_cast<size_t>(row)].Name);
    NoteRunStart();
  };
  hooks.afterJob = [this](int row, const RunCounts&) {
    SetJobCell(row, 3, GeneralDateText(data_.JobTable[static_cast<size_t>(row)].LastRun));
    SetJobCell(row, 4, GeneralDateText(data_.JobTable[static_cast<size_t>(row)].NextRun));
    NotifyRunEnd(row);
  };
  hooks.setSchedulerEnabled = [this](bool on) { SetSchedulerEnabled(on); };
  hooks.beforeJob = OnWindow<int>(this, std::move(hooks.beforeJob));
  hooks.afterJob = OnWindow<int, const RunCounts&>(this, std::move(hooks.afterJob));
  hooks.setSchedulerEnabled = OnWindow<bool>(this, std::move(hooks.setSchedulerEnabled));
  return hooks;
}

void FrmMain::RestoreAfterRuns() {
  // The beep is only for a window that is on screen; one in the tray or minimised stays silent.
  if (isVisible() && !isMinimized()) MsgBeep(kBeepInformation);
  SetRunControlsEnabled(true);
  TimerMin->start();
}

void FrmMain::TimerMin_Timer() {
  if (data_.runs.IsBackingUp || runsUnderWay_) return;
  if (!handedJobs_.isEmpty()) return RunHandedJobs();
  TimerMin->stop();

  // Called on the runs' thread when one is due: each hook runs on the window's thread.
  TickHooks hooks;
  hooks.runJob = OnWindow<BackupJob&>(this, RunJobHook);
  hooks.named = NamedHooks();
  hooks.beforeJob = OnWindow<int>(this, [this, showStart = hooks.named.beforeJob](int row) {
    SetRunControlsEnabled(false);
    showStart(row);
  });
  hooks.afterJob = OnWindow<int>(this, [this](int row) {
    SetJobCell(row, 3, GeneralDateText(data_.JobTable[static_cast<size_t>(row)].LastRun));
    NotifyRunEnd(row);
  });
  hooks.showNextRun = OnWindow<int>(this, [this](int row) {
    SetJobCell(row, 4, GeneralDateText(data_.JobTable[static_cast<size_t>(row)].NextRun));
  });
  hooks.disableWindow = OnWindow<>(this, [this] { SetRunControlsEnabled(false); });
  hooks.restoreWindow = OnWindow<>(this, [this] { RestoreAfterRuns(); });

  const auto finish = [this](const TickOutcome& outcome) {
    if (outcome.skipped) return;
    if (outcome.exitProgram) {
      exitStatus_ = NamedRunStatus(data_.JobTable, outcome.named, false);
      ExitProgram();
      return;
    }
    TimerMin->setInterval(outcome.intervalMs);
    TimerMin->start();
  };
  // A tick that runs nothing is over at once: it stays on the window's thread.
  const DateValue now = NowValue();
  bool runs = !commandLine_.trimmed().isEmpty();
  for (const BackupJob& job : data_.JobTable)
    runs = runs || (job.Active && IsDue(job.NextRun, now));
  if (!runs) {
    finish(SchedulerTick(data_, commandLine_, BackupPriority, hooks));
    return;
  }
  // Nothing is chosen in the window while the tick's runs hold the data.
  SetRunControlsEnabled(false);
  auto outcome = std::make_shared<TickOutcome>();
  StartRuns([this, hooks,
             outcome] { *outcome = SchedulerTick(data_, commandLine_, BackupPriority, hooks); },
            [this, outcome, finish] {
              // Back also when no job came to run after all.
              if (!outcome->exitProgram) SetRunControlsEnabled(true);
              finish(*outcome);
            });
}

// ---------------------------------------------------------------- later starts

void FrmMain::BringToFront() {
  // The main window is hidden while the editor is open, so the editor is the one to raise.
  QWidget* front = editorOpen_ && editor_ ? editor_.data() : this;
  // Hidden into the tray, or minimised where there is none: shown again as it was before.
  if (!front->isVisible()) front->show();
  if (front->isMinimized()) front->showNormal();
  front->raise();
  front->activateWindow();
}

QStringList FrmMain::AcceptHandedJobs(const QStringList& names) {
  // While runs hold the job table, its names as they were when they started.
  const auto known = [this](const QString& name) {
    if (!runsUnderWay_) return FindJobByName(data_.JobTable, name) >= 0;
    for (const QString& job : sessionJobNames_)
      if (job.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QStringList unknown;
  for (const QString& name : names) {
    if (!known(name)) {
      unknown << name;
    } else {
      handedJobs_ << name;
    }
  }
  ScheduleHandedJobs();
  return unknown;
}

void FrmMain::ScheduleHandedJobs() {
  // The zero delay lets the current handler finish first, so AcceptHandedJobs returns its unknown
  // names before any job runs. With the window as context, the call is dropped if the window is
  // destroyed.
  if (!handedJobs_.isEmpty()) QTimer::singleShot(0, this, [this] { RunHandedJobs(); });
}

void FrmMain::RunHandedJobs() {
  // Waits for the run under way and for the editor; the scheduler's timer and the editor's
  // end come back here.
  if (handedJobs_.isEmpty() || data_.runs.IsBackingUp || runsUnderWay_ || editorOpen_ || exiting_)
    return;
  const QStringList names = std::exchange(handedJobs_, {});
  TimerMin->stop();
  data_.runs.IsBackingUp = true;
  data_.runs.CancelBackup = false;
  SetRunControlsEnabled(false);
  NamedRunHooks hooks = NamedHooks();
  hooks.restoreWindow = OnWindow<>(this, [this] { RestoreAfterRuns(); });
  StartRuns(
      [this, names, hooks] {
        // The runs close themselves once a job ran; otherwise only the window comes back.
        if (RunNamedJobs(data_, names, hooks).ran.empty()) hooks.restoreWindow();
        data_.runs.IsBackingUp = false;
      },
      [this] { ScheduleHandedJobs(); });
}

// ---------------------------------------------------------------- the job editor

void FrmMain::SetMainEnabled(bool enabled) {
  centralWidget()->setEnabled(enabled);
  picToolbar->setEnabled(enabled);
}

// The table is saved first because SetDone reads it back from the file when the editor ends;
// unsaved changes would be lost there. A negative index opens the editor without starting an edit.
void FrmMain::OpenJobEditor(int index) {
  SetMainEnabled(false);
  if (TimerMin->isActive()) SetSchedulerEnabled(false);
  SaveJobSettings(data_.JobTable, data_.jobFile);
  const int selected = PiclstJob->SelectedRow();
  QWidget* editor = nullptr;
  if (OpenEditorHook) {
    editor = OpenEditorHook(this, selected, index);
  } else {
    auto* set = new FrmSet(data_.JobTable, data_.jobFile, FileTypeTable, this);
    set->setWindowFlag(Qt::Window, true);
    if (selected >= 0) set->SelectJob(selected);
    if (index >= 0) set->BeginEdit(index);
    connect(set, &FrmSet::closed, this, &FrmMain::EditorClosed);
    editor = set;
  }
  editorOpen_ = true;
  editor_ = editor;
  if (editor) {
    editor->installEventFilter(this);
    connect(editor, &QObject::destroyed, this, &FrmMain::EditorClosed);
    editor->show();
  }
  hide();
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
  // An editor that hides itself without saying so still gives the table back.
  if (watched == editor_ && event->type() == QEvent::Hide) {
    // Checked again from the event loop: by then the closed signal may have done the work, or the
    // editor may be visible again.
    QTimer::singleShot(0, this, [this] {
      if (editorOpen_ && (!editor_ || !editor_->isVisible())) EditorClosed();
    });
  }
  return QMainWindow::eventFilter(watched, event);
}

void FrmMain::EditorClosed() {
  // The closed signal, the destroyed signal and the hide event can all lead here for one editor.
  // Only the first gets past this flag, so the table is reloaded once.
  if (!editorOpen_) return;
  editorOpen_ = false;
  QPointer<QWidget> editor = editor_;
  editor_ = nullptr;
  if (editor) editor->removeEventFilter(this);
  SetDone();
  // Deleted later rather than now, since this may be running inside a signal of the editor itself.
  if (editor) editor->deleteLater();
}

void FrmMain::SetDone() {
  LoadJobSettings(data_.JobTable, data_.jobFile);
  RefreshJobList();
  // An empty job list leaves the scheduler stopped.
  SetSchedulerEnabled(jobModel_->rowCount() > 0);
  show();
  SetMainEnabled(true);
  // Names that arrived during the editing can run now, as EditorClosed clears editorOpen_ before
  // it calls SetDone.
  ScheduleHandedJobs();
}

// ---------------------------------------------------------------- import, export, exit

void FrmMain::ImportSettings() {
  const QString path = ChooseImportFile ? ChooseImportFile(this) : DefaultImportFile(this);
  if (path.isEmpty()) return;
  ImportJobSettings(data_.JobTable, data_.jobFile, path, [this](bool) {
    // Refilled even when nothing loaded: rows of jobs that are gone must not stay.
    RefreshJobList();
    SetSchedulerEnabled(true);
  });
}

void FrmMain::ExportSettings() {
  const QString folder = ChooseExportFolder ? ChooseExportFolder(this) : DefaultExportFolder(this);
  ExportJobSettings(folder);
}

void FrmMain::ExitProgram() {
  // Runs under way stop first; the exit follows once they have ended.
  if (runsUnderWay_) {
    data_.runs.CancelBackup = true;
    connect(this, &FrmMain::runsIdle, this, &FrmMain::ExitProgram,
            static_cast<Qt::ConnectionType>(Qt::SingleShotConnection | Qt::UniqueConnection));
    return;
  }
  // An open job editor closes first, as its close box closes it: it keeps what was applied,
  // and a user who chooses to go on editing stays there, the program running.
  if (editorOpen_ && editor_ && !editor_->close()) return;
  SaveJobSettings(data_.JobTable, data_.jobFile);
  SaveLogIndex(data_.logs);
  exiting_ = true;
  TimerMin->stop();
  TimerWake->stop();
  cTIcon->hide();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible()) w->close();
  close();
  if (QuitHook) QuitHook();
}

}  // namespace qv::ui
