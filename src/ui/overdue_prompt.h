#pragma once
// The overdue prompt: a missed run is offered for now or later, with a 20-second countdown
// in the title that chooses "立即備份" by itself.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace qv::ui {

class FrmPastDue : public QDialog {
  Q_OBJECT
 public:
  explicit FrmPastDue(QWidget* owner = nullptr);

  // Set by the caller before the prompt is shown.
  QString ActionText;
  // Results.
  bool ChoseLater = false;
  bool TimedOut = false;
  // Countdown ticks so far.
  int TickCount = 0;

  void SetMessage(const QString& text);
  QLabel* lblMsg = nullptr;
  // The countdown in the window too (the title bar may be cut or hidden).
  QLabel* lblCountdown = nullptr;
  QPushButton* btnLater = nullptr;
  QPushButton* btnNow = nullptr;
  QTimer* timDelay = nullptr;

  // One countdown second (the timer's handler).
  void timDelay_Timer();
  bool CountdownRunning() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void Finish(bool later);
};

// Shows the prompt modally and returns its answers.
struct OverduePromptResult {
  bool choseLater = false;
  bool timedOut = false;
};
OverduePromptResult ShowOverduePrompt(QWidget* owner, const QString& message,
                                      const QString& actionText);

}  // namespace qv::ui
