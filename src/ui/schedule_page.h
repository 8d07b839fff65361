#pragma once
// The job editor's timetable page "備份時間": the panel FamTime1 with the interval kind, the
// five sentences whose count boxes share one place, the start date and time, and the
// refused week days.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QTimeEdit;

namespace qv {
struct BackupJob;
}

namespace qv::ui {

class SchedulePage : public QWidget {
  Q_OBJECT
 public:
  explicit SchedulePage(QWidget* parent = nullptr);

  // Refills the count boxes and shows the job's timetable; enables the panel. (The editor
  // marks its table changed itself.)
  void ShowSchedule(const BackupJob& job);
  // Checks the page and stores it into the job; on success the panel is disabled. A
  // refusal shows its message and stores nothing.
  bool ApplyTimetable(BackupJob& job);
  // Every control of the page, as the editor enables its editing controls.
  void SetControlsEnabled(bool enabled);
  // The panel itself.
  void SetPanelEnabled(bool enabled) { setEnabled(enabled); }

  // Shows the sentence and count box of the chosen kind, hides the other four.
  void ComTime_Click();

  QLabel* LblTime = nullptr;
  QComboBox* ComTime = nullptr;
  QLabel* Lb[5] = {};           // the sentences of the five kinds
  QComboBox* CountBox[5] = {};  // cboMins, cboHours, cboDays, cboWeeks, cboMonths
  QLabel* Label21 = nullptr;
  QLabel* Label5 = nullptr;
  QDateEdit* picDate = nullptr;
  QLabel* Label6 = nullptr;
  QTimeEdit* picTime = nullptr;
  QGroupBox* Frame1 = nullptr;
  QCheckBox* chkDOW[8] = {};  // 1 ... 7

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceSentences();
  QWidget* sentenceHost_ = nullptr;
};

}  // namespace qv::ui
