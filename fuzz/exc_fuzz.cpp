// Any bytes as Exc.txt: loading never crashes or hangs, matching works on what was loaded,
// and a saved file reads back to the same rules.
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/mount_table.h"
#include "rules/exclusions.h"

namespace {

void WriteBytes(const QString& path, const char* data, qsizetype size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(data, size);
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // Memory-backed when possible: every save flushes to disk.
    qputenv("QUORVANE_HOME", qv::fuzz::ScratchFolder("exc"));
    qv::SetMountTable({{"/", "ext4", ""}, {"/media/u/USB", "vfat", ""}});
    return true;
  }();
  (void)ready;
  const QString path = qv::ExclusionsFilePath();
  WriteBytes(path, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qv::ExclusionRules rules;
  rules.ExclusionsEnabled = true;
  qv::LoadExclusions(rules);

  static const char* const kPaths[] = {
      "/RECYCLER", "/media/u/USB/a/Temp", "//nas/share/x/y.tmp", "/data/Thumbs.db", "rel/x", "/",
      ""};
  for (const char* p : kPaths) {
    (void)qv::IsExcludedFile(rules, QString::fromUtf8(p));
    (void)qv::IsExcludedFolder(rules, QString::fromUtf8(p));
  }
  // Each rule's own texts as a path.
  for (size_t i = 0; i < rules.ExcRules.size() && i < 8; ++i) {
    const qv::ExcRule& r = rules.ExcRules[i];
    (void)qv::IsExcludedFile(rules, r.Drive + r.Folder + r.File);
    (void)qv::IsExcludedFolder(rules, r.Drive + r.Folder);
  }

  // Writing what was read, then reading and writing again, gives the same file.
  if (qv::SaveExclusionRules(rules.ExcHeaderLines, rules.ExcRules) != 0) std::abort();
  const QByteArray first = ReadBytes(path);
  if (first.size() < 10) return 0;  // a file this short is replaced by the built-in rules
  qv::LoadExclusions(rules);
  if (qv::SaveExclusionRules(rules.ExcHeaderLines, rules.ExcRules) != 0) std::abort();
  if (ReadBytes(path) != first) std::abort();
  return 0;
}
