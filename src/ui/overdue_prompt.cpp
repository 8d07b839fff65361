/*
 * Asks about a missed run in a modal dialog that answers itself when nobody does.
 * ShowOverduePrompt fills in the texts and blocks in exec, while showing the dialog resets the
 * answers and starts a one-second timer. A button press, or the last tick by clicking the default
 * button itself, goes through Finish, which stops the timer and closes the dialog. The answers are
 * then read from the dialog's fields, not from its result code.
 */
#include "ui/overdue_prompt.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/app_icons.h"
#include "util/prompter.h"

namespace qv::ui {
namespace {
constexpr int kCountdownTicks = 20;
}

FrmPastDue::FrmPastDue(QWidget* owner) : QDialog(owner) {
  setWindowTitle(kMessageTitle);
  setWindowIcon(ProgramIcon());
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(true);

  lblMsg = new QLabel(this);
  lblMsg->setWordWrap(true);
  lblMsg->setMinimumWidth(380);
  lblMsg->setTextFormat(Qt::PlainText);
  lblCountdown = new QLabel(this);
  lblCountdown->setTextFormat(Qt::PlainText);
  btnLater = new QPushButton(QStringLiteral("稍後備份"), this);
  btnNow = new QPushButton(QStringLiteral("立即備份"), this);
  btnNow->setDefault(true);
  btnNow->setAutoDefault(true);
  btnLater->setAutoDefault(false);

  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addWidget(lblMsg, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblCountdown);
  buttons->addStretch(1);
  buttons->addWidget(btnNow);
  buttons->addWidget(btnLater);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(14);
  layout->addLayout(top);
  layout->addLayout(buttons);

  timDelay = new QTimer(this);
  timDelay->setInterval(1000);
  connect(timDelay, &QTimer::timeout, this, &FrmPastDue::timDelay_Timer);
  connect(btnLater, &QPushButton::clicked, this, [this] { Finish(true); });
  connect(btnNow, &QPushButton::clicked, this, [this] { Finish(false); });
}

void FrmPastDue::SetMessage(const QString& text) { lblMsg->setText(text); }

bool FrmPastDue::CountdownRunning() const { return timDelay->isActive(); }

// The state is cleared here and not only in the constructor, so a dialog shown a second time
// starts a full countdown with no old answer.
void FrmPastDue::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  TickCount = 0;
  ChoseLater = false;
  TimedOut = false;
  timDelay->start();
  btnNow->setFocus();
}

// The first tick leaves the title alone. Tick 2 shows 20 - 2 = 18 seconds, and tick 20 shows 0 and
// then answers.
void FrmPastDue::timDelay_Timer() {
  ++TickCount;
  if (TickCount >= 2) {
    QString title = QStringLiteral("Quorvane將於 ") + QString::number(kCountdownTicks - TickCount) +
                    QStringLiteral(" 秒後將會立即執行【%action%】");
    title.replace(QStringLiteral("%action%"), ActionText);
    setWindowTitle(title);
    lblCountdown->setText(title);
  }
  if (TickCount >= kCountdownTicks) {
    timDelay->stop();
    // Must be set before the click, because click() runs Finish synchronously and the dialog is
    // closed when it returns.
    TimedOut = true;
    btnNow->click();
  }
}

void FrmPastDue::closeEvent(QCloseEvent* event) {
  // The close box does nothing: the user answers with a button.
  if (isVisible()) event->ignore();
}

void FrmPastDue::reject() {
  // Escape is the close box's keyboard twin: ignored as well.
}

void FrmPastDue::mousePressEvent(QMouseEvent* event) {
  // A click on the background stops the countdown for good.
  timDelay->stop();
  QDialog::mousePressEvent(event);
}

// Both answers close with Accepted; only ChoseLater tells them apart.
void FrmPastDue::Finish(bool later) {
  ChoseLater = later;
  timDelay->stop();
  done(QDialog::Accepted);
}

OverduePromptResult ShowOverduePrompt(QWidget* owner, const QString& message,
                                      const QString& actionText) {
  FrmPastDue prompt(owner);
  prompt.ActionText = actionText;
  prompt.SetMessage(message);
  prompt.exec();
  return {prompt.ChoseLater, prompt.TimedOut};
}

}  // namespace qv::ui
