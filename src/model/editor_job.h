#pragma once
// The job editor's rules that are not widgets: the backup modes of the mode list, the
// presets of the preset list, and the checked store of the settings page into the job
// being edited.
#include <QString>
#include <QtGlobal>
#include <vector>

namespace qv {

struct BackupJob;

// The mode list's texts by index (full, differential, mirror, compressed); empty outside 0..3.
constexpr int kBackupModeCount = 4;
QString BackupModeText(int mode);
// The index the mode list shows for a job: 1 for ChangedOnly, else 0; then 2 for Mirror;
// then 3 for Compressed.
int ShownBackupMode(const BackupJob& job);

// The preset list.
// The places a user backs up: the home folder, documents, desktop, pictures, the
// configuration folder, and the Thunderbird and Firefox profiles.
constexpr int kPresetCount = 7;
// The preset's caption in the list; empty outside 0..kPresetCount-1.
QString PresetCaption(int preset);
// The name a preset writes into the name box; empty outside 0..kPresetCount-1.
QString PresetJobName(int preset);
// The source folder a preset writes into the source box, ending with "/": for a program's
// profile, the first of its usual places that exists (else the usual one, which the editor
// then reports as missing); empty outside 0..kPresetCount-1 or when the special folder is
// unknown.
QString PresetSourcePath(int preset);

// The destination text with the blanks before and after each "/" removed (" /" and "/ "
// become "/" until nothing changes).
QString CleanDestinationText(const QString& text);

// True when a job of the table other than the one at ownIndex has this name, without
// regard to case.
bool IsDuplicateJobName(const std::vector<BackupJob>& table, const QString& name, qint32 ownIndex);

// The digits of the size box as a count; empty text gives 0, more than fits gives the
// largest count.
qint32 SizeLimitOfText(const QString& digits);

// What the settings page holds when the job is applied.
struct JobForm {
  QString name;
  QString source;
  QString destination;
  int mode = 0;  // index of the mode list
  bool active = false;
  bool subFolders = false;
  bool createSourceFolder = false;
  bool recycleDeleted = false;
  QString fileTypes;  // the chosen list's patterns, or the typed text
  bool skipFileTypes = false;
  bool limitSize = false;
  QString sizeText;
  bool encrypt = false;
  QString password;
};

enum class JobFormResult {
  Stored,
  UnstorableText,
  EmptyName,
  DuplicateName,
  MissingSource,
  MissingDestination
};

// Stores the page into job in the order of the apply: a name, path or password holding a TAB or a
// line break is refused before anything is stored; then the name (blanks before and after it
// removed, other spaces kept; an empty one ends the apply; a duplicate one is refused), the paths
// (a source folder that does not exist or an empty destination is refused), the flags, then
// NextRun once more by ScheduleNextRun. A refusal leaves what was stored before it; the editor
// tells it (JobFormRefusalText).
JobFormResult StoreJobForm(BackupJob& job, const JobForm& form,
                           const std::vector<BackupJob>& table);

// The message that tells a refusal of StoreJobForm for this form, shown with the information
// beep; empty for Stored and for EmptyName, which ends the apply silently.
QString JobFormRefusalText(JobFormResult result, const JobForm& form);

// Clears the record of what its runs left: RunStart, LastRun, Interrupted and the
// statistics.
void ResetRunInfo(BackupJob& job);

}  // namespace qv
