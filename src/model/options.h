#pragma once
// The program options in the per-user settings store (Velmora.ini under the user's
// configuration folder, group "Settings"). Each setter writes at once; a value that is
// absent, cannot be converted or lies outside its range reads as the default. The file
// is kept readable by its owner only, since it holds the default archive password.
#include <QSettings>
#include <QString>
#include <optional>

namespace qv {

// The INI form of the program's settings files (keys as QSettings names them, values as
// text), read and written whole through ParseIniText and IniText.
bool ParseIniText(const QByteArray& bytes, QSettings::SettingsMap& map);
QByteArray IniText(const QSettings::SettingsMap& map);

// The settings file: $XDG_CONFIG_HOME/Velmora.ini. Only a regular file (or none) is used:
// anything else standing there reads as absent and is never written.
QString OptionsFilePath();

// The stored text of a key of group "Settings", or nothing when it is absent or not a
// plain text.
std::optional<QString> StoredOptionText(const QString& key);

// Ostrevo: the program starts when the user logs on (default false).
bool StartWithSystemOption();
void SetStartWithSystemOption(bool on);

// StartMin: the main window starts hidden (default false).
bool StartMinimizedOption();
void SetStartMinimizedOption(bool on);

// NotifySuccess: a desktop notification also for runs that went well (default false; runs
// that fail or are interrupted are always told).
bool NotifySuccessOption();
void SetNotifySuccessOption(bool on);

// ExcEnabled: exclusion rules apply to runs (default false; written "-1" / "0").
bool ExclusionsEnabledOption();
void SetExclusionsEnabledOption(bool on);

// ProcessPriority: priority index 0 (realtime) ... 5 (idle) for scheduled runs (default 3).
constexpr int kNormalPriorityIndex = 3;
int ProcessPriorityOption();
void SetProcessPriorityOption(int index);  // outside 0..5: nothing is written

// LogRestrictions: log list limit index 0 ... 4 (default 3).
int LogRestrictionsOption();
void SetLogRestrictionsOption(int index);  // outside 0..4: nothing is written

// RunWorkers: how many files a run works on at once, 1 ... 64; 1 works on one file after
// the other. Without it a run takes the default for what it writes to:
// - a slow destination, a remote path (kinds 2 and 3) or a file system reached over a
//   network or through a server in user space (NFS, SMB, FUSE such as sshfs, 9p, Ceph ...):
//   kSlowDestinationRunWorkers, whatever the CPUs, since its workers mostly wait on the
//   other end;
// - else one worker per CPU this process may use (its affinity mask, a cgroup CPU quota),
//   1 ... kMaxCpuRunWorkers: more workers than CPUs only take turns on them.
constexpr int kMaxRunWorkers = 64;
constexpr int kMaxCpuRunWorkers = 8;
constexpr int kSlowDestinationRunWorkers = 16;
int DefaultRunWorkers(int usableCpus, bool slowDestination);
// Whether destination is slow: a remote path, or a file system of kind fsKind (statfs's
// f_type, as FileSystemKindOf reads it) that IsSlowFileSystemKind names.
bool IsSlowDestination(const QString& destination, quint32 fsKind);
// The default of this process for a run that writes to destination, and for one that
// writes nothing (the CPUs alone).
int DefaultRunWorkers(const QString& destination);
int DefaultRunWorkers();
// The setting, else the default for destination (or the CPUs alone).
int RunWorkersOption(const QString& destination);
int RunWorkersOption();
void SetRunWorkersOption(int count);  // outside 1..64: nothing is written

// ProtIcon: job list view 0 large icons, 1 small icons, 2 list, 3 details (default 3).
int JobListViewOption();
void SetJobListViewOption(int index);  // outside 0..3: nothing is written

// ProtGlidLine: grid lines in the job list (default false).
bool GridLinesOption();
void SetGridLinesOption(bool on);

// OutWidth0 ... OutWidth10: whether each optional job-list column is shown (default false).
constexpr int kOptionalColumnCount = 11;
bool OptionalColumnOption(int index);  // outside 0..10: false
void SetOptionalColumnOption(int index, bool shown);

// DefaultArchivePassword: the password of jobs that have none ("80962" when absent or
// empty). Never shown to the user.
QString DefaultArchivePassword();
void SetDefaultArchivePassword(const QString& password);

// Applies the start-with-system choice: writes or removes the autostart entry (failures
// ignored), then stores Ostrevo.
void ApplyStartWithSystem(bool on);

}  // namespace qv
