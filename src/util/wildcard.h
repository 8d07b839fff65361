#pragma once
// The wildcard comparison of file patterns: "*" any run of characters (also none), "?" any
// one character, "#" any one digit, "[list]" one character of the list, "[!list]" one
// character outside it; everything else literally. Runs in O(name × pattern) time at worst
// and never recurses.
#include <QStringView>

namespace qv {

bool WildcardMatch(QStringView name, QStringView pattern,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive);

}  // namespace qv
