#include "model/command_line.h"

namespace qv {
namespace {

const QChar kBlank = QLatin1Char(' ');
const QChar kQuote = QLatin1Char('"');

QString TrimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == kBlank) ++begin;
  while (end > begin && text[end - 1] == kBlank) --end;
  return text.mid(begin, end - begin);
}

// "--" written bare, not as or in a quoted name: the end of the options, no name.
bool IsEndOfOptions(const QString& text, qsizetype start) {
  return text.mid(start, 2) == QStringLiteral("--") &&
         (start + 2 == text.size() || text[start + 2] == kBlank);
}

// A name that compares not greater than a single blank ends the list.
bool IsEmptyName(const QString& text) { return QString::compare(text, QStringLiteral(" ")) <= 0; }

}  // namespace

QString NextCommandToken(const QString& text, qsizetype& position) {
  const qsizetype n = text.size();
  if (position < 0) position = 0;
  QString token;
  bool quoted = false;
  while (position < n) {
    const QChar c = text[position];
    if (c == kQuote) {
      if (position + 1 < n && text[position + 1] == kQuote) {
        token += kQuote;
        position += 2;
      } else {
        quoted = !quoted;
        ++position;
      }
    } else if (c == kBlank && !quoted) {
      break;
    } else {
      token += c;
      ++position;
    }
  }
  while (position < n && text[position] == kBlank) ++position;
  return token;
}

QStringList ParseCommandLine(const QString& commandLine) {
  // The reader ends a name at the end of the text as at a blank, so no blank is appended:
  // a quote left open runs to the end of the line without taking a blank along.
  const QString text = TrimBlanks(commandLine);
  if (IsEmptyName(text)) return {QString()};
  QStringList names;
  qsizetype position = 0;
  bool optionsEnded = false;
  for (;;) {
    const qsizetype start = position;
    QString token = NextCommandToken(text, position);
    if (!optionsEnded && IsEndOfOptions(text, start)) {
      optionsEnded = true;
      continue;
    }
    if (IsEmptyName(token)) break;
    names.append(std::move(token));
  }
  return names;
}

}  // namespace qv
