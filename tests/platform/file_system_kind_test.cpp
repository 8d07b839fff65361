/*
 * Checks which file system type numbers count as slow and how a path leads to its number. Kind 0
 * means that none could be found, and it is not slow.
 */
#include "platform/file_system_kind.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(FileSystemKind, SlowKinds) {
  const struct {
    quint32 kind;
    bool slow;
  } cases[] = {{0x6969, true},     {0xFF534D42, true},  {0xFE534D42, true},  {0x517B, true},
               {0x65735546, true}, {0x01021997, true},  {0x00C36400, true},  {0x6B414653, true},
               {0xEF53, false},    {0x58465342, false}, {0x9123683E, false}, {0x01021994, false},
               {0, false}};
  for (const auto& c : cases) EXPECT_EQ(IsSlowFileSystemKind(c.kind), c.slow) << std::hex << c.kind;
}

TEST(FileSystemKind, OfALocalFolderAndOfAPathNotYetThere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const quint32 kind = FileSystemKindOf(dir.path());
  EXPECT_NE(kind, 0u);
  EXPECT_FALSE(IsSlowFileSystemKind(kind));
  // The missing parts are skipped up to the nearest existing folder, so a destination can be
  // judged before it is created. Relative and FTP paths give 0.
  EXPECT_EQ(FileSystemKindOf(dir.path() + QStringLiteral("/not/yet/there/")), kind);
  EXPECT_EQ(FileSystemKindOf(QStringLiteral("relative/path")), 0u);
  EXPECT_EQ(FileSystemKindOf(QStringLiteral("ftp://host/share/")), 0u);
  EXPECT_EQ(FileSystemKindOf(QString()), 0u);
}

}  // namespace
}  // namespace qv
