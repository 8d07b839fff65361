// A baseline of the benchmark: the least work an unchanged differential run has to do, with
// many threads. Each thread takes the next top folder of the source and looks at every entry
// below it, in the source and at the same place in the destination, links not followed.
//   par_stat THREADS SOURCE DESTINATION
// Prints the number of entries looked at.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long> g_entries{0};

void Walk(const std::string& source, const std::string& destination) {
  DIR* dir = opendir(source.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> folders;
  struct stat st;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const int found = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
    struct stat other;
    fstatat(AT_FDCWD, (destination + "/" + name).c_str(), &other, AT_SYMLINK_NOFOLLOW);
    g_entries.fetch_add(1, std::memory_order_relaxed);
    if (found == 0 && S_ISDIR(st.st_mode)) folders.push_back(name);
  }
  closedir(dir);
  for (const std::string& f : folders) Walk(source + "/" + f, destination + "/" + f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "用法：par_stat 執行緒數 來源 目標\n");
    return 2;
  }
  const int threads = std::atoi(argv[1]);
  const std::string source = argv[2];
  const std::string destination = argv[3];
  std::vector<std::string> top;
  if (DIR* dir = opendir(source.c_str())) {
    while (const dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") top.push_back(e->d_name);
    closedir(dir);
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&] {
      for (size_t k; (k = next.fetch_add(1)) < top.size();) {
        struct stat st, other;
        const std::string s = source + "/" + top[k];
        const std::string d = destination + "/" + top[k];
        fstatat(AT_FDCWD, d.c_str(), &other, AT_SYMLINK_NOFOLLOW);
        g_entries.fetch_add(1, std::memory_order_relaxed);
        if (fstatat(AT_FDCWD, s.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
          Walk(s, d);
      }
    });
  for (std::thread& t : pool) t.join();
  std::printf("%ld\n", g_entries.load());
  return 0;
}
