#pragma once
// Everything the core must ask or tell the user goes through the prompter. The main window
// shows dialogs; the headless run writes messages to the standard error stream, answers
// questions with No and cancels requests; tests script the answers.
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

// Title of every message box.
inline const QString kMessageTitle = QStringLiteral("Quorvane 2007 Ver 2.05 專業版");

enum class MsgIcon { Information, Critical, Exclamation, Question };

// Beep types as the system sound codes: 0 default, 16 critical, 32 question,
// 48 exclamation, 64 information.
constexpr int kBeepInformation = 64;

struct OverdueAnswer {
  bool choseLater = false;  // "稍後備份" was pressed
  bool timedOut = false;    // the countdown ran out
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual void ShowMessage(const QString& text, MsgIcon icon) = 0;
  // True only for Yes.
  virtual bool AskYesNo(const QString& text, MsgIcon icon) = 0;
  // The same question with No as the answer a plain Enter gives.
  virtual bool AskYesNoDefaultNo(const QString& text, MsgIcon icon) { return AskYesNo(text, icon); }
  virtual void Beep(int type) = 0;
  // The overdue prompt with its message and the action named in the countdown title.
  virtual OverdueAnswer AskOverdue(const QString& message, const QString& actionText) = 0;
  // A choice among paths; empty when nothing was chosen.
  virtual QString ChoosePath(const QString& title, const QStringList& paths) = 0;
  // A password request; nullopt when cancelled.
  virtual std::optional<QString> AskPassword(const QString& prompt) = 0;
};

// The headless form: messages to the standard error stream, No, cancel.
class HeadlessPrompter : public Prompter {
 public:
  void ShowMessage(const QString& text, MsgIcon icon) override;
  bool AskYesNo(const QString& text, MsgIcon icon) override;
  void Beep(int type) override;
  OverdueAnswer AskOverdue(const QString& message, const QString& actionText) override;
  QString ChoosePath(const QString& title, const QStringList& paths) override;
  std::optional<QString> AskPassword(const QString& prompt) override;
};

Prompter& Prompts();
// Installs a prompter (not owned); nullptr restores the headless one.
void SetPrompter(Prompter* prompter);

// The system sound of the given type.
void MsgBeep(int type);

}  // namespace qv
