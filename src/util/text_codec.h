#pragma once
// The system code page of the program's own text files.
#include <QByteArray>
#include <QString>

namespace qv {

QByteArray ToSystemCodePage(const QString& text);
QString FromSystemCodePage(const QByteArray& bytes);

}  // namespace qv
