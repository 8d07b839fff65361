#include "paths/date_tags.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <vector>

#include "paths/date_tag_table.h"
#include "util/clock.h"
#include "util/locale_text.h"

// How the expansion stays linear.
//
// Step by step, the text is: a finished part without "<", then "<" A1 "<" A2 ... "<" Am,
// then what has not been read yet, where no Ai holds "<" or ">". The next ">" read closes
// the pair opened by the first "<": its token is A1 "<" ... "<" Am. No word of the table
// holds "<" and no replacement puts one in (names are checked), so the table works on each
// Ai separately, and the joined text has R(A1) in the finished part and R(A2) ... R(Am) as
// the open segments. Every ">" is thus one pass of the table over all open segments; the
// segments form a queue (finished at the front, new text appended at the back). Empty
// segments are only counted, and the texts of the segments before the back one share one
// buffer, so that memory stays a small multiple of the text.
//
// Most passes change nothing. A text without a single-letter tag (d y m n h s w x q, either
// case), without a marker and without "jjj" holds no word of the table at all ("jjj" is the
// only word without a single-letter tag), so the table leaves it alone. A segment keeps the
// length of such an inert prefix. A pass can change an inert prefix only through a word
// that starts inside it and ends after it; the part inside holds no single-letter tag, so
// the word is "jjj" or "julian" and the part is at most "jj" or "julia". Only those two
// steps can do it, once each, so the first (length - 7) characters of the inert prefix
// never change and the table need only see the rest. A pass leaves the segment inert again
// unless a name put in holds a tag letter, so every character is worked on a bounded number
// of times.
namespace qv {
namespace {

constexpr qsizetype kUntouchable = 8;  // > 2 + 5: what "jjj" and "julian" can reach back

// A single-letter tag of the table (either case) or a marker.
bool IsTagChar(QChar c) {
  const char16_t u = c.unicode();
  if (u == 1 || u == 2) return true;
  const char16_t lower = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
  return std::u16string_view(u"dymnhswxq").find(lower) != std::u16string_view::npos;
}

bool IsJ(QChar c) { return c == QLatin1Char('j') || c == QLatin1Char('J'); }

// Length of the longest prefix holding no word of the table, when text[0, known) holds
// none.
qsizetype InertPrefix(QStringView text, qsizetype known) {
  qsizetype i = std::max<qsizetype>(0, known - 2);  // a run of "j" may go on across it
  int jRun = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (IsTagChar(c)) return i;
    if (IsJ(c)) {
      if (++jRun == 3) return i;
    } else {
      jRun = 0;
    }
  }
  return text.size();
}

// The segment that takes new text: the last open one.
struct BackSegment {
  QString text;
  qsizetype inert = 0;        // text[0, inert) holds no word of the table
  qsizetype emptyBefore = 0;  // open empty segments standing right before this one
  bool Dirty() const { return inert < text.size(); }
};

// An open segment that takes no more text; its text lies in the arena of closed texts, so
// that a long run of small segments costs a few words each.
struct ClosedSegment {
  qsizetype offset = 0;
  qsizetype length = 0;
  qsizetype inert = 0;
  qsizetype emptyBefore = 0;
  bool Dirty() const { return inert < length; }
};

// The new text of a segment after one pass: the part that no pass can change, then the
// table applied to the rest. Sets inert for the new text.
QString PassedText(QStringView text, qsizetype& inert, const DateTagValues& values) {
  const qsizetype keep = std::max<qsizetype>(0, inert - kUntouchable);
  QString out = text.left(keep).toString();
  out += ApplyDateTagTable(text.mid(keep), values);
  inert = InertPrefix(out, keep);
  return out;
}

// The clock readings of one expansion; the table is worked out again only when the second
// changes.
class Readings {
 public:
  const DateTagValues& At(const QDateTime& t) {
    const QTime time = t.time();
    const QDate date = t.date();
    if (!valid_ || date != date_ || time.hour() != time_.hour() ||
        time.minute() != time_.minute() || time.second() != time_.second()) {
      values_ = DateTagValuesAt(t);
      date_ = date;
      time_ = time;
      valid_ = true;
    }
    return values_;
  }

