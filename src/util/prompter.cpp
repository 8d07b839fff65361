/*
 * Holds the process-wide prompter pointer and its headless fallback. Prompts() looks the pointer
 * up on each call, so a change takes effect at the next one.
 */
#include "util/prompter.h"

#include <cstdio>

namespace qv {
namespace {
Prompter*& Current() {
  static Prompter* p = nullptr;
  return p;
}
void ToStderr(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fprintf(stderr, "%s\n", bytes.constData());
  std::fflush(stderr);
}
}  // namespace

void HeadlessPrompter::ShowMessage(const QString& text, MsgIcon) {
  QString flat = text;
  // Keeps a message with CR LF breaks on one output line; a lone line feed stays.
  flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  ToStderr(flat);
}
bool HeadlessPrompter::AskYesNo(const QString& text, MsgIcon icon) {
  // The question is still printed, so the output shows what was answered with No.
  ShowMessage(text, icon);
  return false;
}
void HeadlessPrompter::Beep(int) {}
OverdueAnswer HeadlessPrompter::AskOverdue(const QString&, const QString&) { return {false, true}; }
QString HeadlessPrompter::ChoosePath(const QString&, const QStringList&) { return {}; }
std::optional<QString> HeadlessPrompter::AskPassword(const QString&) { return std::nullopt; }

Prompter& Prompts() {
  static HeadlessPrompter headless;
  return Current() ? *Current() : headless;
}
void SetPrompter(Prompter* prompter) { Current() = prompter; }
void MsgBeep(int type) { Prompts().Beep(type); }

}  // namespace qv
