// Any text with date tags: the expansion agrees with the definition taken literally (pair by
// pair, on the joined text) and stays linear on long texts.
#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "paths/date_tag_table.h"
#include "paths/date_tags.h"
#include "util/clock.h"
#include "util/locale_text.h"

namespace {

int reads = 0;

QString Literal(QString text) {
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open < 0) return text;
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0) return text;
    const QString token = qv::ApplyDateTagTable(QStringView(text).mid(open + 1, close - open - 1),
                                                qv::DateTagValuesAt(qv::Now()));
    text = text.left(open) + token + text.mid(close + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    qv::SetClock(
        [] { return QDateTime(QDate(2007, 5, 3), QTime(14, 9, 26)).addSecs(3671LL * reads++); });
    return true;
  }();
  (void)ready;
  if (size > 65536) return 0;
  if (size == 0) return 0;
  // The first byte picks the locale: names without or with tag letters.
  if (data[0] & 1)
    qv::SetUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  else
    qv::SetUserLocale(
        QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  reads = 0;
  const QString fast = qv::ExpandDateTags(text);
  const int fastReads = reads;
  if (text.size() <= 2048) {
    reads = 0;
    if (Literal(text) != fast || reads != fastReads) std::abort();
  }
  return 0;
}
