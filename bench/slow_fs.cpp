// A slow file system for the benchmark: every operation on the mount point reaches the
// backing folder after a pause (1 ms by default), as every operation on a network share is
// a round trip. Several operations may wait at once, as on a share.
//   slow_fs BACKING MOUNTPOINT [-o ...]      (QV_SLOW_FS_US sets the pause in microseconds)
// Names are passed through as bytes; nothing is cached by the kernel (every look-up and
// every stat reaches this program).
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Opened once in main before FUSE starts and kept open for the life of the process. Every
// path-based handler resolves names against this descriptor, so a relative backing path still
// works after FUSE goes to the background and changes its working directory.
int g_root = -1;
long g_pauseUs = 1000;

void Pause() {
  // The seconds are split off because nanosleep rejects a nanosecond part of 1000000000 or more:
  // 1500000 us becomes 1 s and 500000000 ns.
  timespec t{g_pauseUs / 1000000, (g_pauseUs % 1000000) * 1000};
  // A signal leaves the remaining time in t, so the loop sleeps only for the rest. Other errors
  // end the pause.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The path below the backing folder ("/" is the folder itself).
const char* Rel(const char* path) { return path[1] == '\0' ? "." : path + 1; }

// FUSE handlers report failure as a negative errno. Zero and positive values pass unchanged, which
// lets Read and Write return byte counts. The system call must be the argument itself, so that no
// other call can change errno in between.
int Result(int r) { return r < 0 ? -errno : r; }

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
  Pause();
  // An open handle is preferred to the path, since it still reaches the file after its name was
  // changed or removed.
  if (fi != nullptr) return Result(fstat(static_cast<int>(fi->fh), st));
  return Result(fstatat(g_root, Rel(path), st, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buf, size_t size) {
  Pause();
  // readlinkat adds no terminator, so one byte is kept back for it: a buffer of 5 takes at most 4
  // bytes of the target, and a longer target is cut. FUSE expects 0 here, not the length.
  const ssize_t n = readlinkat(g_root, Rel(path), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

int MkDir(const char* path, mode_t mode) {
  Pause();
  return Result(mkdirat(g_root, Rel(path), mode));
}

int Unlink(const char* path) {
  Pause();
  return Result(unlinkat(g_root, Rel(path), 0));
}

int RmDir(const char* path) {
  Pause();
  return Result(unlinkat(g_root, Rel(path), AT_REMOVEDIR));
}

int SymLink(const char* target, const char* path) {
  Pause();
  return Result(symlinkat(target, g_root, Rel(path)));
}

int Rename(const char* from, const char* to, unsigned int flags) {
  Pause();
  return Result(renameat2(g_root, Rel(from), g_root, Rel(to), flags));
}

int Link(const char* from, const char* to) {
  Pause();
  return Result(linkat(g_root, Rel(from), g_root, Rel(to), 0));
}

int ChMod(const char* path, mode_t mode, fuse_file_info* fi) {
  Pause();
  if (fi != nullptr) return Result(fchmod(static_cast<int>(fi->fh), mode));
  return Result(fchmodat(g_root, Rel(path), mode, 0));
}

int ChOwn(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  Pause();
  if (fi != nullptr) return Result(fchown(static_cast<int>(fi->fh), uid, gid));
  return Result(fchownat(g_root, Rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  Pause();
  if (fi != nullptr) return Result(ftruncate(static_cast<int>(fi->fh), size));
  const int fd = openat(g_root, Rel(path), O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return -errno;
  // The result is taken before close, which could overwrite errno.
  const int r = Result(ftruncate(fd, size));
  close(fd);
  return r;
}

int Open(const char* path, fuse_file_info* fi) {
  Pause();
  const int fd = openat(g_root, Rel(path), fi->flags | O_NOFOLLOW);
  if (fd < 0) return -errno;
  // The descriptor travels in fh to the later calls on this open file and stays open until
  // Release.
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  Pause();
  const int fd = openat(g_root, Rel(path), fi->flags | O_CREAT | O_NOFOLLOW, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  Pause();
  // pread carries its own offset, so simultaneous reads through one handle share no file position.
  return Result(static_cast<int>(pread(static_cast<int>(fi->fh), buf, size, offset)));
}

int Write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  Pause();
  return Result(static_cast<int>(pwrite(static_cast<int>(fi->fh), buf, size, offset)));
}

int StatFs(const char*, struct statvfs* st) {
  Pause();
  return Result(fstatvfs(g_root, st));
}

// Runs at each close of a descriptor, possibly several times for one open, so fh must stay open
// here.
int Flush(const char*, fuse_file_info*) {
  Pause();
  return 0;
}

int Release(const char*, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

int FSync(const char*, int dataOnly, fuse_file_info* fi) {
  Pause();
  const int fd = static_cast<int>(fi->fh);
  return Result(dataOnly ? fdatasync(fd) : fsync(fd));
}

int OpenDir(const char* path, fuse_file_info* fi) {
  Pause();
  const int fd = openat(g_root, Rel(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    // fdopendir takes over fd only when it succeeds. On failure fd is closed here, with errno
    // saved first.
    const int err = errno;
    close(fd);
    return -err;
  }
  fi->fh = reinterpret_cast<uint64_t>(dir);
  return 0;
}

int ReadDir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
            fuse_readdir_flags) {
  Pause();
  DIR* dir = reinterpret_cast<DIR*>(fi->fh);
  // The offset argument is ignored and each call lists the folder from its start, so a handle read
  // before has to be rewound.
  rewinddir(dir);
  while (const dirent* e = readdir(dir)) {
    struct stat st {};
    st.st_ino = e->d_ino;
    // Only the file type bits are filled in: DT_DIR (4) becomes 0040000.
    st.st_mode = static_cast<mode_t>(DTTOIF(e->d_type));
    // Offset 0 makes libfuse collect the whole listing itself; a nonzero return means it can take
    // no more.
    if (fill(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  return 0;
}

int ReleaseDir(const char*, fuse_file_info* fi) {
  // Also closes the descriptor that OpenDir handed to fdopendir.
  closedir(reinterpret_cast<DIR*>(fi->fh));
  return 0;
}

int Access(const char* path, int mask) {
  Pause();
  return Result(faccessat(g_root, Rel(path), mask, AT_SYMLINK_NOFOLLOW));
}

int UTimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
  Pause();
  if (fi != nullptr) return Result(futimens(static_cast<int>(fi->fh), tv));
  return Result(utimensat(g_root, Rel(path), tv, AT_SYMLINK_NOFOLLOW));
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
  // Passes on the backing folder's inode numbers, so hard links to one file still show the same
  // number.
  cfg->use_ino = 1;
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->kernel_cache = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "用法：slow_fs 原資料夾 掛載點 [-o 選項]\n");
    return 2;
  }
  g_root = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (g_root < 0) {
    std::perror(argv[1]);
    return 1;
  }
  // Text that is not a number reads as 0, which means no pause.
  if (const char* us = std::getenv("QV_SLOW_FS_US")) g_pauseUs = std::atol(us);
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.mkdir = MkDir;
  ops.unlink = Unlink;
  ops.rmdir = RmDir;
  ops.symlink = SymLink;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = ChMod;
  ops.chown = ChOwn;
  ops.truncate = Truncate;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = StatFs;
  ops.flush = Flush;
  ops.release = Release;
  ops.fsync = FSync;
  ops.opendir = OpenDir;
  ops.readdir = ReadDir;
  ops.releasedir = ReleaseDir;
  ops.access = Access;
  ops.create = Create;
  ops.utimens = UTimens;
  ops.init = Init;
  // fuse_main takes the mount point and the options; the backing folder is ours.
  std::vector<char*> args{argv[0]};
  // argv[1] is left out: "slow_fs B M -o x" reaches FUSE as "slow_fs M -o x".
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
