#pragma once
// Calls from a run's thread to the window's: what touches widgets runs on the window's
// thread, and a question the run asks waits there for its answer.
#include <QObject>
#include <functional>

#include "util/prompter.h"

namespace qv::ui {

// Runs f on the thread of context: at once when called there, else on context's event loop,
// the caller waiting until it has run. The window's thread must never wait for the caller.
void CallOnWindow(QObject* context, const std::function<void()>& f);

// The prompter a run's thread asks through: every question goes to the window's thread,
// where inner (the window's prompter, or a test's) answers it.
class WindowThreadPrompter : public Prompter {
 public:
  WindowThreadPrompter(QObject* context, Prompter* inner) : context_(context), inner_(inner) {}

  void ShowMessage(const QString& text, MsgIcon icon) override;
  bool AskYesNo(const QString& text, MsgIcon icon) override;
  bool AskYesNoDefaultNo(const QString& text, MsgIcon icon) override;
  void Beep(int type) override;
  OverdueAnswer AskOverdue(const QString& message, const QString& actionText) override;
  QString ChoosePath(const QString& title, const QStringList& paths) override;
  std::optional<QString> AskPassword(const QString& prompt) override;

 private:
  QObject* context_;
  Prompter* inner_;
};

}  // namespace qv::ui
