/*
 * Carries calls from another thread to the thread of a context object and brings their results
 * back. Each prompter method wraps the inner prompter's method in a closure; those with an answer
 * go through AnswerOnWindow, the others straight to CallOnWindow.
 */
#include "ui/window_calls.h"

#include <QMetaObject>
#include <QThread>

namespace qv::ui {

void CallOnWindow(QObject* context, const std::function<void()>& f) {
  // A blocking queued call to the caller's own thread would deadlock, so f runs directly here.
  if (QThread::currentThread() == context->thread()) {
    f();
    return;
  }
  // Capturing f by reference works only because the caller is blocked until f has run.
  QMetaObject::invokeMethod(
      context, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

namespace {

// The answer of ask, asked on the thread of context.
template <class Ask>
auto AnswerOnWindow(QObject* context, const Ask& ask) {
  // The answer is created first and assigned on the other thread, so its type must be
  // default-constructible and assignable.
  decltype(ask()) answer{};
  CallOnWindow(context, [&] { answer = ask(); });
  return answer;
}

}  // namespace

void WindowThreadPrompter::ShowMessage(const QString& text, MsgIcon icon) {
  CallOnWindow(context_, [&] { inner_->ShowMessage(text, icon); });
}

bool WindowThreadPrompter::AskYesNo(const QString& text, MsgIcon icon) {
  return AnswerOnWindow(context_, [&] { return inner_->AskYesNo(text, icon); });
}

bool WindowThreadPrompter::AskYesNoDefaultNo(const QString& text, MsgIcon icon) {
  return AnswerOnWindow(context_, [&] { return inner_->AskYesNoDefaultNo(text, icon); });
}

void WindowThreadPrompter::Beep(int type) {
  CallOnWindow(context_, [&] { inner_->Beep(type); });
}

OverdueAnswer WindowThreadPrompter::AskOverdue(const QString& message, const QString& actionText) {
  return AnswerOnWindow(context_, [&] { return inner_->AskOverdue(message, actionText); });
}

QString WindowThreadPrompter::ChoosePath(const QString& title, const QStringList& paths) {
  return AnswerOnWindow(context_, [&] { return inner_->ChoosePath(title, paths); });
}

std::optional<QString> WindowThreadPrompter::AskPassword(const QString& prompt) {
  return AnswerOnWindow(context_, [&] { return inner_->AskPassword(prompt); });
}

}  // namespace qv::ui
