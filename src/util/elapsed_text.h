#pragma once
// How long a run took, as the run log states it.
#include <QString>
#include <QtGlobal>

namespace qv {

// Milliseconds of the tick count since start (the count wraps as the clock's does).
quint64 ElapsedTicks(quint64 start);
// "850 奈秒", "12.345 秒", "3 分, 1 秒", "1,234 分, 5.500 秒".
QString ElapsedText(quint64 milliseconds);

}  // namespace qv
