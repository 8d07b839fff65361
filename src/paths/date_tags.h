#pragma once
// Date tags in paths: "<yy>-<mm>-<dd>" becomes "07-05-03".
#include <QString>

namespace qv {

// Replaces the first bracket pair by its expansion (the clock read afresh for each pair) and
// goes on with the joined text until no "<" is followed by a ">". Runs in time linear in the
// text (for locales whose names hold no angle brackets) and needs no recursion.
QString ExpandDateTags(const QString& text);

}  // namespace qv
