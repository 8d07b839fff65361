#include "engine/file_decision.h"

#include <fcntl.h>

#include <cerrno>

#include "engine/preview_walk.h"
#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "engine/same_file.h"
#include "logs/run_log.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/name_codec.h"
#include "util/progress_sink.h"
#include "util/run_control.h"
#include "util/text_copy.h"

namespace qv {

namespace {

// Counts a worker's copy reports in its task, for the run's thread to show.
class CountingSink : public ProgressSink {
 public:
  explicit CountingSink(FileTask& task) : task_(task) {}
  int FileCopyProgress(qint64 totalFileSize, qint64 /*totalBytesTransferred*/,
                       qint32 /*streamNumber*/, qint64 /*streamSize*/,
                       qint64 /*streamBytesTransferred*/, qint64 /*chunkSize*/) override {
    task_.size.store(totalFileSize, std::memory_order_relaxed);
    const int made = task_.reports.fetch_add(1, std::memory_order_release) + 1;
    if (made == 1) task_.Begins(totalFileSize);
    // The run's thread shows the copy as it begins, then after every 16 blocks (1 MiB).
    if (made == 1 || made % 16 == 0) task_.Moved();
    return 0;
  }

 private:
  FileTask& task_;
};

// A regular file (by its status st) that the comparison of a differential run takes for the
// source unchanged.
bool UnchangedRegular(const FileSearchRec& source, const FileStatus& st) {
  if (!st.IsRegular()) return false;
  thread_local FileSearchRec r;
  r.Found = r.IsFile = true;
  r.Error = SysError();
  r.IsFolder = r.IsLink = r.IsSpecial = false;
  r.Size = st.size;
  r.Written.Raw = st.modifiedNs;
  r.Written.Invalid = false;
  return IsSameFile(source, r, true);
}

QString DestinationPathOf(const FileTask& t) {
  return t.destinationPath.isEmpty() ? t.destinationFolder + t.source.Name : t.destinationPath;
}

// The source looked up in its folder, for a listing that gave only the entry's type. False
// when it is gone since the listing: such a file was never there for the run.
bool LookUpSource(FileTask& t) {
  FileSearchRec& r = t.source;
  // The record's own texts are handed in: the look-up assigns them to themselves.
  LookUpEntryAt(r.FolderFd >= 0 ? r.FolderFd : AT_FDCWD, r.Name, r.FullPath, r.Folder, r.Kind, r);
  return r.Error != ENOENT;
}

// The text of the file's log line after its time.
void AppendLineTail(QString& out, const FileTask& t) {
  static const QString kUnchanged = QStringLiteral(": 比對檔案 (成功)：");
  static const QString kLeftOut = QStringLiteral(": 排除檔案 (成功)：");
  static const QString kBackupFailed = QStringLiteral(": 備份檔案 (失敗)：");
  static const QString kBackupDone = QStringLiteral(": 備份檔案 (成功)：");
  static const QString kRestoreFailed = QStringLiteral(": 還原檔案 (失敗)：");
  static const QString kRestoreDone = QStringLiteral(": 還原檔案 (成功)：");
  static const QString kInUse = QStringLiteral(" 可能正在使用中...");
  static const QString kLinked = QStringLiteral(": 連結未變更的檔案 (成功)：");
  static const QString kSpecial = QStringLiteral(": 略過特殊檔案 (成功)：");
  const bool backup = t.action == CopyAction::Backup;
  const QString& path = t.source.FullPath;
  switch (t.outcome) {
    case FileTask::Outcome::Unchanged:
      out.append(kUnchanged).append(path);
      return;
    case FileTask::Outcome::Linked:
      out.append(kLinked).append(path);
      return;
    case FileTask::Outcome::OverLimit:
      out.append(kLeftOut).append(path);
      return;
    case FileTask::Outcome::Special:
      out.append(kSpecial).append(path);
      return;
    case FileTask::Outcome::Copied:
      if (t.copy.Failed()) {
        out.append(backup ? kBackupFailed : kRestoreFailed).append(path).append(kInUse);
      } else if (t.copy.Warning) {
        out.append(t.copy.ErrorText);
      } else {
        out.append(backup ? kBackupDone : kRestoreDone).append(path);
      }
      return;
    case FileTask::Outcome::NotTaken:
      break;
  }
}

QString LineTail(const FileTask& t) {
  QString out;
  AppendLineTail(out, t);
  return out;
}

// The file-name strip, appended to out.
void AppendNameStrip(QString& out, const FileTask& t) {
  static const QString kLabel = QStringLiteral("檔案名稱：");
  const QString& path = t.source.FullPath;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  out.append(kLabel);
  if (slash >= 0) out.append(QStringView(path).mid(slash + 1));
}

QString NameStripOf(const FileTask& t) {
  QString out;
  AppendNameStrip(out, t);
  return out;
}

// The file-name strip: the worker's once it is done with the file (before that the worker
// may still be writing it), else made here.
QString NameStrip(const FileTask& t, bool finished) {
  return finished && !t.nameStrip.isEmpty() ? t.nameStrip : NameStripOf(t);
}

// The file's log line; a worker has made its text when the file was decided in flight.
void WriteLine(RunContext& run, const FileTask& t) {
  if (!t.line.isEmpty()) {
    run.LogEncoded(LineTime(), t.line);
  } else {
    run.Log(LineTime() + LineTail(t));
  }
}

// The strips the copy shows before its first block, after the panel is cleared. finished:
// the worker is done with the file.
void DrawCopyStrips(FileTask& t, bool finished) {
  if (t.stripsShown) return;
  t.stripsShown = true;
  ProgressSink& sink = Progress();
  sink.ClearStrips();
  if (t.source.Kind == kPathFtp || t.destinationKind == kPathFtp) return;
  const QString path = DestinationPathOf(t);
  sink.DrawStrip(ProgressSink::Strip::Source, SourceStripText(FolderOf(t.source)));
  sink.DrawStrip(ProgressSink::Strip::Destination,
                 DestinationStripText(t.destinationFolder.isEmpty() ? GetParentFolder(path)
                                                                    : t.destinationFolder));
  sink.DrawStrip(ProgressSink::Strip::FileName, NameStrip(t, finished));
}

// A file the previous run's folder holds unchanged (by the comparison of a differential run)
// gets a further name there instead of a copy. The previous run's file is held open from
// the comparison on, and the new name must be a name of that very file, still unchanged;
// anything else that came to stand there meanwhile goes again and the file is copied. False
// when no link was made (another file system, the link limit).
bool LinkFromPrevious(const FileTask& t, FileSearchRec& d) {
  const int previousFd = t.PreviousFd();
  const int destinationFd = t.DestinationFd();
  const FileSearchRec& s = t.source;
  if (previousFd < 0 || (destinationFd < 0 && !t.dryRun) || t.action != CopyAction::Backup ||
      s.Error || !s.Found || s.IsFolder || s.IsLink || s.IsSpecial)
    return false;
  const QByteArray name = NameToBytes(s.Name);
  sys::Fd held;
  if (sys::OpenFileAt(previousFd, name, O_PATH, 0, held) != 0) return false;
  const SysResult<FileStatus> st = sys::StatFd(held.get());
  if (!st.ok() || !UnchangedRegular(s, *st)) return false;
  if (t.dryRun) return true;
  if (sys::HardLinkAt(previousFd, name, destinationFd, name) != 0) return false;
  const SysResult<FileStatus> made = sys::StatAt(destinationFd, name);
  if (made.ok() && made->id == st->id) {
    const SysResult<FileStatus> now = sys::StatFd(held.get());
    if (now.ok() && UnchangedRegular(s, *now)) return true;
  }
  sys::UnlinkAt(destinationFd, name);
  d.Found = false;
  d.Error = SysError::Of(ENOENT);
  return false;
}

// A preview's line and counts for a file the walk decided.
void NoteInPreview(RunContext& run, const FileTask& t) {
  BackupPreview& p = *run.preview;
  const QString& path = t.source.FullPath;
  switch (t.outcome) {
    case FileTask::Outcome::OverLimit:
      run.Note(QStringLiteral("排除檔案（超過大小限制）：") + path);
      break;
    case FileTask::Outcome::Special:
      run.Note(QStringLiteral("略過特殊檔案：") + path);
      break;
    case FileTask::Outcome::Linked:
      p.linkFiles += 1;
      run.Note(QStringLiteral("連結未變更的檔案：") + path);
      break;
    case FileTask::Outcome::Copied:
      if (t.copy.Failed()) {
        run.Note(QStringLiteral("無法備份：") + path);
      } else if (t.replaces) {
        p.replaceFiles += 1;
        p.replaceBytes += t.copy.BytesCopied;
        run.Note(QStringLiteral("取代：") + path);
      } else {
        p.copyFiles += 1;
        p.copyBytes += t.copy.BytesCopied;
        run.Note(QStringLiteral("複製：") + path);
      }
      break;
    case FileTask::Outcome::Unchanged:
    case FileTask::Outcome::NotTaken:
      break;
  }
}

void ReplayReports(FileTask& t, int upTo) {
  ProgressSink& sink = Progress();
  const qint64 size = t.size.load(std::memory_order_relaxed);
  for (; t.reportsShown < upTo; ++t.reportsShown) {
    const qint64 done = qMin(static_cast<qint64>(t.reportsShown) * kCopyBlockSize, size);
    sink.FileCopyProgress(size, done, 0, size, done, kCopyBlockSize);
  }
}

}  // namespace

std::unique_ptr<FileTask> NewFileTask(std::unique_ptr<FileTask> reuse, const FileSearchRec& listed,
                                      std::shared_ptr<const OpenFolders> folders,
                                      const QString* destinationPath,
                                      const QString& destinationFolder, qint32 destinationKind) {
  std::unique_ptr<FileTask> t = reuse != nullptr ? std::move(reuse) : std::make_unique<FileTask>();
  FileSearchRec& r = t->source;
  r.Error = listed.Error;
  r.Found = listed.Found;
  r.Kind = listed.Kind;
  // The walk's record reuses its own buffers for the next name: these are copied, not shared.
  CopyTextInto(r.FullPath, listed.FullPath);
  r.Folder = listed.Folder;
  CopyTextInto(r.Name, listed.Name);
  r.Attributes = listed.Attributes;
  r.IsFolder = listed.IsFolder;
  r.IsFile = listed.IsFile;
  r.Written = listed.Written;
  r.Size = listed.Size;
  r.IsLink = listed.IsLink;
  r.LinkTarget = listed.LinkTarget;
  r.IsSpecial = listed.IsSpecial;
  r.Mode = listed.Mode;
  // The entry is reached in the walk's own open folder, which the task keeps open.
  r.FolderFd = folders != nullptr ? folders->source.get() : listed.FolderFd;
  r.TypesOnly = listed.TypesOnly;
  t->statSource = listed.TypesOnly && listed.Mode == 0 && !listed.Error;
  t->folders = std::move(folders);
  t->destinationPath = destinationPath != nullptr ? *destinationPath : QString();
  t->destinationFolder = destinationFolder;
  t->destinationKind = destinationKind;
  // What a task reported before decided and showed.
  t->action = CopyAction::Backup;
  t->changedOnly = t->dryRun = t->destinationGone = false;
  t->sizeLimit = -1;
  t->outcome = FileTask::Outcome::NotTaken;
  t->copy.Error = SysError();
  t->copy.Warning = t->copy.SourceGone = false;
  t->copy.ErrorText = QString();
  t->copy.BytesCopied = 0;
  t->replaces = false;
  t->line.resize(0);
  t->nameStrip.resize(0);
  t->reports.store(0, std::memory_order_relaxed);
  t->size.store(0, std::memory_order_relaxed);
  t->stripsShown = false;
  t->reportsShown = 0;
  t->done.store(false, std::memory_order_relaxed);
  t->waiter = nullptr;
  t->batch = nullptr;
  return t;
}

void ExamineFile(FileTask& t, const CancelFlag* cancel, ProgressSink* sink) {
  t.outcome = FileTask::Outcome::NotTaken;
  if (cancel != nullptr && *cancel) return;
  // Copying every file needs no look at either side first: the copy reads the source it
  // opens and learns from the destination's name whether something stands there.
  const int destinationFd = t.DestinationFd();
  const bool blind =
      !t.changedOnly && t.sizeLimit < 0 && destinationFd >= 0 && t.PreviousFd() < 0 && !t.dryRun;
  if (t.statSource && !blind && !LookUpSource(t)) return;
  // The destination's record is the thread's own, reused for every file it decides.
  thread_local FileSearchRec destination;
  FileSearchRec& d = destination;
  if (blind) {
    d.Found = d.IsFolder = false;
    d.Error = SysError();
    d.FolderFd = destinationFd;
    d.Name = t.source.Name;
    d.Folder = t.destinationFolder;
    d.Kind = t.destinationKind;
  } else if (t.source.Error || (t.dryRun && (t.destinationGone || destinationFd < 0))) {
    // (A preview without the destination folder: the run would make it.)
    d = FileSearchRec();
  } else if (destinationFd >= 0) {
    LookUpEntryAt(destinationFd, t.source.Name, QString(), t.destinationFolder, t.destinationKind,
                  d);
  } else {
    LookUpEntry(DestinationPathOf(t), t.destinationFolder, t.destinationKind, d);
  }
  if (sink != nullptr) sink->ClearStrips();
  if (t.source.IsSpecial && !t.source.Error) {
    // A fifo, socket or device has no data to back up: opening it could block or have
    // effects of its own.
    t.outcome = FileTask::Outcome::Special;
  } else if (IsSameFile(t.source, d, t.changedOnly)) {
    t.outcome = FileTask::Outcome::Unchanged;
  } else if (t.sizeLimit >= 0 && t.source.Size > t.sizeLimit) {
    t.outcome = FileTask::Outcome::OverLimit;
  } else if (!d.Found && (!d.Error || d.Error == ENOENT) && LinkFromPrevious(t, d)) {
    t.outcome = FileTask::Outcome::Linked;
  } else if (t.dryRun) {
    // What the copy would do, without it: an unreadable source or a folder in the way is
    // never copied.
    t.outcome = FileTask::Outcome::Copied;
    t.replaces = d.Found;
    t.copy = CopyResult();
    if (t.source.Error)
      t.copy.Error = t.source.Error;
    else if (d.Found && d.IsFolder)
      t.copy.Error = SysError::Of(EISDIR);
    t.copy.BytesCopied = t.source.IsLink ? 0 : qMax<qint64>(0, t.source.Size);
  } else {
    d.FullPath = DestinationPathOf(t);
    t.outcome = FileTask::Outcome::Copied;
    if (sink != nullptr) {
      t.copy = ApiCopyFile(t.source, d, false, sink, cancel);
    } else {
      CountingSink counting(t);
      t.copy = ApiCopyFileData(t.source, d, false, &counting, cancel);
    }
    // A file gone since the listing was never there for the run.
    if (blind && t.copy.SourceGone) t.outcome = FileTask::Outcome::NotTaken;
  }
  if (t.outcome == FileTask::Outcome::NotTaken) return;
  if (sink == nullptr) {
    // In flight: the texts of the report are made here, beside the other workers, in buffers
    // kept from file to file (the line's text in the thread's own, the rest in the task's).
    thread_local QString tail;
    tail.resize(0);
    AppendLineTail(tail, t);
    RunLog::EncodeInto(t.line, tail);
    if (t.outcome != FileTask::Outcome::OverLimit && t.outcome != FileTask::Outcome::Special)
      AppendNameStrip(t.nameStrip, t);
  }
}

void FileTask::Work(const CancelFlag* cancel) { ExamineFile(*this, cancel, nullptr); }
void FileTask::Report(RunContext& run) { ReportFile(run, *this, true); }
void FileTask::ShowProgress() { ShowCopyProgress(*this); }

void ShowCopyProgress(FileTask& t) {
  const int made = t.reports.load(std::memory_order_acquire);
  if (made == 0) return;
  DrawCopyStrips(t, false);
  ReplayReports(t, made);
}

void ReportFile(RunContext& run, FileTask& t, bool replay) {
  if (t.outcome == FileTask::Outcome::NotTaken) return;
  if (run.preview != nullptr) NoteInPreview(run, t);
  RunCounts& counts = run.counts;
  counts.CntSrcFiles += 1;
  ProgressSink& sink = Progress();
  switch (t.outcome) {
    case FileTask::Outcome::Unchanged:
      if (replay) sink.ClearStrips();
      if (t.action == CopyAction::Backup) sink.FileProgressToMaximum();
      WriteLine(run, t);
      sink.DrawStrip(ProgressSink::Strip::Source, SourceStripText(FolderOf(t.source)));
      sink.DrawStrip(ProgressSink::Strip::Destination, DestinationStripText(t.destinationFolder));
      sink.DrawStrip(ProgressSink::Strip::FileName, NameStrip(t, true));
      counts.CntExistFiles += 1;
      break;
    case FileTask::Outcome::OverLimit:
    case FileTask::Outcome::Special:
      if (replay) sink.ClearStrips();
      WriteLine(run, t);
      counts.CntExcFiles += 1;
      break;
    case FileTask::Outcome::Linked:
      if (replay) sink.ClearStrips();
      sink.FileProgressToMaximum();
      WriteLine(run, t);
      counts.CntLinkedFiles += 1;
      break;
    case FileTask::Outcome::Copied:
      if (replay) {
        DrawCopyStrips(t, true);
        ReplayReports(t, t.reports.load(std::memory_order_acquire));
      }
      if (t.copy.Failed()) {
        counts.CntFailedFiles += 1;
      } else if (t.copy.Warning) {
        counts.CntWarnFiles += 1;
      } else {
        counts.CntCopiedFiles += 1;
        counts.CopiedBytes += t.copy.BytesCopied;
      }
      WriteLine(run, t);
      break;
    case FileTask::Outcome::NotTaken:
      break;
  }
  sink.ShowRunTotals(
      {qMax(run.filesFound, qint64(counts.CntSrcFiles)), counts.CntSrcFiles, counts.CopiedBytes});
}

}  // namespace qv
