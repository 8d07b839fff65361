#pragma once
// Job shortcuts as desktop entry files: a ".desktop" file of Type=Application whose Exec line
// starts the program with job names, quoted and escaped as desktop entries require.
#include <QString>
#include <QStringList>

namespace qv::ui {

struct DesktopLink {
  QString target;         // the program to start
  QStringList arguments;  // passed one by one
  QString workingFolder;  // Path=; empty: none
  QString description;    // Comment=; empty: none
  QString iconPath;       // Icon=; empty: none
  QString dataFolder;     // when set, the program is started with QUORVANE_HOME set to it
};

// One argument of an Exec line: quoted when it holds a reserved character, with the
// characters that quoting requires escaped.
QString QuoteExecArgument(const QString& argument);
// The Exec value as it stands in the file (general escapes and "%%" applied).
QString ExecLineValue(const DesktopLink& link);
// The whole file text; name is the entry's Name=.
QString DesktopEntryText(const DesktopLink& link, const QString& name);

// Writes the entry to linkPath (whole or not at all) and makes it executable for its
// owner, as desktops require before they start an entry. False when the link path or the
// target is empty or the file cannot be written.
bool WriteDesktopLink(const QString& linkPath, const DesktopLink& link);

}  // namespace qv::ui
