// The single-instance lock against real second processes and what crashes leave behind.
#include "platform/instance_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "app/lock_holder.h"
#include "support/test_env.h"

namespace qv {
namespace {

class InstanceLockTest : public test::DataFolderTest {};

TEST_F(InstanceLockTest, ALiveHolderKeepsTheFolderUntilItDies) {
  test::LockHolder other(Home());
  ASSERT_TRUE(other.Locked());
  InstanceLock lock;
  EXPECT_EQ(lock.TryAcquire(), InstanceLock::Outcome::HeldByOther);

  // Another data folder is another instance.
  const QString second = Path(QStringLiteral("second"));
  ASSERT_TRUE(QDir().mkpath(second));
  {
    test::LockHolder elsewhere(second);
    EXPECT_TRUE(elsewhere.Locked());
  }

  other.Kill();  // kill -9: nothing of the holder runs any more
  EXPECT_EQ(lock.TryAcquire(), InstanceLock::Outcome::Acquired);
  test::LockHolder late(Home());
  EXPECT_FALSE(late.Locked());
  lock.Release();
  test::LockHolder after(Home());
  EXPECT_TRUE(after.Locked());
}

TEST_F(InstanceLockTest, LockFilesLeftByDeadProcessesNeverBlock) {
  // Killed between creating the file and writing it; killed after writing it.
  for (const QByteArray& content : {QByteArray(), QByteArray("999999999\nquorvane\nhost\n")}) {
    WriteFile(QStringLiteral(".quorvane.lock"), content);
    InstanceLock lock;
    EXPECT_EQ(lock.TryAcquire(), InstanceLock::Outcome::Acquired) << content.size();
  }
}

TEST_F(InstanceLockTest, AReadOnlyDataFolderLocks) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions refuse nothing to root";
  ASSERT_EQ(::chmod(QFile::encodeName(Home()).constData(), 0500), 0);
  InstanceLock lock;
  const InstanceLock::Outcome outcome = lock.TryAcquire();
  ::chmod(QFile::encodeName(Home()).constData(), 0700);
  EXPECT_EQ(outcome, InstanceLock::Outcome::Acquired);
}

}  // namespace
}  // namespace qv
