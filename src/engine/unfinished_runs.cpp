#include "engine/unfinished_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/part_names.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/posix_fs.h"
#include "util/run_control.h"
#include "util/test_hook.h"
#include "util/text_codec.h"

namespace qv {

namespace {

// One folder a line (CR LF), oldest first, in the system code page.
const QString kRecordFileName = QStringLiteral("Unfinished.lst");
// More records than this means runs were killed over and over in folders that never came
// back; the oldest go first.
constexpr size_t kMaxRecords = 64;
// Far more than kMaxRecords paths take; anything beyond is not the program's writing.
constexpr size_t kMaxRecordBytes = 1 << 20;
// Descriptors a sweep holds open at most: the deepest levels of the walk. The levels above
// are reopened through ".." on the way back, checked to be the same folders.
constexpr size_t kOpenLevels = 64;
TestHook g_folderSwept;

QString RecordFilePath() { return DataFilePath(kRecordFileName); }

// The same folder with or without trailing separators.
QStringView FolderKey(QStringView path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

bool SameFolder(const QString& a, const QString& b) { return FolderKey(a) == FolderKey(b); }

bool Contains(const std::vector<QString>& records, const QString& folder) {
  return std::any_of(records.begin(), records.end(),
                     [&](const QString& r) { return SameFolder(r, folder); });
}

// A text that a line can hold and that names a path exactly (a NUL would cut it short).
bool Recordable(const QString& folder) {
  return !folder.isEmpty() && !folder.contains(QLatin1Char('\r')) &&
         !folder.contains(QLatin1Char('\n')) && !folder.contains(QChar(0));
}

// Reads the records. A missing file, or something other than a regular file in its place,
// holds none and may be replaced; false when the file exists but cannot be read, so that
// it is left as it is.
bool ReadRecords(std::vector<QString>& records) {
  records.clear();
  const QByteArray path = QFile::encodeName(RecordFilePath());
  // Non-blocking, so that a pipe in the file's place does not wait for a writer.
  sys::Fd fd;
  if (const SysError err = sys::OpenPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd))
    return err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENXIO || err == EISDIR;
  const SysResult<FileStatus> st = sys::StatFd(fd.get());
  if (!st.ok()) return false;
  if (!st->IsRegular()) return true;

  QByteArray data(kMaxRecordBytes, Qt::Uninitialized);
  const SysResult<size_t> n = sys::ReadUpTo(fd.get(), data.data(), kMaxRecordBytes);
  if (!n.ok()) return false;
  data.truncate(static_cast<qsizetype>(*n));
  if (*n == kMaxRecordBytes) {
    // Too long to be ours: the complete lines of the first part are read, the rest not.
    const qsizetype end = std::max(data.lastIndexOf('\n'), data.lastIndexOf('\r'));
    data.truncate(std::max<qsizetype>(end, 0));
  }

  std::vector<QByteArrayView> lines;
  for (qsizetype start = 0; start < data.size();) {
    qsizetype end = start;
    while (end < data.size() && data[end] != '\r' && data[end] != '\n') ++end;
    if (end > start) lines.push_back(QByteArrayView(data).sliced(start, end - start));
    start = end + 1;
  }
  // The newest records, each once, oldest first.
  for (auto it = lines.rbegin(); it != lines.rend() && records.size() < kMaxRecords; ++it) {
    const QString folder = FromSystemCodePage(it->toByteArray());
    if (Recordable(folder) && !Contains(records, folder)) records.push_back(folder);
  }
  std::reverse(records.begin(), records.end());
  return true;
}

// Replaces the record file whole; without records it goes.
void WriteRecords(const std::vector<QString>& records) {
  if (records.empty()) {
    sys::UnlinkPath(QFile::encodeName(RecordFilePath()));
    return;
  }
  QByteArray data;
  for (const QString& r : records) {
    data += ToSystemCodePage(r);
    data += "\r\n";
  }
  // A data folder that cannot be written loses the record, never the run.
  WriteFileAtomically(RecordFilePath(), data, /*ownerOnly=*/true);
}

// Removes the partial copies and extraction folders directly inside the open folder fd and
// collects the names of the entries that may be subfolders. False when something could not be
// listed or removed.
bool SweepFolder(int fd, std::vector<QByteArray>& folders) {
  std::vector<sys::DirEntry> entries;
  if (sys::ListNames(fd, entries) != 0) return false;
  bool complete = true;
  for (sys::DirEntry& e : entries) {
    if (IsPartName(e.name)) {
      // Only a regular file: a link, a folder or anything else of that name is the user's.
      const SysResult<FileStatus> st = sys::StatAt(fd, e.name);
      const SysError err = st.error();
      if (err.ok() && st->IsRegular()) {
        const SysError gone = sys::UnlinkAt(fd, e.name);
        if (gone != 0 && gone != ENOENT) complete = false;
        continue;
      }
      if (err && err != ENOENT) complete = false;
    }
    if (IsUnpackFolderName(e.name)) {
      // An extraction folder of a restore goes whole; links in it are removed, never entered.
      const SysResult<FileStatus> st = sys::StatAt(fd, e.name);
      const SysError err = st.error();
      if (err.ok() && st->IsFolder()) {
        if (sys::RemoveTreeAt(fd, e.name) != 0) complete = false;
        continue;
      }
      if (err && err != ENOENT) complete = false;
    }
    if (e.type == DT_DIR || e.type == DT_UNKNOWN) folders.push_back(std::move(e.name));
  }
  return complete;
}

// One level of the walk.
struct Level {
  sys::Fd fd;  // closed while the level is above the open window
  FileId id;
  std::vector<QByteArray> folders;  // its subfolders
  size_t next = 0;                  // the first subfolder not yet visited
};

// Sweeps the tree below root; true when every folder of it was swept completely. A root
// that cannot be opened (an unplugged disk) is not swept.
bool SweepTree(const QString& root, const CancelFlag* cancel) {
  std::vector<Level> stack;
  {
    Level top;
    if (sys::OpenFolderPath(root, /*followLink=*/true, top.fd) != 0) return false;
    const SysResult<FileId> id = sys::IdOf(top.fd.get());
    if (!id.ok()) return false;
    top.id = *id;
    stack.push_back(std::move(top));
  }
  bool complete = SweepFolder(stack.back().fd.get(), stack.back().folders);
  while (!stack.empty()) {
    Level& cur = stack.back();
    if (cur.next == cur.folders.size()) {
      if (stack.size() >= 2 && !stack[stack.size() - 2].fd.valid()) {
        Level& parent = stack[stack.size() - 2];
        if (sys::OpenFolderAt(cur.fd.get(), QByteArrayLiteral(".."), parent.fd) != 0) return false;
        const SysResult<FileId> id = sys::IdOf(parent.fd.get());
        if (!id.ok() || !(*id == parent.id)) return false;  // the tree was moved while it was swept
      }
      stack.pop_back();
      continue;
    }
    const QByteArray name = cur.folders[cur.next++];
    Level sub;
    if (const SysError err = sys::OpenFolderAt(cur.fd.get(), name, sub.fd)) {
      // ENOTDIR: no folder, or a link, which is never entered.
      if (err != ENOTDIR && err != ENOENT) complete = false;
      continue;
    }
    const SysResult<FileId> subId = sys::IdOf(sub.fd.get());
    if (!subId.ok()) {
      complete = false;
      continue;
    }
    sub.id = *subId;
    // A folder mounted inside itself is walked once.
    if (std::any_of(stack.begin(), stack.end(), [&](const Level& l) { return l.id == sub.id; }))
      continue;
    if (!SweepFolder(sub.fd.get(), sub.folders)) complete = false;
    if (stack.size() >= kOpenLevels) stack[stack.size() - kOpenLevels].fd.Reset();
    stack.push_back(std::move(sub));
    g_folderSwept();
    if (cancel != nullptr && *cancel) return false;
  }
  return complete;
}

}  // namespace

void SweepUnfinishedRuns(const CancelFlag* cancel) {
  std::vector<QString> records;
  if (!ReadRecords(records) || records.empty()) return;
  std::vector<QString> swept;
  for (const QString& folder : records) {
    if (cancel != nullptr && *cancel) break;
    if (SweepTree(folder, cancel)) swept.push_back(folder);
  }
  if (swept.empty()) return;
  // Read again: the records may have changed while the trees were swept.
  if (!ReadRecords(records)) return;
  const size_t before = records.size();
  std::erase_if(records, [&](const QString& r) { return Contains(swept, r); });
  if (records.size() != before) WriteRecords(records);
}

void NoteRunTarget(const QString& folder) {
  if (!Recordable(folder)) return;
  std::vector<QString> records;
  if (!ReadRecords(records) || Contains(records, folder)) return;
  records.push_back(folder);
  if (records.size() > kMaxRecords)
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kMaxRecords));
  WriteRecords(records);
}

void ClearRunTarget(const QString& folder) {
  std::vector<QString> records;
  if (!ReadRecords(records)) return;
  const size_t before = records.size();
  std::erase_if(records, [&](const QString& r) { return SameFolder(r, folder); });
  if (records.size() != before) WriteRecords(records);
}

void SetFolderSweptHook(std::function<void()> hook) { g_folderSwept.Set(std::move(hook)); }

}  // namespace qv
