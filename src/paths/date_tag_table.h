#pragma once
// The replacement table of date tags: what one bracketed token becomes for one reading of
// the clock.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <array>

namespace qv {

// The texts one clock reading puts in for the words of the table, in table order.
struct DateTagValues {
  static constexpr int kSteps = 31;
  std::array<QString, kSteps> replacement;
};

DateTagValues DateTagValuesAt(const QDateTime& reading);

// Applies the 31 replacements in order to the token; words are compared without regard to
// ASCII letter case.
QString ApplyDateTagTable(QStringView token, const DateTagValues& values);

}  // namespace qv
