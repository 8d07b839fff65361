#include "platform/desktop_open.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace qv {
namespace {

// How long the desktop's helpers may take to answer before the fallback is taken.
constexpr int kAskMs = 5000;

// One request to the desktop; it deletes itself when done.
class OpenRequest : public QObject {
 public:
  OpenRequest(const QString& path, std::function<void()> fallback)
      : QObject(QCoreApplication::instance()), path_(path), fallback_(std::move(fallback)) {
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
    if (fallback_) fallback_();
    Finish();
  }

  void Finish() {
    step_ = Step::Done;
    timer_.stop();
    deleteLater();
  }

  QString path_;
  std::function<void()> fallback_;
  QStringList types_;
  QTimer timer_;
  QProcess* process_ = nullptr;
  Step step_ = Step::Asking;
};

}  // namespace

void OpenWithDefaultApplication(const QString& path, std::function<void()> fallback) {
  new OpenRequest(path, std::move(fallback));
}

}  // namespace qv
