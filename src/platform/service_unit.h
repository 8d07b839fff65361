#pragma once
// The systemd user unit that runs the scheduler without a window (quorvane --service):
// $XDG_CONFIG_HOME/systemd/user/quorvane.service.
#include <QString>
#include <optional>

#include "util/sys_error.h"

namespace qv {

QString ServiceUnitPath();
bool ServiceUnitExists();

// How systemd reads a value. In every kind "%" starts a specifier. Arguments after the
// program expand "$" variables; the program's own path does not, and may not hold a quote or a
// backslash at all; an assignment (Environment) expands no "$" either.
enum class UnitValue { Executable, Argument, Assignment };

// One word of a unit setting, which systemd reads back as exactly value: in double quotes,
// "%" doubled, backslash and double quote escaped, "$" doubled in an argument. Nothing for a
// value with a control character (a line break would end the setting) or a lone surrogate (a
// file name byte that is not text), which a unit file cannot hold, and for an executable with
// a quote or a backslash.
std::optional<QString> QuoteUnitValue(const QString& value, UnitValue kind);

// The unit for the program at programPath, with QUORVANE_HOME set to dataFolder when it is
// not empty. A program path that systemd would refuse to run (quotes, backslashes) is passed
// to /usr/bin/env instead. Nothing when one of them cannot be written.
std::optional<QString> ServiceUnitText(const QString& programPath, const QString& dataFolder);

// True when path names the program as it is started (ProgramPath), links resolved; false for
// a missing program.
bool IsRunningProgram(const QString& path);

// The program the unit's ExecStart starts (the word after /usr/bin/env when it goes through
// it), as written: empty when there is no unit or no such setting.
QString ServiceUnitProgram();
// True when the unit is there and starts another program than the running one (a build
// folder's program after the package was installed, say).
bool ServiceUnitNamesOtherProgram();

struct ServiceUnitChange {
  enum class Result { Written, Removed, Unwritable, Failed };
  Result result = Result::Failed;
  SysError error;  // the failed write or removal
};

// Writes the unit whole (for the running program and, when QUORVANE_HOME is set, its data
// folder) or removes it.
ServiceUnitChange SetServiceUnit(bool enabled);

}  // namespace qv
