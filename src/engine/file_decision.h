#pragma once
// The decision and copy of one file of a backup or a restore, in two halves: the half that
// works on the disk (looking up both sides, comparing, copying), which one of the run's
// workers may do, and the half that tells of it (the log line, the counts, the progress
// panel), which the run's own thread does in walk order.
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>

#include "engine/file_copier.h"
#include "engine/records.h"
#include "engine/walk_support.h"
#include "engine/work_item.h"
#include "platform/posix_fs.h"

namespace qv {

class CancelFlag;
class ProgressSink;
struct RunContext;

// The open source and destination folders of one walked folder, kept open while any of its
// files is in flight.
struct OpenFolders {
  sys::Fd source;
  sys::Fd destination;
  // The same folder in the previous run's folder, when unchanged files are linked from it.
  sys::Fd previous;
};

struct FileTask final : WorkItem {
  // What to decide.
  FileSearchRec source;                        // FolderFd, when set, lies in folders
  std::shared_ptr<const OpenFolders> folders;  // may be none (a file given by its paths)
  QString destinationPath;                     // empty: destinationFolder + source.Name
  QString destinationFolder;                   // with its "/"
  qint32 destinationKind = kPathLocal;
  CopyAction action = CopyAction::Backup;
  bool changedOnly = false;
  bool statSource = false;  // the listing gave only the type: the source is looked up first
  qint64 sizeLimit = -1;    // a larger source is left out; -1: no limit
  // A preview: decided as in a run, nothing copied or linked. destinationGone: the run would
  // have removed what stands under the name (a mirror removal).
  bool dryRun = false;
  bool destinationGone = false;

  // What was decided.
  // Special: a fifo, socket or device, never opened and passed over.
  enum class Outcome { NotTaken, Unchanged, OverLimit, Copied, Linked, Special };
  Outcome outcome = Outcome::NotTaken;
  CopyResult copy;
  bool replaces = false;  // a preview's copy would replace a destination file
  // Made by a worker: the log line's text after its time (RunLog::Encode), and the file-name
  // strip. Empty: made when the file is reported.
  QByteArray line;
  QString nameStrip;

  // The copy's progress: the reports made so far (report k has min(k blocks, size) bytes).
  std::atomic<int> reports{0};
  std::atomic<qint64> size{0};
  // What the run's thread has shown of the copy so far.
  bool stripsShown = false;
  int reportsShown = 0;

  // The open destination folder, or -1: the destination is looked up by its path.
  int DestinationFd() const { return folders != nullptr ? folders->destination.get() : -1; }
  // The previous run's folder to link unchanged files from, or -1.
  int PreviousFd() const { return folders != nullptr ? folders->previous.get() : -1; }

  // In flight: examined without the sink, reported with the replay of what it showed.
  void Work(const CancelFlag* cancel) override;
  void Report(RunContext& run) override;
  void ShowProgress() override;
};

// A task for a file as the walk listed it in the open folders (none: a file given by its
// paths, with destinationPath): the source as deciding and copying read it, without the
// search's own fields, and where its destination goes. A backup without a size limit until
// the caller says otherwise. reuse: a task reported before, filled anew with its texts'
// buffers kept (none: a new one).
std::unique_ptr<FileTask> NewFileTask(std::unique_ptr<FileTask> reuse, const FileSearchRec& listed,
                                      std::shared_ptr<const OpenFolders> folders,
                                      const QString* destinationPath,
                                      const QString& destinationFolder, qint32 destinationKind);

// The half that works on the disk. With the run's progress sink, the panel is cleared and
// the copy draws and reports as it goes (one file after the other); without it, the copy's
// reports are only counted in the task for the run's thread to show.
void ExamineFile(FileTask& task, const CancelFlag* cancel, ProgressSink* sink);

// The half that tells of it, on the run's thread: the counts and the log line. replay: the
// file was examined without the sink, whose clearing, strips and reports are shown now
// (those of the copy from where ShowCopyProgress left off).
void ReportFile(RunContext& run, FileTask& task, bool replay);

// Shows the progress a file in flight has made so far (its strips once the copy began, and
// its new reports).
void ShowCopyProgress(FileTask& task);

}  // namespace qv
