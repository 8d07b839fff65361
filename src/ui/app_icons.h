#pragma once
// The program's icons: the window and tray icon, the icons of the list rows and the
// toolbar's icons.
#include <QIcon>

namespace qv::ui {

QIcon ProgramIcon();
QIcon JobRowIcon();
QIcon LogRowIcon();

enum class ToolIcon { RunChecked, EditJobs, ShowLogs, Options, Export, Import, About, Exit };
QIcon ToolbarIcon(ToolIcon which);

}  // namespace qv::ui
