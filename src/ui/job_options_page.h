#pragma once
// The job editor's fourth tab "進階設定": how many runs a job keeps, whether unchanged files
// are shared with the previous run's folder, and the mirror deletion guard, each with a short
// explanation under it.
#include <QWidget>

#include "model/job_options.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace qv::ui {

class JobOptionsPage : public QWidget {
  Q_OBJECT
 public:
  explicit JobOptionsPage(QWidget* parent = nullptr);
  void Show(const JobOptions& options);
  JobOptions Value() const;
  void SetControlsEnabled(bool enabled);

  QSpinBox* spnKeepRuns = nullptr;
  QCheckBox* chkLinkUnchanged = nullptr;
  QSpinBox* spnMaxDelete = nullptr;   // 0-100; 0 switches the guard off
  QLabel* lblMaxDeleteOff = nullptr;  // says so beside it

 Q_SIGNALS:
  // The user changed a value.
  void edited();

 private:
  std::vector<QWidget*> controls_;
};

}  // namespace qv::ui
