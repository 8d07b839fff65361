#pragma once
// Reading the job names of the command line: names separated by blanks, names with blanks
// in double quotes, a double quote inside a name written twice, "--" before names that look
// like options.
#include <QString>
#include <QStringList>

namespace qv {

// The names of the command line, in order, up to the first empty name. A line that is
// empty after trimming gives one empty name. The first "--" written without quotes ends the
// options, as on the program's own command line: it is no name.
QStringList ParseCommandLine(const QString& commandLine);

// Reads one name from position (an index into text) and moves position past it and the
// blanks that follow. Gives an empty text at the end of the text.
QString NextCommandToken(const QString& text, qsizetype& position);

}  // namespace qv
