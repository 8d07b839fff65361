#include "ui/log_viewer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "logs/run_log_text.h"
#include "util/prompter.h"
#include "util/sys_error.h"

namespace qv::ui {

LogViewer::LogViewer(const QString& path, const QString& text, bool truncated, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("LogViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("日誌檔 - %1").arg(QFileInfo(path).fileName()));
  auto* layout = new QVBoxLayout(this);
  lblNote = new QLabel(this);
  lblNote->setTextFormat(Qt::PlainText);
  lblNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblNote->setText(truncated ? QStringLiteral("%1\n日誌檔太大，只顯示開頭的 %2 MB。")
                                   .arg(path)
                                   .arg(kShownLogBytes / (1024 * 1024))
                             : path);
  txtLog = new QPlainTextEdit(this);
  txtLog->setReadOnly(true);
  txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtLog->setPlainText(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(lblNote);
  layout->addWidget(txtLog, 1);
  layout->addWidget(buttons);
}

void ShowLogViewer(QWidget* parent, const QString& path) {
  const RunLogText log = ReadRunLogText(path);
  if (log.error != 0) {
    Prompts().ShowMessage(
        QStringLiteral("無法開啟日誌檔 %1：%2").arg(path, SysError::Of(log.error).text()),
        MsgIcon::Exclamation);
    return;
  }
  auto* viewer = new LogViewer(path, log.text, log.truncated, parent);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
}

namespace {

// How long the desktop's helpers may take to answer before the program shows the log itself.
constexpr int kAskMs = 5000;

// One request to the desktop: asks xdg-mime for the default application of the file's type
// (then of each broader type), opens the file with xdg-open when one is named, and falls back
// to the program's viewer when there is none, a helper is missing, fails or does not answer.
class LogOpenRequest : public QObject {
 public:
  LogOpenRequest(QWidget* parent, const QString& path)
      : QObject(qApp), parent_(parent), path_(path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    types_ << type.name() << type.allAncestors();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (step_ == Step::Asking) {
        Fallback();
      } else if (step_ == Step::Opening) {
        LeaveOpenerRunning();
      }
    });
    AskNext();
  }

 private:
  enum class Step { Asking, Opening, Done };

  void AskNext() {
    if (types_.isEmpty()) return Fallback();
    step_ = Step::Asking;
    process_ = Start(QStringLiteral("xdg-mime"),
                     {QStringLiteral("query"), QStringLiteral("default"), types_.takeFirst()});
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
      const bool named = status == QProcess::NormalExit && code == 0 &&
                         !process_->readAllStandardOutput().trimmed().isEmpty();
      Drop();
      if (named) {
        Open();
      } else {
        AskNext();
      }
    });
  }

  void Open() {
    step_ = Step::Opening;
    process_ = Start(QStringLiteral("xdg-open"), {path_});
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
      const bool failed = status != QProcess::NormalExit || code != 0;
      Drop();
      if (failed) return Fallback();
      Finish();
    });
  }

  // xdg-open may stay until the application it started ends: once it has run for a while
  // without failing, it is left to run, past the program's own end if need be.
  void LeaveOpenerRunning() {
    QProcess* opener = process_;
    opener->disconnect(this);
    opener->setParent(nullptr);
    connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    process_ = nullptr;
    Finish();
  }

  QProcess* Start(const QString& program, const QStringList& arguments) {
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;
      Drop();
      Fallback();
    });
    timer_.start(kAskMs);
    process->start(program, arguments);
    return process;
  }

  // Ends the helper in hand (if still running) and forgets it.
  void Drop() {
    timer_.stop();
    if (!process_) return;
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(1000);
    }
    process->deleteLater();
  }

  void Fallback() {
    if (step_ == Step::Done) return;
    Drop();
    ShowLogViewer(parent_, path_);
    Finish();
  }

  void Finish() {
    step_ = Step::Done;
    timer_.stop();
    deleteLater();
  }

  QPointer<QWidget> parent_;
  QString path_;
  QStringList types_;
  QTimer timer_;
  QProcess* process_ = nullptr;
  Step step_ = Step::Asking;
};

}  // namespace

void OpenRunLog(QWidget* parent, const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return ShowLogViewer(parent, path);
  new LogOpenRequest(parent, path);
}

}  // namespace qv::ui
