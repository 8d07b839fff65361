/*
 * Converts log rows to index text and back. Parsing cuts the text at line feeds and hands each
 * line that is not blank to a field scanner; formatting cleans and quotes each field so that the
 * scanner finds the same borders again.
 */
#include "logs/index_record.h"

#include <deque>

namespace qv {
namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Parses the fields of one line [begin, end).
LogRow ParseRecord(QStringView line) {
  LogRow row;
  const qsizetype n = line.size();
  qsizetype i = 0;
  for (int field = 0; field < 8 && i <= n; ++field) {
    while (i < n && IsBlank(line[i])) ++i;
    // For the line "a,b"x, c the quoted branch yields a,b and drops the x; the plain branch then
    // yields c without its blanks. Blanks inside quotes are kept.
    if (i < n && line[i] == QLatin1Char('"')) {
      const qsizetype start = ++i;
      qsizetype close = line.indexOf(QLatin1Char('"'), start);
      if (close < 0) close = n;
      row.fields[field] = line.mid(start, close - start).toString();
      // With an unclosed quote this is n + 1, so the tests below must compare with >= and <, not
      // for equality.
      i = close + 1;
      // Whatever stands between the closing quote and the next comma is dropped.
      while (i < n && line[i] != QLatin1Char(',')) ++i;
    } else {
      qsizetype comma = line.indexOf(QLatin1Char(','), i);
      if (comma < 0) comma = n;
      row.fields[field] = line.mid(i, comma - i).trimmed().toString();
      i = comma;
    }
    if (i >= n) break;
    ++i;  // the comma
  }
  return row;
}

QString CleanField(QString field) {
  // The parser knows no escape for a quote, so the replacement is final: a"b reads back as a'b. A
  // CR LF pair becomes two blanks.
  field.replace(QLatin1Char('"'), QLatin1Char('\''));
  field.replace(QLatin1Char('\r'), QLatin1Char(' '));
  field.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return field;
}

}  // namespace

std::vector<LogRow> ParseLogIndex(const QString& text) {
  std::deque<LogRow> rows;
  const QStringView all(text);
  qsizetype pos = 0;
  while (pos < all.size()) {
    qsizetype end = all.indexOf(QLatin1Char('\n'), pos);
    if (end < 0) end = all.size();
    QStringView line = all.mid(pos, end - pos);
    pos = end + 1;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    rows.push_back(ParseRecord(line));
    // Rows are oldest first, so row 100001 pushes out the first one. The deque makes that cheap,
    // and memory stays bounded however long the text is.
    if (static_cast<int>(rows.size()) > kMaxIndexRows) rows.pop_front();
  }
  return std::vector<LogRow>(std::make_move_iterator(rows.begin()),
                             std::make_move_iterator(rows.end()));
}

QString FormatLogIndex(const std::vector<LogRow>& rows) {
  QString out;
  for (const LogRow& row : rows) {
    for (int f = 0; f < 8; ++f) {
      if (f > 0) out += QLatin1Char(',');
      out += QLatin1Char('"');
      out += CleanField(row.fields[f]);
      out += QLatin1Char('"');
    }
    out += QStringLiteral("\r\n");
  }
  return out;
}

}  // namespace qv
