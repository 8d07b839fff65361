// Restores of compressed jobs: the choice among the archives, the extraction into the
// source folder, encrypted archives, and the message when nothing is chosen.
#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

#include "archive/archive_restore.h"
#include "archive/compress_fixture.h"
#include "engine/restore.h"
#include "engine/run_driver.h"
#include "logs/log_index.h"
#include "util/run_flags.h"

namespace qv {
namespace {

using test::CompressTest;
using test::MockPrompter;
using ::testing::_;
using ::testing::Return;
using ::testing::StrictMock;

const QString kTitle = QStringLiteral("請選擇已存在的壓縮備份檔");
const QString kExtractError =
    QStringLiteral("在執行解壓縮還原任務時發生錯誤！！\r\n\r\n"
                   "發生錯誤的原因：使用者未選擇還原的壓縮檔或來源檔不存在！！");

class ArchiveRestoreTest : public CompressTest {
 protected:
  // Backs the job up into its archive, then changes the source: one file removed, one
  // rewritten, one added.
  BackupJob& BackedUp(const QString& password = {}) {
    Put("src/docs/a.txt", "alpha");
    Put("src/docs/b c.txt", "bravo");
    BackupJob& job = AddJob();
    job.Encrypt = !password.isEmpty();
    job.Password = password;
    {
      StrictMock<MockPrompter> quiet;
      RunJob(job);
    }
    EXPECT_TRUE(QFile::exists(ArchivePath()));
    QFile::remove(Path("src/docs/a.txt"));
    Put("src/docs/b c.txt", "changed");
    Put("src/new.txt", "new");
    return job;
  }
  QStringList Restored() const {
    return {ReadFile("src/docs/a.txt"), ReadFile("src/docs/b c.txt"), ReadFile("src/new.txt")};
  }
};

TEST_F(ArchiveRestoreTest, ListArchivesOffersTheArchivesOfTheFolder) {
  Put("bak/b.7z", "x");
  Put("bak/A.7z", "x");
  Put("bak/notes.txt", "x");
  QDir().mkpath(Path("bak/folder.7z"));
  StrictMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, ChoosePath(kTitle, QStringList({Path("bak/A.7z"), Path("bak/b.7z")})))
      .WillOnce(Return(Path("bak/b.7z")))
      .WillOnce(Return(QString()));
  EXPECT_EQ(ListArchives(Path("bak")), Path("bak/b.7z"));
  EXPECT_EQ(ListArchives(Path("bak/")), "");
  // No archive, or no folder: nothing is offered.
  QDir().mkpath(Path("none/only.7z"));
  EXPECT_EQ(ListArchives(Path("none")), "");
  EXPECT_EQ(ListArchives(Path("missing")), "");
}

TEST_F(ArchiveRestoreTest, RestoreExtractsTheChosenArchiveIntoTheSource) {
  BackupJob& job = BackedUp();
  const QStringList logs = QDir(Path("Log")).entryList(QDir::Files);
  StrictMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, ChoosePath(kTitle, QStringList{ArchivePath()}))
      .WillOnce(Return(ArchivePath()));
  RestoreJob(job);
  EXPECT_EQ(Restored(), (QStringList{"alpha", "bravo", "new"}));
  // No log, summary or log-list row for this kind of restore.
  EXPECT_EQ(QDir(Path("Log")).entryList(QDir::Files), logs);
  EXPECT_EQ(TheLogList().Count(), 1);  // the backup's row only
}

TEST_F(ArchiveRestoreTest, EncryptedArchivesAskForTheirPassword) {
  const QString password = QString::fromUtf8("密 \"碼\"");
  BackupJob& job = BackedUp(password);
  StrictMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, ChoosePath(kTitle, _)).WillRepeatedly(Return(ArchivePath()));
  // Cancelled: nothing is extracted, and nothing more is said.
  auto namesTheArchive = [](const QString& prompt) {
    return prompt.contains(QString::fromUtf8("2007年11月23日13時.7z"));
  };
  EXPECT_CALL(prompter, AskPassword(::testing::Truly(namesTheArchive)))
      .WillOnce(Return(std::nullopt))
      .WillOnce(Return(QString("wrong")))
      .WillOnce(Return(password));
  RestoreJob(job);
  EXPECT_EQ(Restored(), (QStringList{"", "changed", "new"}));
  // A wrong password is asked again; the right one extracts.
  RestoreJob(job);
  EXPECT_EQ(Restored(), (QStringList{"alpha", "bravo", "new"}));
}

TEST_F(ArchiveRestoreTest, NothingChosenShowsTheMessage) {
  BackupJob& job = BackedUp();
  {
    StrictMock<MockPrompter> prompter;
    EXPECT_CALL(prompter, ChoosePath(kTitle, _)).WillOnce(Return(QString()));
    EXPECT_CALL(prompter, ShowMessage(kExtractError, MsgIcon::Information));
    RestoreJob(job);
  }
  EXPECT_EQ(Restored(), (QStringList{"", "changed", "new"}));
  // A backup folder without archives: no choice is offered, the message all the same, even
  // after a restore in which an archive was chosen.
  QFile::remove(ArchivePath());
  StrictMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, ShowMessage(kExtractError, MsgIcon::Information));
  RestoreJob(job);
}

TEST_F(ArchiveRestoreTest, ExtractArchiveChecksTheArchiveFirst) {
  StrictMock<MockPrompter> prompter;  // nothing is asked
  Put("bak/fake.7z", QByteArray("7z\xBC\xAF\x27\x1C\x00", 7) + "rubbish");
  ExtractArchive(Path("bak/fake.7z"), Path("out"));
  EXPECT_TRUE(QDir(Path("out")).isEmpty());  // made, but nothing in it
  ExtractArchive(Path("bak/missing.7z"), Path("out2"));
  EXPECT_TRUE(QDir(Path("out2")).isEmpty());
  Put("src/a.txt", "a");
  const QString archive = Pack("bak/real.7z", "src", {"a.txt"});
  ExtractArchive(archive, "");  // no target: nothing at all
  ExtractArchive(archive, Path("deep/new/target"));
  EXPECT_EQ(ReadFile("deep/new/target/a.txt"), "a");
}

}  // namespace
}  // namespace qv
