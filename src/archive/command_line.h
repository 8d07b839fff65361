#pragma once
// Command lines as the 7-Zip program reads them: arguments are separated by blanks and tabs
// outside double quotes; every double quote switches quoting on or off and is dropped;
// nothing is escaped.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace qv {

struct CommandToken {
  QString text;     // the argument, quotes removed
  qsizetype begin;  // where its raw text starts in the line
  qsizetype end;    // one past its raw text
};

std::vector<CommandToken> TokenizeCommandLine(QStringView line);
QStringList SplitCommandLine(QStringView line);

// "-p" or "-P" with or without a password after it.
bool IsPasswordSwitch(QStringView argument);

// The line with every password switch that carries a password replaced by "-p***", so that
// it can be shown or kept without the secret.
QString MaskPasswords(const QString& line);

}  // namespace qv
