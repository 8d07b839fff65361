#pragma once
// The files of one walk that are being worked on. Each file the walk takes up goes to one of
// the run's workers, and each is reported (log line, counts, progress panel) in the order the
// walk took them up, so that a run with many files in flight tells exactly what a run of one
// file after the other tells. The other lines the walk writes meanwhile wait behind the files
// taken up before them. With one worker, each file is decided and reported as it is taken up.
//
// The walk and the reports run on the run's own thread, which sleeps while it waits for a
// worker.
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/file_decision.h"
#include "engine/run_context.h"
#include "engine/work_item.h"

namespace qv {

class WorkPool;

class FilesInFlight : public LineHolder {
 public:
  // Works with the given number of workers (0: run.settings.workers; 1 or less: one file
  // after the other) and holds the run's lines while files are in flight.
  explicit FilesInFlight(RunContext& run, int workers = 0);
  // Finishes.
  ~FilesInFlight();
  FilesInFlight(const FilesInFlight&) = delete;
  FilesInFlight& operator=(const FilesInFlight&) = delete;

  // The open folders of a folder the walk enters. While files in flight hold many folders
  // open, the walk first waits for some of them.
  std::shared_ptr<OpenFolders> NewFolders();
  // A task for the next file to take up: one reported before, kept with its buffers, or a
  // new one.
  std::unique_ptr<FileTask> SpareTask();
  // Takes up one file.
  void Take(std::unique_ptr<FileTask> task);
  // Hands out another piece of the run; returns its number (see WaitFor).
  quint64 Hand(std::unique_ptr<WorkItem> item);
  // Waits until the piece of that number is reported.
  void WaitFor(quint64 number);
  // Has a worker do job before the pieces still waiting (the walk reading ahead); false when
  // there are no workers.
  bool Ahead(std::function<void()> job);
  // The folders read ahead and still held (each holds two descriptors), which the walk keeps
  // few however deep the tree.
  std::atomic<int>& FoldersAhead() { return foldersAhead_; }
  // Reports the files done at the front and shows the progress of the first one still in
  // flight; never waits.
  void ReportReady();
  // Hands the files taken up so far to the workers (the walk calls it at the end of each
  // folder's files; a full batch goes by itself).
  void Dispatch();
  // Waits for every file in flight, reporting each, and ends the workers.
  void Finish();

  bool Hold(const QString& line, bool note) override;

 private:
  struct Entry {
    std::unique_ptr<WorkItem> item;  // none: a held line
    QString line;
    quint64 number = 0;
    bool note = false;  // a line of a preview
  };
  void Enqueue(std::unique_ptr<WorkItem> item);
  void ReportFront();
  void WaitForFront();
  void Keep(std::unique_ptr<FileTask> task);

  RunContext& run_;
  LineHolder* previousHeld_;
  std::deque<Entry> queue_;
  std::vector<WorkItem*> batch_;                  // taken up, not yet handed to a worker
  std::vector<std::unique_ptr<FileTask>> spare_;  // reported, to be filled anew
  quint64 handed_ = 0;                            // pieces handed out so far
  bool reporting_ = false;
  // Folders held open by pieces in flight; the last holder, a worker or the run's thread,
  // closes them.
  std::atomic<int> openFolders_{0};
  int maxOpenFolders_;
  PieceWaiter waiter_;
  std::atomic<int> foldersAhead_{0};
  std::unique_ptr<WorkPool> pool_;  // none: one file after the other; ends before the above
};

}  // namespace qv
