/*
 * One scan splits the line and records where each argument's raw text lies, so masking can replace
 * password switches and copy everything between them unchanged.
 */
#include "archive/command_line.h"

namespace qv {
namespace {
bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
}  // namespace

std::vector<CommandToken> TokenizeCommandLine(QStringView line) {
  std::vector<CommandToken> tokens;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (true) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    CommandToken token{QString(), i, i};
    bool quoted = false;
    // Empty quotes still give a token with empty text; a quote left open takes the rest of the
    // line, blanks included.
    for (; i < n; ++i) {
      const QChar c = line[i];
      if (c == QLatin1Char('"')) {
        quoted = !quoted;
      } else if (!quoted && IsBlank(c)) {
        break;
      } else {
        token.text.append(c);
      }
    }
    token.end = i;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

QStringList SplitCommandLine(QStringView line) {
  QStringList args;
  for (CommandToken& t : TokenizeCommandLine(line)) args.append(std::move(t.text));
  return args;
}

bool IsPasswordSwitch(QStringView argument) {
  return argument.size() >= 2 && argument[0] == QLatin1Char('-') &&
         (argument[1] == QLatin1Char('p') || argument[1] == QLatin1Char('P'));
}

QString MaskPasswords(const QString& line) {
  QString out;
  qsizetype copied = 0;
  for (const CommandToken& t : TokenizeCommandLine(line)) {
    // Tested without quotes, so a quoted switch is masked too; a bare "-p" stays.
    if (!IsPasswordSwitch(t.text) || t.text.size() == 2) continue;
    // For "a -pxy b" the token spans 2 to 6: "a " is copied here, " b" after the loop.
    out.append(QStringView(line).mid(copied, t.begin - copied));
    out.append(QStringLiteral("-p***"));
    copied = t.end;
  }
  out.append(QStringView(line).mid(copied));
  return out;
}

}  // namespace qv
