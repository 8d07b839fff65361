/*
 * Checks how a usable CPU count is worked out from kernel text and the thread's affinity mask. The
 * tests climb in layers: first the parsing of quota texts and of the process's cgroup line, then
 * the search through a folder tree, then the rule that joins quota and affinity. The parsing and
 * joining cases are plain tables of inputs and results, and the folder cases build a throwaway
 * tree, so those do not depend on the host's own cgroups. Only the last test asks the running
 * system. Throughout, an empty optional means "no limit known", which is different from a limit of
 * one.
 */
#include "platform/cpu_count.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>

#include <gtest/gtest.h>

#include "support/one_cpu.h"

namespace qv {
namespace {

// The text is quota then period, and the limit is their quotient rounded up, at least 1: 150000 /
// 100000 = 1.5 gives 2, and a quota of 0 still gives 1. A quotient beyond int is capped at
// INT_MAX, while a number beyond 64 bits makes the whole text count as no limit. Signs, exponents,
// a missing period and extra fields do the same.
TEST(CpuCount, CpuMaxTexts) {
  const struct {
    const char* text;
    std::optional<int> cpus;
  } cases[] = {
      {"max 100000\n", std::nullopt},
      {"200000 100000\n", 2},
      {"150000 100000", 2},  // a part of a CPU takes one
      {"50000 100000\n", 1},
      {"1000 1000000\n", 1},
      {"1600000 100000\n", 16},
      {"18446744073709551615 1\n", INT_MAX},  // the largest quota
      {"18446744073709551616 100000\n", {}},  // too large to be a number
      {"200000 0\n", {}},                     // no period
      {"0 100000\n", 1},
      {"-200000 100000\n", {}},
      {"+200000 100000\n", {}},
      {"200000\n", {}},
      {"200000 100000 7\n", {}},
      {"2e5 100000\n", {}},
      {"200000 100000x\n", {}},
      {"", {}},
      {"\n", {}},
      {"max", {}},
      {"\xff\xfe garbage", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuMaxLimit(c.text), c.cpus) << c.text;
}

// The v1 form splits the same division over two files, so either text may be empty or bad on its
// own, and then there is no limit. Here 250000 / 100000 = 2.5 gives 3.
TEST(CpuCount, CfsQuotaTexts) {
  const struct {
    const char* quota;
    const char* period;
    std::optional<int> cpus;
  } cases[] = {
      {"-1\n", "100000\n", std::nullopt},
      {"200000\n", "100000\n", 2},
      {"250000\n", "100000\n", 3},
      {"50000\n", "100000\n", 1},
      {"200000\n", "0\n", {}},
      {"200000\n", "", {}},
      {"", "100000\n", {}},
      {"-5\n", "100000\n", {}},
      {"99999999999999999999999\n", "100000\n", {}},
      {"abc", "100000", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CfsQuotaLimit(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
}

// An empty controller name asks for the v2 line, the one starting with "0::". Any other name must
// equal a whole entry of the comma-separated list, so "cpu" matches "cpu,cpuacct" but not
// "cpuacct" alone.
TEST(CpuCount, OwnCgroupPathFromProcSelfCgroup) {
  const QByteArray hybrid =
      "9:name=systemd:/user.slice\n"
      "4:memory:/mem/x\n"
      "2:cpu,cpuacct:/box/inner\n"
      "1:cpuacct:/other\n"
      "0::/unified/path\n";
  EXPECT_EQ(OwnCgroupPath(hybrid, ""), QByteArray("/unified/path"));
  EXPECT_EQ(OwnCgroupPath(hybrid, "cpu"), QByteArray("/box/inner"));
  EXPECT_EQ(OwnCgroupPath(hybrid, "memory"), QByteArray("/mem/x"));
  EXPECT_EQ(OwnCgroupPath("0::/\n", ""), QByteArray("/"));
  EXPECT_EQ(OwnCgroupPath("0::/a:b\n", ""), QByteArray("/a:b"));  // the path may hold ':'
  // A path must start with a slash and hold no "." or ".." part, since it is later joined to the
  // cgroup root and could otherwise lead out of it.
  const struct {
    const char* text;
    const char* controller;
  } none[] = {
      {"0::/\n", "cpu"},          // no v1 hierarchy
      {"3:cpuacct:/a\n", "cpu"},  // a controller of another name
      {"1:cpu:relative\n", "cpu"},
      {"0::/a/../../etc\n", ""},
      {"0::/a/./b\n", ""},
      {"0::\n", ""},
      {"0:/a\n", ""},
      {"", ""},
      {"garbage without colons", "cpu"},
      {":::::", ""},
  };
  for (const auto& c : none) EXPECT_FALSE(OwnCgroupPath(c.text, c.controller)) << c.text;
}

class CgroupFolder {
 public:
  explicit CgroupFolder(const QString& root) : root_(root) {}
  // A failed ASSERT_TRUE returns from this method only; the calling test carries on and is still
  // marked as failed. The file is closed on return, so its bytes are there for the reader.
  void Write(const QString& relative, const QByteArray& text) const {
    const QString path = root_ + QLatin1Char('/') + relative;
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

 private:
  QString root_;
};

// The quota is read from the process's own cgroup and those above it, in either hierarchy
// and layout; the tightest wins, and missing folders or unreadable files impose nothing.
TEST(CpuCount, CgroupLimitFromTheCgroupFolders) {
  // In "v2 parent tighter" the own folder allows 4 and its parent 1, so the result is 1. In "v2
  // container root" the named path does not exist below the root, and the root's own file supplies
  // the 2.
  const struct {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> files;
    QByteArray self;
    std::optional<int> cpus;
  } cases[] = {
      {"v2 own cgroup", {{"app/cpu.max", "300000 100000\n"}}, "0::/app\n", 3},
      {"v2 no quota", {{"app/cpu.max", "max 100000\n"}}, "0::/app\n", std::nullopt},
      {"v2 parent tighter",
       {{"a/cpu.max", "100000 100000\n"}, {"a/b/cpu.max", "400000 100000\n"}},
       "0::/a/b\n",
       1},
      {"v2 hybrid layout", {{"unified/s/cpu.max", "200000 100000\n"}}, "0::/s\n", 2},
      {"v2 container root", {{"cpu.max", "200000 100000\n"}}, "0::/docker/abc\n", 2},
      {"v2 garbage file", {{"app/cpu.max", QByteArray(5000, 'x')}}, "0::/app\n", std::nullopt},
      {"v1 quota",
       {{"cpu/u/cpu.cfs_quota_us", "150000\n"}, {"cpu/u/cpu.cfs_period_us", "100000\n"}},
       "5:cpu,cpuacct:/u\n",
       2},
      {"v1 joined folder",
       {{"cpu,cpuacct/cpu.cfs_quota_us", "400000\n"},
        {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       "5:cpu,cpuacct:/\n",
       4},
      {"v1 no quota",
       {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
       "1:cpu:/\n",
       std::nullopt},
      {"v1 and v2, the smaller",
       {{"cpu/cpu.cfs_quota_us", "500000\n"},
        {"cpu/cpu.cfs_period_us", "100000\n"},
        {"unified/cpu.max", "200000 100000\n"}},
       "1:cpu:/\n0::/\n",
       2},
      {"no cgroup line", {{"cpu.max", "200000 100000\n"}}, "garbage\n", std::nullopt},
      {"escaping path", {{"cpu.max", "200000 100000\n"}}, "0::/../..\n", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new root for each case keeps one case's files from limiting the next.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const CgroupFolder folder(root.path());
    for (const auto& [relative, text] : c.files) folder.Write(relative, text);
    EXPECT_EQ(CgroupCpuLimit(root.path(), c.self), c.cpus) << c.name;
  }
  // A folder where a file should be, and no root at all.
  QTemporaryDir root;
  // Opening succeeds or fails differently for a folder than for a missing file, so this path is
  // tried separately.
  QDir().mkpath(root.path() + QStringLiteral("/app/cpu.max"));
  EXPECT_EQ(CgroupCpuLimit(root.path(), "0::/app\n"), std::nullopt);
  EXPECT_EQ(CgroupCpuLimit(root.path() + QStringLiteral("/none"), "0::/\n1:cpu:/\n"), std::nullopt);
}

// An affinity of 0 or less counts as unknown, leaving the quota to decide: 0 with a quota of 3
// gives 3. With both known the smaller wins, and the result never falls below 1, even for a quota
// of 0.
TEST(CpuCount, AffinityAndQuotaTogether) {
  const struct {
    int affinity;
    std::optional<int> quota;
    int cpus;
  } cases[] = {
      {2, std::nullopt, 2},  {15, 2, 2}, {2, 8, 2}, {0, 3, 3}, {0, std::nullopt, 1}, {4, 0, 1},
      {-1, std::nullopt, 1}, {1, 1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(UsableCpus(c.affinity, c.quota), c.cpus) << c.affinity << " " << c.quota.value_or(-1);
}

// A thread of its own narrows its affinity to one CPU (the process and its other threads
// keep theirs): the count follows the mask, not the machine's processors.
TEST(CpuCount, FollowsTheAffinityMask) {
  const int all = AffinityCpuCount();
  ASSERT_GE(all, 1);
  EXPECT_LE(UsableCpuCount(), all);
  // The -1 start values make the checks below fail if the callback never runs.
  int narrowed = -1;
  int usable = -1;
  test::OnOneCpu([&] {
    narrowed = AffinityCpuCount();
    usable = UsableCpuCount();
  });
  EXPECT_EQ(narrowed, 1);
  EXPECT_EQ(usable, 1);
  // The calling thread's mask must be as it was before.
  EXPECT_EQ(AffinityCpuCount(), all);
}

}  // namespace
}  // namespace qv
