#pragma once
// The text form of the log index: one record per line, eight fields each written between
// double quotes and separated by commas, lines ended by CR LF.
#include <QString>
#include <vector>

#include "logs/log_index.h"

namespace qv {

// Rows kept when an index holds more records than any limit of the log list allows (only a
// hand-edited file does); the newest are kept.
constexpr int kMaxIndexRows = 100000;

// Reads index text: a line is a record; fields are separated by commas outside double
// quotes; a quote that is never closed runs to the end of the line; missing fields are
// empty and fields after the eighth are ignored; blank lines are skipped. Any text is read
// without failing.
std::vector<LogRow> ParseLogIndex(const QString& text);

// Writes the rows in index form. A field cannot hold a double quote or a line break: a
// double quote becomes "'" and a line break a blank, so every record reads back as one.
QString FormatLogIndex(const std::vector<LogRow>& rows);

}  // namespace qv
