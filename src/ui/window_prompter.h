#pragma once
// The prompter of the windowed program: message boxes titled kMessageTitle, the system
// beep, the overdue prompt, the archive picker and a password dialog, owned by the main
// window when it is shown.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "util/prompter.h"

namespace qv::ui {

// Questions of the main window carry no icon; MsgIcon has no value for that, so this one
// lies outside its named values.
constexpr MsgIcon kNoIcon = static_cast<MsgIcon>(-1);

class WindowPrompter : public Prompter {
 public:
  // owner: the window that owns the dialogs while it is visible (may be null).
  explicit WindowPrompter(std::function<QWidget*()> owner = {}) : owner_(std::move(owner)) {}

  void ShowMessage(const QString& text, MsgIcon icon) override;
  bool AskYesNo(const QString& text, MsgIcon icon) override;
  bool AskYesNoDefaultNo(const QString& text, MsgIcon icon) override;
  void Beep(int type) override;
  OverdueAnswer AskOverdue(const QString& message, const QString& actionText) override;
  QString ChoosePath(const QString& title, const QStringList& paths) override;
  std::optional<QString> AskPassword(const QString& prompt) override;

 private:
  QWidget* Owner() const;
  bool Ask(const QString& text, MsgIcon icon, int defaultButton);
  std::function<QWidget*()> owner_;
};

}  // namespace qv::ui
