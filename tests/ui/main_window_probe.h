#pragma once
// What the tests reach of the main window beyond its public operations: its controls by the
// names it gives them, the job list's rows, the state it keeps, the handlers the tests call as
// their events would, and the seams the tests install.
#include <QAction>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <stdexcept>

#include "ui/controls/list_panel.h"
#include "ui/main_window.h"
#include "util/run_control.h"

namespace qv::ui {

class MainWindowProbe {
 public:
  explicit MainWindowProbe(FrmMain& window) : w_(window) {}

  // A control by its object name, which is the window's name for it; an item of a row of
  // items by its index in the row ("tbrButton", 4 is the toolbar's position 4). A name the
  // window does not give fails the test.
  template <class T = QWidget>
  T* Find(const char* name, int index = -1) const {
    const QString full = index < 0 ? QLatin1String(name)
                                   : QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(index);
    T* found = w_.findChild<T*>(full);
    if (found == nullptr) throw std::logic_error("the main window has no " + full.toStdString());
    return found;
  }
  // A toolbar button or a menu item.
  QAction* Action(const char* name, int index = -1) const { return Find<QAction>(name, index); }
  ListPanel* JobList() const { return Find<ListPanel>("PiclstJob"); }
  QTimer* SchedulerTimer() const { return Find<QTimer>("TimerMin"); }
  // The text of the status bar's panel 1 (the clock) or 2 (the last run's result).
  QString StatusText(int panel) const {
    return Find<QLabel>(panel == 1 ? "StatusPanel1" : "StatusPanel2")->text();
  }

  // The job list's rows.
  int JobRows() const { return w_.jobModel_->rowCount(); }
  QString JobCell(int row, int column) const { return w_.JobCell(row, column); }
  bool JobChecked(int row) const { return w_.JobChecked(row); }
  void SetJobChecked(int row, bool checked) const { w_.SetJobChecked(row, checked); }

  // What the window keeps.
  int BackupPriority() const { return w_.BackupPriority; }
  RunControl& Runs() const { return w_.data_.runs; }
  // The window of the last preview or verify opened.
  QWidget* LastJobCheck() const { return w_.LastJobCheck.data(); }

  // Handlers, called as their events call them.
  void SchedulerTick() const { w_.TimerMin_Timer(); }
  void ClockTick() const { w_.TimerWake_Timer(); }
  void PrepareJobMenu() const { w_.PrepareJobMenu(); }
  // A key pressed on the log list: true when the window handled it.
  bool LogKey(int key) const { return w_.lstLog_NotifyKeyDown(key); }

  // The seams: each holds the program's own behaviour until a test sets it.
  auto& RunJobHook() const { return w_.RunJobHook; }
  auto& ChooseImportFile() const { return w_.ChooseImportFile; }
  auto& ChooseExportFolder() const { return w_.ChooseExportFolder; }
  auto& OpenEditorHook() const { return w_.OpenEditorHook; }
  auto& ShowExclusionEditor() const { return w_.ShowExclusionEditor; }
  auto& ShowShortcutWindow() const { return w_.ShowShortcutWindow; }
  auto& OpenLogHook() const { return w_.OpenLogHook; }
  auto& QuitHook() const { return w_.QuitHook; }
  auto& RunsStartedHook() const { return w_.RunsStartedHook; }

 private:
  FrmMain& w_;
};

}  // namespace qv::ui
