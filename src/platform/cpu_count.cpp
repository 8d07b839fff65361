/*
 * Works out how many CPUs the process can keep busy by combining two limits, the affinity mask and
 * the cgroup CPU quota. UsableCpuCount drives it: it takes the affinity, reads the process's
 * cgroup list, lets CgroupCpuLimit turn quota files into CPU counts, and hands both to UsableCpus.
 * Throughout, an empty optional means "no limit known", so unreadable or malformed input loosens
 * the result and is not reported as an error. Nothing is cached between calls.
 */
#include "platform/cpu_count.h"

#include <sched.h>

#include <QByteArrayList>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <thread>

#include "platform/read_file.h"

namespace qv {
namespace {

// A cgroup file holds one short line; /proc/self/cgroup a line per hierarchy.
constexpr qint64 kMaxCgroupFileBytes = 4096;
constexpr qint64 kMaxSelfCgroupBytes = 65536;

// A decimal number of digits only (no sign, no space); nothing when it does not fit.
std::optional<quint64> ParseCount(QByteArrayView text) {
  if (text.isEmpty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  quint64 value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Both tests are needed: from_chars reports overflow through error, but stops quietly at the
  // first non-digit, so "100x" is caught only by stop.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Rounds up through the remainder, since quota + period - 1 could overflow: 150000 / 100000 gives
// 1 + 1 = 2. A quota of 0 still yields 1, and a zero period is refused before the division.
std::optional<int> QuotaCpus(quint64 quota, quint64 period) {
  if (period == 0) return std::nullopt;
  const quint64 cpus = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<int>(std::clamp<quint64>(cpus, 1, INT_MAX));
}

// An empty value loses to any number, so the result is empty only when both are.
std::optional<int> Tighter(std::optional<int> a, std::optional<int> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

QByteArray ReadCgroupFile(const QString& path) {
  QByteArray bytes;
  bool whole = false;
  // A true result from the read is a failure. The empty text returned then parses as no limit in
  // both callers.
  if (ReadRegularFileStart(path, kMaxCgroupFileBytes, bytes, whole) || !whole) return {};
  return bytes;
}

// The folders of a cgroup and of those above it, below base: "/a/b" gives base/a/b,
// base/a and base.
QStringList CgroupFolders(const QString& base, const QByteArray& path) {
  QStringList folders;
  QByteArray level = path;
  for (;;) {
    folders << base + QFile::decodeName(level);
    if (level.isEmpty() || level == "/") break;
    // "/a/b" is cut to "/a", then to an empty path, which adds base itself and ends the loop.
    level.truncate(std::max<qsizetype>(level.lastIndexOf('/'), 0));
  }
  return folders;
}

struct CpuSetFree {
  void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

}  // namespace

int AffinityCpuCount() {
  // The mask is as wide as the kernel's CPU count, which may exceed CPU_SETSIZE: a set too
  // small for it fails with EINVAL, and a wider one is tried.
  for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
    const std::unique_ptr<cpu_set_t, CpuSetFree> set(CPU_ALLOC(cpus));
    if (!set) return 0;
    // The _S macros and the system call take the size in bytes, not the number of CPUs.
    const size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set.get());
    if (::sched_getaffinity(0, size, set.get()) == 0) return CPU_COUNT_S(size, set.get());
    if (errno != EINVAL) return 0;
  }
  return 0;
}

std::optional<int> CpuMaxLimit(QByteArrayView text) {
  // simplified() drops the trailing newline, so "200000 100000\n" splits into exactly two parts.
  const QByteArrayList parts = text.toByteArray().simplified().split(' ');
  if (parts.size() != 2 || parts[0] == "max") return std::nullopt;
  const std::optional<quint64> quota = ParseCount(parts[0]);
  const std::optional<quint64> period = ParseCount(parts[1]);
  if (!quota || !period) return std::nullopt;
  return QuotaCpus(*quota, *period);
}

std::optional<int> CfsQuotaLimit(QByteArrayView quota, QByteArrayView period) {
  const std::optional<quint64> q = ParseCount(quota.trimmed());
  const std::optional<quint64> p = ParseCount(period.trimmed());
  if (!q || !p) return std::nullopt;  // "-1" among them: no quota
  return QuotaCpus(*q, *p);
}

std::optional<QByteArray> OwnCgroupPath(QByteArrayView selfCgroup, QByteArrayView controller) {
  const QByteArrayList lines = selfCgroup.toByteArray().split('\n');
  for (const QByteArray& line : lines) {
    const qsizetype first = line.indexOf(':');
    // Only the first two colons separate fields, so a path may itself contain colons.
    const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
    if (second < 0) continue;
    const QByteArray id = line.first(first);
    const QByteArray controllers = line.sliced(first + 1, second - first - 1);
    const QByteArray path = line.sliced(second + 1);
    // Controllers are compared as whole list items: "cpu" matches "cpu,cpuacct" but not "cpuset".
    const bool wanted = controller.isEmpty()
                            ? id == "0" && controllers.isEmpty()
                            : !controllers.isEmpty() && controllers.split(',').contains(controller);
    if (!wanted) continue;
    if (!path.startsWith('/')) return std::nullopt;
    // The path is appended to a base folder, and a ".." part could lead out of it.
    for (const QByteArray& part : path.split('/'))
      if (part == "." || part == "..") return std::nullopt;
    return path;
  }
  return std::nullopt;
}

std::optional<int> CgroupCpuLimit(const QString& root, QByteArrayView selfCgroup) {
  // Quotas of parent cgroups bind too: 4 CPUs on the cgroup and 2 on its parent give 2.
  std::optional<int> limit;
  if (const std::optional<QByteArray> path = OwnCgroupPath(selfCgroup, "")) {
    for (const QString& base : {root, root + QStringLiteral("/unified")})
      for (const QString& folder : CgroupFolders(base, *path))
        limit = Tighter(limit, CpuMaxLimit(ReadCgroupFile(folder + QStringLiteral("/cpu.max"))));
  }
  if (const std::optional<QByteArray> path = OwnCgroupPath(selfCgroup, "cpu")) {
    for (const QString& base :
         {root + QStringLiteral("/cpu"), root + QStringLiteral("/cpu,cpuacct")}) {
      for (const QString& folder : CgroupFolders(base, *path)) {
        limit = Tighter(
            limit, CfsQuotaLimit(ReadCgroupFile(folder + QStringLiteral("/cpu.cfs_quota_us")),
                                 ReadCgroupFile(folder + QStringLiteral("/cpu.cfs_period_us"))));
      }
    }
  }
  return limit;
}

int UsableCpus(int affinity, std::optional<int> quota) {
  // INT_MAX marks an unknown affinity: 0 with a quota of 3 gives 3, and 0 without a quota gives 1.
  int cpus = affinity > 0 ? affinity : INT_MAX;
  if (quota) cpus = std::min(cpus, *quota);
  return cpus == INT_MAX ? 1 : std::max(cpus, 1);
}

int UsableCpuCount() {
  int affinity = AffinityCpuCount();
  // hardware_concurrency may itself return 0, which UsableCpus takes as unknown.
  if (affinity <= 0) affinity = static_cast<int>(std::thread::hardware_concurrency());
  QByteArray self;
  bool whole = false;
  std::optional<int> quota;
  if (!ReadRegularFileStart(QStringLiteral("/proc/self/cgroup"), kMaxSelfCgroupBytes, self, whole))
    quota = CgroupCpuLimit(QStringLiteral("/sys/fs/cgroup"), self);
  return UsableCpus(affinity, quota);
}

}  // namespace qv
