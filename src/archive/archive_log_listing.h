#pragma once
// The listing of a new archive in the run log: a table of its entries with their sizes,
// type, dates and CRCs under the archive's name, and the total.
#include <QString>
#include <QtGlobal>

namespace qv {

// "--------------- ------- ---------- -------- ---------- ------------------------------------"
QString ListingRule();
// The archive's name, an empty line, the rule, the column titles, the rule.
QString ListingHeader(const QString& archivePath);
// One entry: 55 columns in which the grouped size ends in column 15, the type in column
// 22, the date and time in column 43 and the CRC in column 53, then the name. A field too
// long for its place pushes the rest to the right instead of being cut.
QString ListingEntryLine(qint64 size, const QString& type, const QString& dateTime,
                         const QString& crc, const QString& name);
// The rule, the total number of entries under the columns, the rule.
QString ListingTotals(qint32 entries);

// MS-DOS date and time words as "2007/05/03 14:05:06"; empty when the date word is 0.
QString DosDateTimeText(quint16 date, quint16 time);
// A CRC as eight upper-case hexadecimal digits: "00001A2B".
QString CrcText(quint32 crc);

}  // namespace qv
