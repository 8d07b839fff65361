/*
 * Runs a check on its own thread and shows the report when it is done. The thread touches no
 * widget: it posts the report to the window's thread, where Show joins it, fills the text and
 * emits checked. The destructor requests the cancel and joins, because the thread uses cancel_ and
 * this until it ends.
 */
#include "ui/job_check_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "util/progress_sink.h"

namespace qv::ui {

JobCheckWindow::JobCheckWindow(const QString& title,
                               std::function<JobCheckReport(const CancelFlag*)> check,
                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  // Closing thus destroys the window, and its destructor stops the check.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  lblState = new QLabel(QStringLiteral("處理中，請稍候…"), this);
  txtResult = new QPlainTextEdit(this);
  txtResult->setReadOnly(true);
  txtResult->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(lblState);
  layout->addWidget(txtResult, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(sizeHint());
  // Started last, when the widgets that Show fills exist.
  thread_ = std::thread([this, check = std::move(check)] {
    SilenceProgressHere();
    JobCheckReport report = check(&cancel_);
    // With the window as context, a report still queued when it is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this, report = std::move(report)] { Show(report); }, Qt::QueuedConnection);
  });
}

JobCheckWindow::~JobCheckWindow() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void JobCheckWindow::Show(const JobCheckReport& report) {
  if (thread_.joinable()) thread_.join();
  finished_ = true;
  txtResult->setPlainText(report.lines.join(QLatin1Char('\n')));
  lblState->setText(report.ok ? QStringLiteral("完成。")
                              : QStringLiteral("完成：有需要注意的項目。"));
  Q_EMIT checked();
}

}  // namespace qv::ui
