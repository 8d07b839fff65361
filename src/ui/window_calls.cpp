#include "ui/window_calls.h"

#include <QMetaObject>
#include <QThread>

namespace qv::ui {

void CallOnWindow(QObject* context, const std::function<void()>& f) {
  if (QThread::currentThread() == context->thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(
      context, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

void WindowThreadPrompter::ShowMessage(const QString& text, MsgIcon icon) {
  CallOnWindow(context_, [&] { inner_->ShowMessage(text, icon); });
}

bool WindowThreadPrompter::AskYesNo(const QString& text, MsgIcon icon) {
  bool yes = false;
  CallOnWindow(context_, [&] { yes = inner_->AskYesNo(text, icon); });
  return yes;
}

bool WindowThreadPrompter::AskYesNoDefaultNo(const QString& text, MsgIcon icon) {
  bool yes = false;
  CallOnWindow(context_, [&] { yes = inner_->AskYesNoDefaultNo(text, icon); });
  return yes;
}

void WindowThreadPrompter::Beep(int type) {
  CallOnWindow(context_, [&] { inner_->Beep(type); });
}

OverdueAnswer WindowThreadPrompter::AskOverdue(const QString& message, const QString& actionText) {
  OverdueAnswer answer;
  CallOnWindow(context_, [&] { answer = inner_->AskOverdue(message, actionText); });
  return answer;
}

QString WindowThreadPrompter::ChoosePath(const QString& title, const QStringList& paths) {
  QString path;
  CallOnWindow(context_, [&] { path = inner_->ChoosePath(title, paths); });
  return path;
}

std::optional<QString> WindowThreadPrompter::AskPassword(const QString& prompt) {
  std::optional<QString> password;
  CallOnWindow(context_, [&] { password = inner_->AskPassword(prompt); });
  return password;
}

}  // namespace qv::ui
