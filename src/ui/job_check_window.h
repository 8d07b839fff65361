#pragma once
// The window that shows a check of a job (the preview of a run, the verify of the latest
// backup). The check reads the disk on a thread of its own, so the program stays responsive;
// closing the window (關閉, Esc or the title bar) stops it. It opens over its owner's window.
#include <QDialog>
#include <functional>
#include <thread>

#include "run/job_checks.h"
#include "util/run_control.h"

class QPlainTextEdit;
class QLabel;

namespace qv::ui {

class JobCheckWindow : public QDialog {
  Q_OBJECT
 public:
  // check: runs on the window's thread with the window's cancel request.
  JobCheckWindow(const QString& title, std::function<JobCheckReport(const CancelFlag*)> check,
                 QWidget* parent = nullptr);
  ~JobCheckWindow() override;

  QPlainTextEdit* txtResult = nullptr;
  QLabel* lblState = nullptr;
  bool Finished() const { return finished_; }
  QSize sizeHint() const override { return {720, 480}; }

 Q_SIGNALS:
  void checked();

 private:
  void Show(const JobCheckReport& report);

  CancelFlag cancel_;
  std::thread thread_;
  bool finished_ = false;
};

}  // namespace qv::ui
