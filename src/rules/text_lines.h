#pragma once
// Line and blank handling shared by the readers of the rule files.
#include <QString>
#include <QStringView>

namespace qv {

// The text without the blanks (U+0020) at both ends; other white space stays.
inline QStringView TrimBlanks(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

// Calls fn(QStringView line) for every line of text. Lines end at CR LF, CR or LF; a line
// end at the very end of the text does not begin another line.
template <typename Fn>
void ForEachLine(QStringView text, Fn&& fn) {
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    fn(text.mid(start, i - start));
    if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < n) fn(text.mid(start));
}

}  // namespace qv
