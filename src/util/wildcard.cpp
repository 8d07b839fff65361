#include "util/wildcard.h"

namespace qv {
namespace {

QChar Fold(QChar c, Qt::CaseSensitivity cs) {
  return cs == Qt::CaseSensitive ? c : c.toCaseFolded();
}

// Matches one pattern element at p against the character c. Sets len to the element's
// length in the pattern.
bool MatchOne(QStringView pat, qsizetype p, QChar c, Qt::CaseSensitivity cs, qsizetype& len) {
  const QChar pc = pat[p];
  len = 1;
  if (pc == QLatin1Char('?')) return true;
  if (pc == QLatin1Char('#')) return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (pc == QLatin1Char('[')) {
    qsizetype q = p + 1;
    bool negate = false;
    if (q < pat.size() && pat[q] == QLatin1Char('!')) {
      negate = true;
      ++q;
    }
    const qsizetype close = pat.indexOf(QLatin1Char(']'), q);
    if (close < 0) return Fold(c, cs) == Fold(pc, cs);  // a lone "[" is literal
    len = close - p + 1;
    bool in = false;
    const QChar fc = Fold(c, cs);
    for (qsizetype i = q; i < close; ++i) {
      // Ranges "a-z" as well as single characters.
      if (i + 2 < close && pat[i + 1] == QLatin1Char('-')) {
        QChar lo = Fold(pat[i], cs), hi = Fold(pat[i + 2], cs);
        if (fc >= lo && fc <= hi) in = true;
        i += 2;
      } else if (Fold(pat[i], cs) == fc) {
        in = true;
      }
    }
    return in != negate;
  }
  return Fold(c, cs) == Fold(pc, cs);
}

}  // namespace

bool WildcardMatch(QStringView name, QStringView pat, Qt::CaseSensitivity cs) {
  qsizetype n = 0, p = 0;
  qsizetype starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == QLatin1Char('*')) {
      while (p < pat.size() && pat[p] == QLatin1Char('*')) ++p;
      if (p == pat.size()) return true;
      starP = p;
      starN = n;
      continue;
    }
    qsizetype len = 1;
    if (p < pat.size() && MatchOne(pat, p, name[n], cs, len)) {
      p += len;
      ++n;
      continue;
    }
    if (starP < 0) return false;
    // Let the last "*" take one more character and try again from there.
    p = starP;
    n = ++starN;
  }
  while (p < pat.size() && pat[p] == QLatin1Char('*')) ++p;
  return p == pat.size();
}

}  // namespace qv
