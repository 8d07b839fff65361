#pragma once
// The CPUs this process may use: those of its affinity mask, fewer when a cgroup CPU quota
// grants less time than that. taskset, containers and systemd services limit a process so;
// the machine's processor count says nothing of it.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace qv {

// The CPUs of the calling thread's affinity mask (which the threads it starts inherit); 0
// when it cannot be read.
int AffinityCpuCount();

// The CPUs a quota of run time per period keeps busy: quota / period rounded up (at least
// 1); nothing for no quota and for texts that are not such numbers.
// cgroup v2, the text of cpu.max: "max 100000" (no quota) or "200000 100000".
std::optional<int> CpuMaxLimit(QByteArrayView text);
// cgroup v1, the texts of cpu.cfs_quota_us ("-1": no quota) and cpu.cfs_period_us.
std::optional<int> CfsQuotaLimit(QByteArrayView quota, QByteArrayView period);

// The process's cgroup as the text of /proc/self/cgroup names it: the path of the unified
// hierarchy's line ("0::/path") when controller is empty, else of the line whose
// controllers include it ("4:cpu,cpuacct:/path"). Nothing when there is no such line or its
// path is not absolute or has "." or ".." parts.
std::optional<QByteArray> OwnCgroupPath(QByteArrayView selfCgroup, QByteArrayView controller);

// The tightest CPU quota on the process's cgroup and the cgroups above it, read below root
// (where the cgroup file systems are mounted, /sys/fs/cgroup): cgroup v2's cpu.max in root
// or in root/unified (the hybrid layout), cgroup v1's quota in root/cpu or root/cpu,cpuacct.
// A cgroup whose folder is not there (a container sees its own cgroup as the root) or whose
// files cannot be read imposes nothing.
std::optional<int> CgroupCpuLimit(const QString& root, QByteArrayView selfCgroup);

// The smaller of an affinity count (0: unknown, no limit) and a quota, at least 1.
int UsableCpus(int affinity, std::optional<int> quota);

// UsableCpus of this process now: its affinity (the processor count when that cannot be
// read) and the quota of its cgroups under /sys/fs/cgroup.
int UsableCpuCount();

}  // namespace qv
