#include "engine/files_in_flight.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/work_pool.h"
#include "model/options.h"
#include "platform/process_limits.h"
#include "util/progress_sink.h"

namespace qv {

namespace {

// Files taken up but not yet reported: enough that a large file in copy does not hold back
// the many small ones after it, few enough that their records stay small.
constexpr size_t kMaxInFlight = 4096;
// Folders kept open for files in flight (two descriptors each): at most 256, and no more
// than an eighth of the descriptors the process may hold.
int MaxOpenFolders() {
  const long limit = DescriptorLimit();
  return limit < 0 ? 256 : static_cast<int>(std::clamp(limit / 8, 16L, 256L));
}
// Files handed to a worker at once: a worker wakes for a batch, not for each file, and the
// files of a folder of small files go to one worker, which makes them in that folder without
// the others waiting on the folder's lock. Once the copies begun in a batch come to
// kBatchBytes, the files after them go to another worker.
constexpr size_t kBatch = 64;
constexpr qint64 kBatchBytes = 4 << 20;

// A batch on the worker that does it.
class Batch final : public PieceBatch {
 public:
  Batch(WorkPool& pool, PieceWaiter& waiter, const CancelFlag* cancel, std::vector<WorkItem*> items)
      : pool_(pool), waiter_(waiter), cancel_(cancel), items_(std::move(items)) {}

  void Run() {
    while (next_ < items_.size()) {
      WorkItem* t = items_[next_++];
      t->batch = this;
      t->Work(cancel_);
      t->batch = nullptr;
      // The run's thread may report and free the piece from here on.
      t->done.store(true);
      waiter_.Wake(t);
    }
  }

  void Begins(qint64 bytes) override {
    bytes_ += bytes;
    if (bytes_ < kBatchBytes || next_ >= items_.size()) return;
    // The files after this one go first to a free worker: they come before every batch
    // still waiting.
    std::vector<WorkItem*> rest(items_.begin() + static_cast<std::ptrdiff_t>(next_), items_.end());
    items_.resize(next_);
    auto handed = std::make_shared<Batch>(pool_, waiter_, cancel_, std::move(rest));
    pool_.PostFirst([handed] { handed->Run(); });
  }

 private:
  WorkPool& pool_;
  PieceWaiter& waiter_;
  const CancelFlag* cancel_;
  std::vector<WorkItem*> items_;
  size_t next_ = 0;
  qint64 bytes_ = 0;
};

int WorkersOf(const RunContext& run, int workers) {
  return std::clamp(workers > 0 ? workers : run.settings.workers, 1, kMaxRunWorkers);
}

}  // namespace

FilesInFlight::FilesInFlight(RunContext& run, int workers)
    : run_(run), previousHeld_(run.held), maxOpenFolders_(MaxOpenFolders()) {
  const int count = WorkersOf(run, workers);
  if (count > 1) pool_ = std::make_unique<WorkPool>(count);
  run_.held = this;
}

FilesInFlight::~FilesInFlight() {
  Finish();
  run_.held = previousHeld_;
}

std::shared_ptr<OpenFolders> FilesInFlight::NewFolders() {
  while (openFolders_ >= maxOpenFolders_ && !queue_.empty()) WaitForFront();
  ++openFolders_;
  return std::shared_ptr<OpenFolders>(new OpenFolders, [this](OpenFolders* folders) {
    delete folders;
    --openFolders_;
  });
}

std::unique_ptr<FileTask> FilesInFlight::SpareTask() {
  if (spare_.empty()) return nullptr;
  std::unique_ptr<FileTask> task = std::move(spare_.back());
  spare_.pop_back();
  return task;
}

void FilesInFlight::Keep(std::unique_ptr<FileTask> task) {
  // The folders go now; the texts' buffers stay for the next file.
  task->folders.reset();
  if (spare_.size() < kMaxInFlight) spare_.push_back(std::move(task));
}

void FilesInFlight::Take(std::unique_ptr<FileTask> task) {
  if (pool_ == nullptr) {
    ++handed_;
    ExamineFile(*task, run_.cancel, &Progress());
    ReportFile(run_, *task, false);
    Keep(std::move(task));
    return;
  }
  Enqueue(std::move(task));
}

quint64 FilesInFlight::Hand(std::unique_ptr<WorkItem> item) {
  if (pool_ == nullptr) {
    item->Work(run_.cancel);
    item->Report(run_);
    return ++handed_;
  }
  Enqueue(std::move(item));
  return handed_;
}

void FilesInFlight::Enqueue(std::unique_ptr<WorkItem> item) {
  while (queue_.size() >= kMaxInFlight) WaitForFront();
  item->waiter = &waiter_;
  batch_.push_back(item.get());
  queue_.push_back({std::move(item), QString(), ++handed_, false});
  if (batch_.size() >= kBatch) Dispatch();
  ReportReady();
}

bool FilesInFlight::Ahead(std::function<void()> job) {
  if (pool_ == nullptr) return false;
  pool_->PostFirst(std::move(job));
  return true;
}

void FilesInFlight::WaitFor(quint64 number) {
  while (!queue_.empty() && queue_.front().number <= number) {
    WaitForFront();
    ReportReady();
  }
}

void FilesInFlight::Dispatch() {
  if (batch_.empty() || pool_ == nullptr) return;
  auto batch = std::make_shared<Batch>(*pool_, waiter_, run_.cancel, std::move(batch_));
  pool_->Post([batch] { batch->Run(); });
  batch_.clear();
}

void FilesInFlight::ReportReady() {
  while (!queue_.empty()) {
    const Entry& front = queue_.front();
    if (front.item != nullptr && !front.item->done.load(std::memory_order_acquire)) {
      front.item->ShowProgress();
      return;
    }
    ReportFront();
  }
}

void FilesInFlight::Finish() {
  WaitFor(handed_);
  pool_.reset();
}

bool FilesInFlight::Hold(const QString& line, bool note) {
  if (reporting_ || queue_.empty()) return false;
  queue_.push_back({nullptr, line, handed_, note});
  return true;
}

void FilesInFlight::ReportFront() {
  Entry entry = std::move(queue_.front());
  queue_.pop_front();
  reporting_ = true;
  if (entry.item != nullptr) {
    entry.item->Report(run_);
    if (dynamic_cast<FileTask*>(entry.item.get()) != nullptr)
      Keep(std::unique_ptr<FileTask>(static_cast<FileTask*>(entry.item.release())));
  } else if (entry.note) {
    run_.Note(entry.line);
  } else {
    run_.Log(entry.line);
  }
  reporting_ = false;
}

void FilesInFlight::WaitForFront() {
  if (queue_.empty()) return;
  Dispatch();
  WorkItem* front = queue_.front().item.get();
  if (front != nullptr && !front->done.load(std::memory_order_acquire)) {
    // Awaited from here on: the worker wakes this thread when the piece is done, and as its
    // progress moves, which is shown before each sleep.
    waiter_.awaited.store(front);
    for (;;) {
      front->ShowProgress();
      std::unique_lock<std::mutex> held(waiter_.lock);
      waiter_.woken.wait(held, [this, front] { return waiter_.moved || front->done.load(); });
      waiter_.moved = false;
      if (front->done.load()) break;
    }
    waiter_.awaited.store(nullptr);
  }
  ReportFront();
}

}  // namespace qv
