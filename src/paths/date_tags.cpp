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

// One expansion of a text, in a single pass: every "<" opens a segment, every ">" applies
// the table once to every open segment and finishes the first one.
class PairExpansion {
 public:
  explicit PairExpansion(const QString& text) : text_(text) { done_.reserve(text.size()); }

  QString Result() {
    const qsizetype n = text_.size();
    for (qsizetype i = 0; i < n;) {
      const QChar c = text_[i];
      if (c == QLatin1Char('<')) {
        Open();
        ++i;
      } else if (c == QLatin1Char('>') && anyOpen_) {
        Close();
        ++i;
      } else {
        i = Take(i);
      }
    }
    return Finish();
  }

 private:
  QStringView ClosedText(const ClosedSegment& c) const {
    return QStringView(arena_).mid(c.offset, c.length);
  }

  // A "<": the back segment stops taking text and a new one opens.
  void Open() {
    if (!anyOpen_) {
      anyOpen_ = true;
    } else if (back_.text.isEmpty()) {
      ++back_.emptyBefore;  // an empty segment that is no longer the back stays empty
    } else {
      const ClosedSegment segment{arena_.size(), back_.text.size(), back_.inert, back_.emptyBefore};
      arena_ += back_.text;
      closed_.push_back(segment);
      if (segment.Dirty())
        dirty_.push_back(firstClosed_ + static_cast<qsizetype>(closed_.size()) - 1);
      back_ = BackSegment();
    }
  }

  // A ">" while a segment is open: one pass of the table, then the first segment finished.
  void Close() {
    const QDateTime reading = Now();  // one reading per pair, as the definition has it
    if (!dirty_.empty() || back_.Dirty()) Pass(readings_.At(reading));
    if (!closed_.empty()) {
      ClosedSegment& front = closed_.front();
      if (front.emptyBefore > 0) {
        --front.emptyBefore;
      } else {
        done_ += ClosedText(front);
        closed_.pop_front();
        ++firstClosed_;
        if (closed_.empty()) arena_.clear();
      }
    } else if (back_.emptyBefore > 0) {
      --back_.emptyBefore;
    } else {
      done_ += back_.text;
      back_ = BackSegment();
      anyOpen_ = false;
    }
  }

  // The table applied to every open segment that may still change.
  void Pass(const DateTagValues& values) {
    size_t kept = 0;
    for (const qsizetype id : dirty_) {
      if (id < firstClosed_) continue;  // already finished
      ClosedSegment& segment = closed_[static_cast<size_t>(id - firstClosed_)];
      const QString passed = PassedText(ClosedText(segment), segment.inert, values);
      if (segment.offset + segment.length == arena_.size()) {
        arena_.truncate(segment.offset);
      } else {
        segment.offset = arena_.size();
      }
      arena_ += passed;
      segment.length = passed.size();
      if (segment.Dirty()) dirty_[kept++] = id;
    }
    dirty_.resize(kept);
    if (back_.Dirty()) back_.text = PassedText(back_.text, back_.inert, values);
  }

  // A run of ordinary characters from i; returns where it ends.
  qsizetype Take(qsizetype i) {
    const qsizetype n = text_.size();
    qsizetype end = i + 1;
    if (!anyOpen_) {
      while (end < n && text_[end] != QLatin1Char('<')) ++end;
      done_.append(QStringView(text_).mid(i, end - i));
    } else {
      while (end < n && text_[end] != QLatin1Char('<') && text_[end] != QLatin1Char('>')) ++end;
      const bool wasInert = !back_.Dirty();
      back_.text.append(QStringView(text_).mid(i, end - i));
      if (wasInert) back_.inert = InertPrefix(back_.text, back_.inert);
    }
    return end;
  }

  // Segments still open keep their "<" and their text.
  QString Finish() {
    for (const ClosedSegment& segment : closed_) {
      done_ += QString(segment.emptyBefore + 1, QLatin1Char('<'));
      done_ += ClosedText(segment);
    }
    if (anyOpen_) {
      done_ += QString(back_.emptyBefore + 1, QLatin1Char('<'));
      done_ += back_.text;
    }
    return std::move(done_);
  }

  const QString& text_;
  QString done_;
  // The open segments: closed ones (oldest first), then the back one when any is open.
  bool anyOpen_ = false;
  BackSegment back_;
  std::deque<ClosedSegment> closed_;
  QString arena_;                 // texts of the closed segments
  qsizetype firstClosed_ = 0;     // running number of closed_.front()
  std::vector<qsizetype> dirty_;  // running numbers of closed segments that are not inert
  Readings readings_;
};

}  // namespace

QString ExpandDateTags(const QString& text) {
  if (!text.contains(QLatin1Char('<'))) return text;
  if (NamesHoldBrackets()) return ExpandLiterally(text);
  return PairExpansion(text).Result();
}

bool HasDateTags(const QString& path) {
  const qsizetype open = path.indexOf(QLatin1Char('<'));
  return open >= 0 && path.indexOf(QLatin1Char('>'), open + 1) > open;
}

QString DatedRunsBase(const QString& storedPath) {
  if (!HasDateTags(storedPath)) return {};
  const qsizetype open = storedPath.indexOf(QLatin1Char('<'));
  const qsizetype slash = storedPath.lastIndexOf(QLatin1Char('/'), open);
  if (slash < 0 || !storedPath.startsWith(QLatin1Char('/'))) return {};
  return storedPath.left(slash + 1);
}

QString DatedRunFolder(const QString& storedPath, const QString& runPath) {
  if (DatedRunsBase(storedPath).isEmpty() || !runPath.startsWith(QLatin1Char('/'))) return {};
  const qsizetype close = storedPath.lastIndexOf(QLatin1Char('>'));
  const qsizetype end = storedPath.indexOf(QLatin1Char('/'), close);
  // Tags expand to text without "/": the expansion has as many components as the stored text.
  const QString prefix = ExpandDateTags(end < 0 ? storedPath : storedPath.left(end));
  const qsizetype components = prefix.count(QLatin1Char('/'));
  qsizetype cut = -1;
  for (qsizetype i = 0, seen = 0; i < runPath.size(); ++i) {
    if (runPath.at(i) != QLatin1Char('/')) continue;
    if (++seen == components + 1) {
      cut = i;
      break;
    }
  }
  QString folder = cut < 0 ? runPath : runPath.left(cut);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder.size() > 1 ? folder : QString();
}

}  // namespace qv
