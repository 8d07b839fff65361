/*
 * Shows the program's messages and questions as modal Qt dialogs and turns their results into
 * plain answers. Each dialog asks Owner for its parent at the moment it opens, and blocks the
 * caller until the user has answered. The overdue question and the archive choice are passed on to
 * their own dialogs.
 */
#include "ui/window_prompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ui/archive_picker.h"
#include "ui/overdue_prompt.h"

namespace qv::ui {
namespace {

QMessageBox::Icon BoxIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Question:
      return QMessageBox::Question;
  }
  // Reached only by a value outside the enumerators above.
  return QMessageBox::NoIcon;
}

// Message texts use CR LF; the box wants plain line feeds.
QString BoxText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

// A missing callback, a null window and a hidden window all give no parent, so a dialog opened
// while the main window is hidden stands on its own.
QWidget* WindowPrompter::Owner() const {
  QWidget* w = owner_ ? owner_() : nullptr;
  return (w && w->isVisible()) ? w : nullptr;
}

void WindowPrompter::ShowMessage(const QString& text, MsgIcon icon) {
  QMessageBox box(BoxIcon(icon), kMessageTitle, BoxText(text), QMessageBox::Ok, Owner());
  // Keeps Qt from guessing that a text is rich text and interpreting tags that happen to occur in
  // it.
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("確定"));
  box.exec();
}

bool WindowPrompter::AskYesNo(const QString& text, MsgIcon icon) {
  return Ask(text, icon, QMessageBox::Yes);
}

bool WindowPrompter::AskYesNoDefaultNo(const QString& text, MsgIcon icon) {
  return Ask(text, icon, QMessageBox::No);
}

// defaultButton only decides what Enter chooses. Escape and the close box count as No for both
// variants, so true needs an explicit Yes.
bool WindowPrompter::Ask(const QString& text, MsgIcon icon, int defaultButton) {
  QMessageBox box(BoxIcon(icon), kMessageTitle, BoxText(text), QMessageBox::Yes | QMessageBox::No,
                  Owner());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
  box.setEscapeButton(QMessageBox::No);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
  return box.exec() == QMessageBox::Yes;
}

// The requested kind of sound is ignored, as Qt offers a single beep.
void WindowPrompter::Beep(int) { QApplication::beep(); }

OverdueAnswer WindowPrompter::AskOverdue(const QString& message, const QString& actionText) {
  const OverduePromptResult r = ShowOverduePrompt(Owner(), message, actionText);
  return {r.choseLater, r.timedOut};
}

QString WindowPrompter::ChoosePath(const QString& title, const QStringList& paths) {
  return ChooseArchive(Owner(), title, paths);
}

std::optional<QString> WindowPrompter::AskPassword(const QString& prompt) {
  bool ok = false;
  const QString text = QInputDialog::getText(Owner(), kMessageTitle, BoxText(prompt),
                                             QLineEdit::Password, QString(), &ok);
  // The flag separates a cancelled dialog, which gives nullopt, from an empty password that was
  // confirmed, which gives an empty string.
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace qv::ui
