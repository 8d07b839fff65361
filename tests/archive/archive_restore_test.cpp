// Restores of compressed jobs: the choice among the archives, the extraction into the
// source folder, encrypted archives, and the message when nothing is chosen.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <map>

#include <gmock/gmock.h>

#include "archive/compress_fixture.h"
#include "archive/seven_zip_locator.h"
#include "engine/restore.h"
#include "engine/run_context.h"
#include "logs/log_index.h"
#include "run/restore_archive.h"
#include "run/restore_job.h"
#include "run/run_driver.h"
#include "util/run_control.h"

namespace qv {
namespace {

using test::CompressTest;
using test::MockPrompter;
using ::testing::_;
using ::testing::Return;
using ::testing::StrictMock;

const QString kTitle = QStringLiteral("請選擇已存在的壓縮備份檔");
const QString kExtractError = QStringLiteral(
    "在執行解壓縮還原任務時發生錯誤！！\r\n\r\n"
    "發生錯誤的原因：使用者未選擇還原的壓縮檔或來源檔不存在！！");

class ArchiveRestoreTest : public CompressTest {
 protected:
  RunContext run_;  // the run of direct extractions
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
      RunJob(data, job);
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
  // Restores the job from its archive, the password (when given) asked once.
  void RestoreFromArchive(BackupJob& job, const QStringList& passwords = {}) {
    StrictMock<MockPrompter> prompter;
    EXPECT_CALL(prompter, ChoosePath(kTitle, _)).WillOnce(Return(ArchivePath()));
    ::testing::Sequence seq;
    for (const QString& p : passwords)
      EXPECT_CALL(prompter, AskPassword(_)).InSequence(seq).WillOnce(Return(p));
    RestoreJob(data, job);
  }
  void Link(const QByteArray& target, const QString& at) {
    QFile::remove(Path(at));
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(Path(at)).constData()), 0);
  }
  QByteArray LinkText(const QString& at) const {
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(Path(at)).constData(), buf, sizeof buf);
    return n < 0 ? QByteArray("<no link>") : QByteArray(buf, n);
  }
  // Names below the folder, hidden ones too (a private folder left behind shows here).
  QStringList AllBelow(const QString& folder) const {
    QStringList names;
    QDirIterator it(Path(folder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(Path(folder)).relativeFilePath(it.next());
    names.sort();
    return names;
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
  RestoreJob(data, job);
  EXPECT_EQ(Restored(), (QStringList{"alpha", "bravo", "new"}));
  // No log, summary or log-list row for this kind of restore.
  EXPECT_EQ(QDir(Path("Log")).entryList(QDir::Files), logs);
  EXPECT_EQ(data.logs.Count(), 1);  // the backup's row only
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
  RestoreJob(data, job);
  EXPECT_EQ(Restored(), (QStringList{"", "changed", "new"}));
  // A wrong password is asked again; the right one extracts.
  RestoreJob(data, job);
  EXPECT_EQ(Restored(), (QStringList{"alpha", "bravo", "new"}));
}

TEST_F(ArchiveRestoreTest, NothingChosenShowsTheMessage) {
  BackupJob& job = BackedUp();
  {
    StrictMock<MockPrompter> prompter;
    EXPECT_CALL(prompter, ChoosePath(kTitle, _)).WillOnce(Return(QString()));
    EXPECT_CALL(prompter, ShowMessage(kExtractError, MsgIcon::Information));
    RestoreJob(data, job);
  }
  EXPECT_EQ(Restored(), (QStringList{"", "changed", "new"}));
  // A backup folder without archives: no choice is offered, the message all the same, even
  // after a restore in which an archive was chosen.
  QFile::remove(ArchivePath());
  StrictMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, ShowMessage(kExtractError, MsgIcon::Information));
  RestoreJob(data, job);
}

TEST_F(ArchiveRestoreTest, ExtractArchiveChecksTheArchiveFirst) {
  StrictMock<MockPrompter> prompter;  // nothing is asked
  Put("bak/fake.7z", QByteArray("7z\xBC\xAF\x27\x1C\x00", 7) + "rubbish");
  ExtractArchive(run_, Path("bak/fake.7z"), Path("out"));
  EXPECT_TRUE(QDir(Path("out")).isEmpty());  // made, but nothing in it
  ExtractArchive(run_, Path("bak/missing.7z"), Path("out2"));
  EXPECT_TRUE(QDir(Path("out2")).isEmpty());
  Put("src/a.txt", "a");
  const QString archive = Pack("bak/real.7z", "src", {"a.txt"});
  ExtractArchive(run_, archive, "");  // no target: nothing at all
  ExtractArchive(run_, archive, Path("deep/new/target"));
  EXPECT_EQ(ReadFile("deep/new/target/a.txt"), "a");
}

TEST_F(ArchiveRestoreTest, TargetsWithWildcardsAndQuotesAreTakenLiterally) {
  StrictMock<MockPrompter> prompter;  // nothing is asked
  Put("src/a.txt", "a");
  const QString archive = Pack("bak/real.7z", "src", {"a.txt"});
  for (const char* target : {"t*r\"g?t", "-o t@rget"}) {
    SCOPED_TRACE(target);
    ExtractArchive(run_, archive, Path(target));
    EXPECT_EQ(ReadFile(QString::fromUtf8(target) + "/a.txt"), "a");
    EXPECT_EQ(AllBelow(target), QStringList{"a.txt"});
  }
  // Nothing landed beside the targets.
  QStringList top = QDir(Home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  top.sort();
  EXPECT_EQ(top, (QStringList{"-o t@rget", "Log", "bak", "src", "t*r\"g?t"}))
      << top.join("|").toStdString();
}

TEST_F(ArchiveRestoreTest, ThreeWrongPasswordsRestoreNothingAndSaySo) {
  Put("src/a.txt", "a");
  // Headers in the clear, and encrypted headers.
  for (const QStringList& switches :
       {QStringList{"-psecret"}, QStringList{"-psecret", "-mhe=on"}}) {
    SCOPED_TRACE(switches.join(' ').toStdString());
    const QString archive = Pack("bak/locked.7z", "src", {"a.txt"}, switches);
    QDir(Path("out")).removeRecursively();
    {
      StrictMock<MockPrompter> prompter;
      EXPECT_CALL(prompter, AskPassword(_)).Times(3).WillRepeatedly(Return(QString("wrong")));
      EXPECT_CALL(prompter,
                  ShowMessage(QString::fromUtf8(
                                  "密碼不正確，未還原任何檔案。若確定密碼無誤，則是壓縮檔已損壞。"),
                              MsgIcon::Exclamation));
      ExtractArchive(run_, archive, Path("out"));
    }
    EXPECT_EQ(AllBelow("out"), QStringList());
    StrictMock<MockPrompter> prompter;
    EXPECT_CALL(prompter, AskPassword(_)).WillOnce(Return(QString("secret")));
    ExtractArchive(run_, archive, Path("out"));
    EXPECT_EQ(ReadFile("out/a.txt"), "a");
    QFile::remove(archive);
  }
}

TEST_F(ArchiveRestoreTest, FilesInPlaceAreReplacedAsTheRestoreModeSays) {
  BackupJob& job = BackedUp();
  Put("src/docs/b c.txt", "BRAVO", QDateTime::currentDateTime().addDays(1));  // newer, same size
  runs.RestoreMode = 1;
  RestoreFromArchive(job);
  EXPECT_EQ(Restored(), (QStringList{"alpha", "BRAVO", "new"}));
  runs.RestoreMode = 0;
  RestoreFromArchive(job);
  EXPECT_EQ(Restored(), (QStringList{"alpha", "bravo", "new"}));
}

TEST_F(ArchiveRestoreTest, RestoreNeverWritesThroughLinksInTheSource) {
  struct Case {
    const char* what;
    const char* linked;  // what became a link to the same name below "elsewhere"
  };
  for (const Case& c : {Case{"a subfolder", "src/docs"}, Case{"a file", "src/docs/a.txt"}}) {
    SCOPED_TRACE(c.what);
    QDir(Path("src")).removeRecursively();
    QDir(Path("dst")).removeRecursively();
    QDir(Path("elsewhere")).removeRecursively();
    data.JobTable.clear();
    BackupJob& job = BackedUp();
    const QString elsewhere = QString("elsewhere/") + QString(c.linked).mid(4);
    Put("elsewhere/docs/a.txt", "theirs");
    if (QString(c.linked) == "src/docs") QDir(Path("src/docs")).removeRecursively();
    Link(QFile::encodeName(Path(elsewhere)), c.linked);
    RestoreFromArchive(job);
    EXPECT_EQ(ReadFile("elsewhere/docs/a.txt"), "theirs");
    EXPECT_EQ(AllBelow("elsewhere"), (QStringList{"docs", "docs/a.txt"}));
    EXPECT_FALSE(QFileInfo(Path(c.linked)).isSymLink());
    EXPECT_EQ(Restored(), (QStringList{"alpha", "bravo", "new"}));
    // Nothing of the extraction is left behind, and the run's record is gone.
    EXPECT_EQ(AllBelow("src"), (QStringList{"docs", "docs/a.txt", "docs/b c.txt", "new.txt"}));
    EXPECT_FALSE(QFile::exists(Path("Unfinished.lst")));
  }
}

TEST_F(ArchiveRestoreTest, LinksComeBackWithTheirStoredText) {
  Put("outside/t.txt", "outside");
  Put("src/docs/a.txt", "alpha");
  const QByteArray absolute = QFile::encodeName(Path("outside/t.txt"));
  struct Stored {
    const char* name;
    QByteArray text;
  };
  const Stored links[] = {{"src/abs", absolute},
                          {"src/up", "../outside/t.txt"},
                          {"src/docs/rel", "a.txt"},
                          {"src/docs/dangling", "../../../nowhere/x"}};
  for (const Stored& l : links) Link(l.text, l.name);
  BackupJob& job = AddJob();
  {
    StrictMock<MockPrompter> quiet;
    RunJob(data, job);
  }
  // One link gone, one now a file, one pointing elsewhere, one now a link's target's name.
  QFile::remove(Path("src/abs"));
  QFile::remove(Path("src/up"));
  Put("src/up", "a file now");
  Link("a.txt", "src/docs/dangling");
  RestoreFromArchive(job);
  for (const Stored& l : links) {
    EXPECT_TRUE(QFileInfo(Path(l.name)).isSymLink()) << l.name;
    EXPECT_EQ(LinkText(l.name), l.text) << l.name;
  }
  EXPECT_EQ(ReadFile("outside/t.txt"), "outside");  // never written through
  EXPECT_EQ(ReadFile("src/docs/a.txt"), "alpha");
}

TEST_F(ArchiveRestoreTest, DamageIsNoWrongPasswordAndNeverReplacesAGoodFile) {
  const QString password = QStringLiteral("secret");
  QRandomGenerator random(7);
  std::map<QString, QByteArray> files;
  for (int i = 0; i < 6; ++i) {
    QByteArray bytes(4000, Qt::Uninitialized);
    for (char& b : bytes) b = char(random.bounded(256));
    files[QStringLiteral("src/f%1.bin").arg(i)] = bytes;
  }
  for (const bool encrypted : {true, false}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    QDir(Path("src")).removeRecursively();
    QDir(Path("dst")).removeRecursively();
    data.JobTable.clear();
    for (const auto& [name, bytes] : files) Put(name, bytes);
    BackupJob& job = AddJob();
    job.Encrypt = encrypted;
    job.Password = encrypted ? password : QString();
    {
      StrictMock<MockPrompter> quiet;
      RunJob(data, job);
    }
    // 8 bytes in the middle of the packed data.
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
    ASSERT_TRUE(archive.seek(32 + 12000));
    archive.write("XXXXXXXX");
    archive.close();
    // The encrypted source lost its files; the plain one still holds them all, intact.
    if (encrypted)
      for (const auto& [name, bytes] : files) QFile::remove(Path(name));

    StrictMock<MockPrompter> prompter;
    EXPECT_CALL(prompter, ChoosePath(kTitle, _)).WillOnce(Return(ArchivePath()));
    if (encrypted) {
      // A wrong password is told as one and asked again; the right one is taken.
      ::testing::Sequence seq;
      EXPECT_CALL(prompter, AskPassword(_)).InSequence(seq).WillOnce(Return(QString("wrong")));
      auto again = [](const QString& prompt) {
        return prompt.startsWith(QString::fromUtf8("密碼不正確"));
      };
      EXPECT_CALL(prompter, AskPassword(::testing::Truly(again)))
          .InSequence(seq)
          .WillOnce(Return(password));
    }
    QString message;
    EXPECT_CALL(prompter, ShowMessage(_, MsgIcon::Exclamation))
        .WillOnce(::testing::SaveArg<0>(&message));
    RestoreJob(data, job);

    EXPECT_TRUE(message.contains(QString::fromUtf8("已損壞"))) << message.toStdString();
    int restored = 0, missing = 0;
    for (const auto& [name, bytes] : files) {
      const QString inArchive = name.mid(4);
      if (!QFile::exists(Path(name))) {
        ++missing;
        EXPECT_TRUE(message.contains(inArchive)) << inArchive.toStdString();
        continue;
      }
      // Whatever is in place is the good file: a damaged one never replaces it.
      EXPECT_EQ(ReadFile(name), bytes) << name.toStdString();
      if (!message.contains(inArchive)) ++restored;
    }
    EXPECT_GE(restored, 4);  // the intact files are restored
    EXPECT_EQ(missing, encrypted ? 6 - restored : 0);
    EXPECT_LT(restored, 6);  // the damage is told by name
  }
}

// An extraction that does not end normally (the program killed halfway) names no damaged
// file: what it left in the private folder may be cut short, so nothing of it replaces a
// file in place.
TEST_F(ArchiveRestoreTest, AnExtractionCutShortReplacesNothing) {
  BackupJob& job = BackedUp();
  // The archiver as the restore finds it: the extraction writes part of one file, then the
  // program dies.
  const QString real = SevenZipProgram();
  const QString wrapper = Put("bin/7z-dies",
                              "#!/bin/sh\ncase \" $* \" in *\" -snl- \"*)\n  /bin/mkdir -p docs\n"
                              "  printf cut > 'docs/b c.txt'\n  kill -9 $$;;\nesac\nexec '" +
                                  real.toUtf8() + "' \"$@\"\n");
  ASSERT_EQ(::chmod(QFile::encodeName(wrapper).constData(), 0755), 0);
  test::NoSevenZip none;
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  settings.setValue(QStringLiteral("Settings/SevenZipPath"), wrapper);
  settings.sync();
  ASSERT_EQ(SevenZipProgram(), wrapper);

  StrictMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, ChoosePath(kTitle, _)).WillOnce(Return(ArchivePath()));
  auto damaged = [](const QString& text) { return text.contains(QString::fromUtf8("已損壞")); };
  EXPECT_CALL(prompter, ShowMessage(::testing::Truly(damaged), MsgIcon::Exclamation));
  RestoreJob(data, job);
  settings.remove(QStringLiteral("Settings/SevenZipPath"));
  EXPECT_EQ(Restored(), (QStringList{"", "changed", "new"}));
  EXPECT_EQ(AllBelow("src"), (QStringList{"docs", "docs/b c.txt", "new.txt"}));
}

}  // namespace
}  // namespace qv
