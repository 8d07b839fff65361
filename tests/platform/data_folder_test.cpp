// Creating the data folder.
#include "platform/data_folder.h"

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/test_env.h"

namespace qv {
namespace {

// Follows links and gives 0 for a missing path, which matches none of the modes expected below.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(DataFolderCreationTest, ANewFolderIsTheOwnersAloneAndAnOldOneKeepsItsMode) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QByteArray previous = qgetenv("QUORVANE_HOME");
  // A mask of 022 would leave an ordinary mkdir at 0755, so the 0700 below has to come from
  // EnsureDataFolder itself.
  const mode_t mask = ::umask(022);

  // Neither a nor b exists yet, so the parents have to be made as well.
  const QString fresh = root.path() + QStringLiteral("/a/b/Quorvane");
  qputenv("QUORVANE_HOME", QFile::encodeName(fresh));
  EXPECT_TRUE(EnsureDataFolder());
  EXPECT_EQ(ModeOf(fresh), 0700u);
  EXPECT_TRUE(EnsureDataFolder());  // already there

  const QString old = root.path() + QStringLiteral("/old");
  ASSERT_EQ(::mkdir(QFile::encodeName(old).constData(), 0755), 0);
  qputenv("QUORVANE_HOME", QFile::encodeName(old));
  EXPECT_TRUE(EnsureDataFolder());
  EXPECT_EQ(ModeOf(old), 0755u);

  const QString file = root.path() + QStringLiteral("/file");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // A plain file in the folder's place is a failure.
  qputenv("QUORVANE_HOME", QFile::encodeName(file));
  EXPECT_FALSE(EnsureDataFolder());

  ::umask(mask);
  qputenv("QUORVANE_HOME", previous);
}

}  // namespace
}  // namespace qv