 private:
  bool valid_ = false;
  QDate date_;
  QTime time_;
  DateTagValues values_;
};

bool NamesHoldBrackets() {
  static QLocale checked;
  static bool known = false, holdsBrackets = false;
  if (known && checked == UserLocale()) return holdsBrackets;
  auto holds = [](const QString& s) {
    return s.contains(QLatin1Char('<')) || s.contains(QLatin1Char('>'));
  };
  holdsBrackets = false;
  for (int d = 1; d <= 7; ++d) holdsBrackets = holdsBrackets || holds(DayName(d, true));
  for (int m = 1; m <= 12; ++m) holdsBrackets = holdsBrackets || holds(MonthName(m, true));
  checked = UserLocale();
  known = true;
  return holdsBrackets;
}

// The definition taken literally, for locales whose names could open or close a pair.
QString ExpandLiterally(QString text) {
  Readings readings;
  qsizetype from = 0;  // the text before the first "<" never changes again
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1Char('<'), from);
    if (open < 0) return text;
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0) return text;
    const QString token =
        ApplyDateTagTable(QStringView(text).mid(open + 1, close - open - 1), readings.At(Now()));
    text = text.left(open) + token + text.mid(close + 1);
    from = open;
  }
}

}  // namespace

QString ExpandDateTags(const QString& text) {
  if (!text.contains(QLatin1Char('<'))) return text;
  if (NamesHoldBrackets()) return ExpandLiterally(text);

  const qsizetype n = text.size();
  QString done;
  done.reserve(n);
  // The open segments: closed ones (oldest first), then the back one when any is open.
  bool anyOpen = false;
  BackSegment back;
  std::deque<ClosedSegment> closed;
  QString arena;                 // texts of the closed segments
  qsizetype firstClosed = 0;     // running number of closed.front()
  std::vector<qsizetype> dirty;  // running numbers of closed segments that are not inert
  Readings readings;

  auto closedText = [&](const ClosedSegment& c) {
    return QStringView(arena).mid(c.offset, c.length);
  };

  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == QLatin1Char('<')) {
      if (!anyOpen) {
        anyOpen = true;
      } else if (back.text.isEmpty()) {
        ++back.emptyBefore;  // an empty segment that is no longer the back stays empty
      } else {
        const ClosedSegment segment{arena.size(), back.text.size(), back.inert, back.emptyBefore};
        arena += back.text;
        closed.push_back(segment);
        if (segment.Dirty())
          dirty.push_back(firstClosed + static_cast<qsizetype>(closed.size()) - 1);
        back = BackSegment();
      }
      ++i;
    } else if (c == QLatin1Char('>') && anyOpen) {
      const QDateTime reading = Now();  // one reading per pair, as the definition has it
      if (!dirty.empty() || back.Dirty()) {
        const DateTagValues& values = readings.At(reading);
        size_t kept = 0;
        for (const qsizetype id : dirty) {
          if (id < firstClosed) continue;  // already finished
          ClosedSegment& segment = closed[static_cast<size_t>(id - firstClosed)];
          const QString passed = PassedText(closedText(segment), segment.inert, values);
          if (segment.offset + segment.length == arena.size()) {
            arena.truncate(segment.offset);
          } else {
            segment.offset = arena.size();
          }
          arena += passed;
          segment.length = passed.size();
          if (segment.Dirty()) dirty[kept++] = id;
        }
        dirty.resize(kept);
        if (back.Dirty()) back.text = PassedText(back.text, back.inert, values);
      }
      // The segment after the first "<" is finished.
      if (!closed.empty()) {
        ClosedSegment& front = closed.front();
        if (front.emptyBefore > 0) {
          --front.emptyBefore;
        } else {
          done += closedText(front);
          closed.pop_front();
          ++firstClosed;
          if (closed.empty()) arena.clear();
        }
      } else if (back.emptyBefore > 0) {
        --back.emptyBefore;
      } else {
        done += back.text;
        back = BackSegment();
        anyOpen = false;
      }
      ++i;
    } else {
      // A run of ordinary characters.
      qsizetype end = i + 1;
      if (!anyOpen) {
        while (end < n && text[end] != QLatin1Char('<')) ++end;
        done.append(QStringView(text).mid(i, end - i));
      } else {
        while (end < n && text[end] != QLatin1Char('<') && text[end] != QLatin1Char('>')) ++end;
        const bool wasInert = !back.Dirty();
        back.text.append(QStringView(text).mid(i, end - i));
        if (wasInert) back.inert = InertPrefix(back.text, back.inert);
      }
      i = end;
    }
  }

  for (const ClosedSegment& segment : closed) {
    done += QString(segment.emptyBefore + 1, QLatin1Char('<'));
    done += closedText(segment);
  }
  if (anyOpen) {
    done += QString(back.emptyBefore + 1, QLatin1Char('<'));
    done += back.text;
  }
  return done;
}

}  // namespace qv
