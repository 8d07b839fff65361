// A baseline of the benchmark: the least work a full backup has to do, with many threads.
// Copies a tree as a backup must: the contents with copy_file_range, then each file's mode
// and times (fchmod, futimens); links are copied as links; the folders get their mode and
// times once everything below them is written.
//   par_copy [--threads N] [--files] SOURCE DESTINATION
// By default each thread takes whole folders (it makes the folder, copies its files and
// hands on its sub-folders); with --files the folders are made first and the threads take
// single files, for a few big files in one folder. DESTINATION must not exist yet.
// Prints nothing; on an error it names it and exits with 1.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "par_copy：%s %s：%s\n", what, path.c_str(), std::strerror(errno));
  std::exit(1);
}

// A folder whose mode and times are set at the end.
struct Folder {
  std::string path;  // relative to the roots; "" for the roots themselves
  struct stat st;
};

struct Tree {
  std::string source, destination;
  std::mutex lock;
  std::vector<Folder> folders;  // every folder, parents before children
};

std::string Join(const std::string& root, const std::string& rel) {
  return rel.empty() ? root : root + "/" + rel;
}

int OpenFolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail("無法開啟資料夾", path);
  return fd;
}

// Copies the entry NAME from the folder SRC to the folder DST; st is the entry's lstat.
void CopyEntry(int src, int dst, const char* name, const struct stat& st,
               const std::string& where) {
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size) + 1);
    const ssize_t n = readlinkat(src, name, target.data(), target.size());
    if (n < 0) Fail("無法讀取連結", where);
    target.resize(static_cast<size_t>(n));
    target.push_back('\0');
    if (symlinkat(target.data(), dst, name) != 0) Fail("無法建立連結", where);
    if (utimensat(dst, name, times, AT_SYMLINK_NOFOLLOW) != 0) Fail("無法設定時間", where);
    return;
  }
  if (!S_ISREG(st.st_mode)) return;
  const int in = openat(src, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) Fail("無法開啟", where);
  const int out = openat(dst, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) Fail("無法建立", where);
  for (;;) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n < 0) Fail("無法複製", where);
    if (n == 0) break;
  }
  if (fchmod(out, st.st_mode & 07777) != 0) Fail("無法設定權限", where);
  if (futimens(out, times) != 0) Fail("無法設定時間", where);
  if (close(out) != 0) Fail("無法寫完", where);
  close(in);
}

struct Entry {
  std::string name;
  struct stat st;
};

// Reads a folder's entries with their lstat, . and .. left out.
std::vector<Entry> ReadFolder(int fd, const std::string& where) {
  const int copy = dup(fd);
  if (copy < 0) Fail("無法開啟資料夾", where);
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) Fail("無法開啟資料夾", where);
  std::vector<Entry> entries;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    Entry entry{e->d_name, {}};
    if (fstatat(fd, e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0)
      Fail("無法讀取", Join(where, e->d_name));
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return entries;
}

// The per-folder copy: a queue of folders whose destination exists; a thread takes one,
// copies its files, makes its sub-folders and queues them.
void CopyByFolder(Tree& tree, int threads) {
  std::deque<std::string> queue{""};
  int busy = 0;
  std::condition_variable changed;
  const auto work = [&] {
    std::unique_lock<std::mutex> held(tree.lock);
    for (;;) {
      changed.wait(held, [&] { return !queue.empty() || busy == 0; });
      if (queue.empty()) return;
      const std::string rel = queue.front();
      queue.pop_front();
      ++busy;
      held.unlock();
      const std::string from = Join(tree.source, rel);
      const int src = OpenFolder(from);
      const int dst = OpenFolder(Join(tree.destination, rel));
      std::vector<Folder> subs;
      for (const Entry& e : ReadFolder(src, from)) {
        const std::string child = rel.empty() ? e.name : rel + "/" + e.name;
        if (S_ISDIR(e.st.st_mode)) {
          if (mkdirat(dst, e.name.c_str(), 0700) != 0) Fail("無法建立資料夾", child);
          subs.push_back({child, e.st});
        } else {
          CopyEntry(src, dst, e.name.c_str(), e.st, child);
        }
      }
      close(src);
      close(dst);
      held.lock();
      for (Folder& f : subs) {
        queue.push_back(f.path);
        tree.folders.push_back(std::move(f));
      }
      --busy;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
}

// The per-file copy: the folders are made first, then the threads take single files.
void CopyByFile(Tree& tree, int threads) {
  struct File {
    std::string folder;
    Entry entry;
  };
  std::vector<File> files;
  for (size_t k = 0; k < tree.folders.size(); ++k) {
    const std::string rel = tree.folders[k].path;
    const std::string from = Join(tree.source, rel);
    const int src = OpenFolder(from);
    const int dst = OpenFolder(Join(tree.destination, rel));
    for (Entry& e : ReadFolder(src, from)) {
      const std::string child = rel.empty() ? e.name : rel + "/" + e.name;
      if (S_ISDIR(e.st.st_mode)) {
        if (mkdirat(dst, e.name.c_str(), 0700) != 0) Fail("無法建立資料夾", child);
        tree.folders.push_back({child, e.st});
      } else {
        files.push_back({rel, std::move(e)});
      }
    }
    close(src);
    close(dst);
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&] {
      for (size_t k; (k = next.fetch_add(1)) < files.size();) {
        const File& f = files[k];
        const int src = OpenFolder(Join(tree.source, f.folder));
        const int dst = OpenFolder(Join(tree.destination, f.folder));
        CopyEntry(src, dst, f.entry.name.c_str(), f.entry.st, Join(f.folder, f.entry.name));
        close(src);
        close(dst);
      }
    });
  for (std::thread& t : pool) t.join();
}

// Sets every folder's mode and times, deepest first, so that writing below a folder does not
// change its times again.
void FinishFolders(Tree& tree) {
  for (size_t k = tree.folders.size(); k-- > 0;) {
    const Folder& f = tree.folders[k];
    const std::string path = Join(tree.destination, f.path);
    const timespec times[2] = {f.st.st_atim, f.st.st_mtim};
    if (chmod(path.c_str(), f.st.st_mode & 07777) != 0) Fail("無法設定權限", path);
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      Fail("無法設定時間", path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 8;
  bool byFile = false;
  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc)
      threads = std::atoi(argv[++i]);
    else if (arg == "--files")
      byFile = true;
    else
      roots.push_back(arg);
  }
  if (roots.size() != 2 || threads < 1) {
    std::fprintf(stderr, "用法：par_copy [--threads 執行緒數] [--files] 來源 目標\n");
    return 2;
  }
  Tree tree;
  tree.source = roots[0];
  tree.destination = roots[1];
  struct stat st;
  if (stat(tree.source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Fail("不是資料夾", tree.source);
  if (mkdir(tree.destination.c_str(), 0700) != 0) Fail("無法建立資料夾", tree.destination);
  tree.folders.push_back({"", st});
  if (byFile)
    CopyByFile(tree, threads);
  else
    CopyByFolder(tree, threads);
  FinishFolders(tree);
  return 0;
}
