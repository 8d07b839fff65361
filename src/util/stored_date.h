#pragma once
// The dates of the job table. They are written in one form that reads back the same under
// every locale: the Taiwan general form ("2007/11/23 下午 01:39:58"), which is also what a run
// under the C locale writes. Earlier versions wrote the general form of the locale they ran
// under; such a text is read as every locale would have written it, so that a change of
// locale between two runs loses no date and never takes a day for a month unnoticed.
#include <QString>
#include <optional>
#include <vector>

#include "util/date_value.h"

namespace qv {

// The text a job table stores for a date-time (whole seconds).
QString StoredDateText(DateValue value);

struct StoredDate {
  // Nothing when no form reads the text.
  std::optional<DateValue> value;
  // More than one: the locales that may have written the text read it as different dates
  // (the day and the month in either order). Earliest first; value is one of them.
  std::vector<DateValue> readings;
  // Of several readings, value is the user's locale's; otherwise it is the earliest.
  bool byUserLocale = false;

  bool Uncertain() const { return readings.size() > 1; }
};

// Reads the date texts of one file together, one result per text. A year-first text (the
// stored form, the fixed form) reads exactly. Any other text is read under every locale's
// general form; the locales that cannot read every such text of the file are set aside, since
// one save wrote them all under one locale. What the remaining locales read alike is taken;
// where they differ, the user's locale's reading is taken when it reads every such text too,
// else the earliest, and the result is Uncertain. notAfter, where given and not 0, bounds the
// text at the same position: a reading later than it cannot be the one written (a last run
// after the present), unless every reading of that text is.
std::vector<StoredDate> ReadStoredDates(const std::vector<QString>& texts,
                                        const std::vector<DateValue>& notAfter = {});

}  // namespace qv
