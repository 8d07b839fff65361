#pragma once
// Date tags in paths: "<yy>-<mm>-<dd>" becomes "07-05-03".
#include <QString>

namespace qv {

// Replaces the first bracket pair by its expansion (the clock read afresh for each pair) and
// goes on with the joined text until no "<" is followed by a ">". Runs in time linear in the
// text (for locales whose names hold no angle brackets) and needs no recursion.
QString ExpandDateTags(const QString& text);

// The path holds a date tag: a "<" followed somewhere by a ">".
bool HasDateTags(const QString& path);

// Where the runs of a destination with date tags go: the folder before the first component
// that holds a tag, with its "/" ("/bak/<yyyy>/<mm><dd>/x/" gives "/bak/"); empty without a
// tag or when that folder is not an absolute path.
QString DatedRunsBase(const QString& storedPath);

// The folder of one run: the run path (the stored path as it was expanded for the run) cut
// after as many components as the stored path has up to the one with its last tag, without
// a trailing "/" ("/bak/2007/0503" for the path above); empty without a tag.
QString DatedRunFolder(const QString& storedPath, const QString& runPath);

}  // namespace qv
