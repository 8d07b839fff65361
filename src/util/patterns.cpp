/*
 * Splits the list at each ";" and stops at the first pattern that matches.
 */
#include "util/patterns.h"

#include "util/wildcard.h"

namespace qv {

bool MatchPatterns(QStringView name, QStringView patterns) {
  bool blank = true;
  for (QChar c : patterns) {
    if (!c.isSpace()) {
      blank = false;
      break;
    }
  }
  if (blank) return true;
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = patterns.indexOf(QLatin1Char(';'), start);
    // Blanks around a pattern are kept and must match literally; an empty pattern matches only an
    // empty name.
    QStringView pattern = patterns.mid(start, (end < 0 ? patterns.size() : end) - start);
    if (pattern == QLatin1String("*.*")) pattern = u"*";
    if (WildcardMatch(name, pattern, Qt::CaseSensitive)) return true;
    if (end < 0) return false;
    start = end + 1;
  }
}

}  // namespace qv
