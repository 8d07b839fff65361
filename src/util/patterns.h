#pragma once
// File pattern lists: wildcard patterns (wildcard.h) separated by ";".
#include <QString>
#include <QStringView>

namespace qv {

// True when the name matches one pattern of the list, tried in order against the whole name
// with letters compared case-sensitively; "*.*" counts as "*". A list that is empty or only
// blanks matches everything.
bool MatchPatterns(QStringView name, QStringView patterns);

}  // namespace qv
