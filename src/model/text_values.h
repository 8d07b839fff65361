#pragma once
// Conversions of stored texts to values, shared by the job settings file and the options.
// They never fail loudly: a text that does not convert gives no value, and the caller
// keeps its default.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace qv {

// An integer written in decimal: blanks around it, an optional "+" or "-", then ASCII
// digits only. Values outside the 32-bit range give no value.
std::optional<qint32> ParseInt32Text(QStringView text);

// A Boolean: "True" / "False" in any letter case, or a number (non-zero is true; decimals
// such as "0.5" count as numbers).
std::optional<bool> ParseBoolText(QStringView text);

// The text without the blanks (U+0020) before and after it; other spaces (U+3000, U+00A0,
// TAB, line breaks) are part of the text.
QString TrimBlanks(const QString& text);

// A finite number with "." as the decimal point ("39409.5", "-1.25", "1e3").
std::optional<double> ParseNumberText(QStringView text);

}  // namespace qv
