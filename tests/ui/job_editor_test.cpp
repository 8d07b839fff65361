/*
 * Drives the job editor window through its widgets and checks what reaches the job table,
 * Backup.rtm and the stored options and run records. Changes pass through two stages: btnSaveJob
 * applies the edited job to the table in memory, and btnSave or the close box then writes the
 * table to disk. Most tests therefore open the editor on a saved file, apply something, look at
 * the table, save, and load the file again. The clock, the message boxes and the folder chooser
 * are replaced, so questions and times are under the test's control.
 */
#include "ui/job_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

#include "model/editor_job.h"
#include "model/job_options.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "model/run_record.h"
#include "rules/file_types.h"
#include "run/job_table_load.h"
#include "support/test_env.h"
#include "ui/editor_test_util.h"
#include "ui/job_options_page.h"
#include "ui/schedule_page.h"
#include "util/clock.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ui::FrmSet;

// Holds what the editor works on: the table and the file type lists are passed to it and shared
// with the tests, so they must outlive it. A test calls Open() once its stored options and run
// records are in place.
class FrmSetTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    // New timetables start from this moment, and Job() puts its next run on the following day at
    // 01:00. Changing it changes the dates expected in the tests.
    clock.emplace(QDateTime(QDate(2007, 5, 3), QTime(9, 30)));
    // A nice mock lets calls without an expectation pass quietly. A test that cares about a
    // message or a question must state it, also when none may come.
    prompter = std::make_unique<NiceMock<test::MockPrompter>>();
    // The apply refuses a source folder that does not exist, so the one used by Job() and
    // NewJobWithSource() is made here.
    QDir().mkpath(Path(QStringLiteral("src")));
    LoadFileTypeLists(fileTypes);
  }
  void TearDown() override {
    // The editor goes before the prompter and the clock that were set up ahead of it. Dropping the
    // mock also checks its expectations, while the test is still running.
    editor.reset();
    prompter.reset();
    clock.reset();
    test::DataFolderTest::TearDown();
  }

  // Gives a complete job that runs daily. Its paths end in a slash, the form in which the apply
  // stores them, and its password is the default one.
  BackupJob Job(const QString& name) const {
    BackupJob j;
    j.Name = name;
    j.Source.Path = Path(QStringLiteral("src/"));
    j.Destination.Path = QStringLiteral("/tmp/dest/");
    j.FileTypes = QStringLiteral("*.*");
    j.SubFolders = true;
    j.EveryDays = 1;
    j.NextRun = ToDateValue(QDate(2007, 5, 4), QTime(1, 0));
    j.Password = DefaultArchivePassword();
    return j;
  }
  // Writes the jobs to Backup.rtm and opens the editor on them.
  void Open(std::vector<BackupJob> jobs) {
    // The table serves just to write the file here. It is cleared before the editor is built, so
    // jobs found in it later were loaded by the editor and are not left from this step.
    table = std::move(jobs);
    ASSERT_TRUE(SaveJobSettings(table, data.jobFile));
    table.clear();
    editor = std::make_unique<FrmSet>(table, data.jobFile, fileTypes);
    // Stands in for the folder chooser. It notes the title and the start folder as "title|start"
    // and hands back browseResult, which is null unless a test sets it, as when nothing is chosen.
    editor->BrowseHook = [this](const QString& title, const QString& start) {
      browsed << title + QLatin1Char('|') + start;
      return browseResult;
    };
    test::ShowWindow(editor.get());
  }
  QStringList Rows() const {
    QStringList out;
    for (int r = 0; r < editor->lstJobs->count(); ++r) out << editor->lstJobs->item(r)->text();
    return out;
  }
  // Leaves the page in a state that applies: the new job's defaults with a source folder.
  void NewJobWithSource(const QString& name) {
    // The order matters: the click fills the page with defaults, which would replace a name or
    // source set earlier. The destination and the timetable keep those defaults.
    editor->btnNew->click();
    editor->txtDesc->setText(name);
    editor->txtSrc->setText(Path(QStringLiteral("src")));
  }

  std::optional<test::FakeClock> clock;
  std::unique_ptr<NiceMock<test::MockPrompter>> prompter;
  // Declared ahead of the editor, so it is destroyed after it.
  std::vector<BackupJob> table;
  std::vector<FileTypeList> fileTypes = {AllFilesList()};
  std::unique_ptr<FrmSet> editor;
  QStringList browsed;
  QString browseResult;
};

TEST_F(FrmSetTest, OpensBrowsingWithoutJobs) {
  Open({});
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("新增 / 編輯備份專案"));
  EXPECT_EQ(editor->clsTabStrip->count(), 4);
  EXPECT_EQ(editor->clsTabStrip->tabText(2), QStringLiteral("備份時間"));
  EXPECT_EQ(editor->lstJobs->count(), 0);
  EXPECT_TRUE(editor->btnNew->isEnabled());
  EXPECT_FALSE(editor->btnEdit->isEnabled());
  EXPECT_FALSE(editor->btnDel->isEnabled());
  // With nothing changed the button reads as a plain close; after an apply or a removal it offers
  // to save the changes.
  EXPECT_EQ(editor->btnSave->text(), QStringLiteral("關　閉"));
  EXPECT_FALSE(editor->btnCancel->isEnabled());
  // Two pairs of buttons take turns: save and cancel for the whole table while browsing, and the
  // SaveJob and CancelJob pair while one job is edited.
  EXPECT_TRUE(editor->btnSave->isVisible());
  EXPECT_FALSE(editor->btnSaveJob->isVisible());
  EXPECT_FALSE(editor->btnCancelJob->isVisible());
  EXPECT_FALSE(editor->txtDesc->isEnabled());
  EXPECT_FALSE(editor->FamTime1->isEnabled());
  EXPECT_EQ(editor->cboBackupType->count(), 4);
  EXPECT_EQ(editor->ComJobType->count(), 7);
  EXPECT_EQ(editor->cboFF->currentText(), QStringLiteral("所有檔案"));
  EXPECT_FALSE(editor->TableChanged);
}

TEST_F(FrmSetTest, NewJobDefaultsAndWhatEnablesApply) {
  Open({Job(QStringLiteral("A"))});
  editor->btnNew->click();
  EXPECT_EQ(editor->clsTabStrip->currentIndex(), 1);
  EXPECT_EQ(editor->txtDesc->text(), QStringLiteral("新的備份排程"));
  EXPECT_EQ(editor->txtDest->text(), DefaultDestinationPath());
  EXPECT_EQ(editor->cboBackupType->currentIndex(), 1);
  EXPECT_EQ(editor->cboFF->currentText(), QStringLiteral("所有檔案"));
  EXPECT_TRUE(editor->chkSubDirs->isChecked());
  EXPECT_TRUE(editor->chkSrcFolder->isChecked());
  EXPECT_FALSE(editor->lstJobs->isEnabled());
  EXPECT_TRUE(editor->btnSaveJob->isVisible());
  EXPECT_FALSE(editor->btnSave->isVisible());
  // The defaults alone cannot be applied; some field has to change first.
  EXPECT_FALSE(editor->btnSaveJob->isEnabled());
  // The timetable: every 10 minutes from today 01:00, the first slot not before now.
  EXPECT_EQ(editor->FamTime1->ComTime->currentIndex(), 0);
  EXPECT_EQ(editor->FamTime1->CountBox[0]->currentText(), QStringLiteral("10"));
  // Counting from 01:00 in steps of 10 minutes, 51 steps make 510 minutes and land on 09:30. That
  // is exactly the fake clock's time, so a slot equal to now still counts.
  EXPECT_EQ(editor->FamTime1->picTime->time(), QTime(9, 30));
  EXPECT_EQ(editor->FamTime1->picDate->date(), QDate(2007, 5, 3));

  // Neither the mode, the timetable, the size nor the password enables apply.
  editor->cboBackupType->setCurrentIndex(3);
  editor->FamTime1->CountBox[0]->setCurrentIndex(5);
  editor->chkFileSize->setChecked(true);
  QTest::keyClicks(editor->txtFileSize, QStringLiteral("12"));
  EXPECT_FALSE(editor->btnSaveJob->isEnabled());
  // This check box does enable the apply, which shows that the button was off because of the
  // fields above and not because it was stuck.
  editor->chkExc->click();
  EXPECT_TRUE(editor->btnSaveJob->isEnabled());

  // Leaving the job must also forget that something was changed, or the next new job would start
  // with the apply enabled.
  editor->btnCancelJob->click();
  editor->btnNew->click();
  EXPECT_FALSE(editor->btnSaveJob->isEnabled());
  editor->txtDesc->setText(QStringLiteral("x"));
  EXPECT_TRUE(editor->btnSaveJob->isEnabled());
}

TEST_F(FrmSetTest, SizeBoxTakesDigitsOnlyAndFollowsItsCheckBox) {
  Open({});
  editor->btnNew->click();
  EXPECT_FALSE(editor->txtFileSize->isEnabled());
  editor->chkFileSize->click();
  EXPECT_TRUE(editor->txtFileSize->isEnabled());
  EXPECT_TRUE(editor->lblKB->isEnabled());
  editor->txtFileSize->clear();
  // The keys are sent one by one so that the box can turn down single characters: the letter, the
  // dash, the space and the point fall away and 1, 2, 3, 4 remain.
  QTest::keyClicks(editor->txtFileSize, QStringLiteral("1a2-3 .4"));
  EXPECT_EQ(editor->txtFileSize->text(), QStringLiteral("1234"));
  // Backspace is not a digit either, but it has to get through or the box could not be corrected.
  QTest::keyClick(editor->txtFileSize, Qt::Key_Backspace);
  EXPECT_EQ(editor->txtFileSize->text(), QStringLiteral("123"));
  EXPECT_FALSE(editor->txtZipPassWord->isEnabled());
  editor->chkZipPassWord->click();
  EXPECT_TRUE(editor->txtZipPassWord->isEnabled());
  EXPECT_EQ(editor->txtZipPassWord->echoMode(), QLineEdit::Password);
}

TEST_F(FrmSetTest, ApplyAddsTheJobAndSaveWritesIt) {
  Open({Job(QStringLiteral("A"))});
  // The blanks here and in the destination are deliberate. The name is trimmed, and "/tmp /out "
  // becomes "/tmp/out/": the blank before the inner slash goes too, and a closing slash is added.
  NewJobWithSource(QStringLiteral(" 新的 "));
  editor->txtDest->setText(QStringLiteral("/tmp /out "));
  // Index 1 selects hours and CountBox[1] holds their count. The new job's 10 minutes must drop to
  // 0, so that a single unit is left set.
  editor->FamTime1->ComTime->setCurrentIndex(1);
  editor->FamTime1->CountBox[1]->setCurrentIndex(2);
  editor->btnSaveJob->click();

  ASSERT_EQ(table.size(), 2u);
  // This refers into the table itself, so it must not be used after the reload further down
  // replaces the contents.
  const BackupJob& j = table[1];
  EXPECT_EQ(j.Index, 1);
  EXPECT_EQ(j.ListPosition, 1);
  EXPECT_EQ(j.Name, QStringLiteral("新的"));
  EXPECT_EQ(j.Source.Path, Path(QStringLiteral("src/")));
  EXPECT_EQ(j.Destination.Path, QStringLiteral("/tmp/out/"));
  EXPECT_EQ(j.EveryHours, 2);
  EXPECT_EQ(j.EveryMinutes, 0);
  EXPECT_EQ(j.FileTypes, QStringLiteral("*.*"));
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("A"), QStringLiteral("新的")}));
  EXPECT_EQ(editor->lstJobs->currentRow(), 1);
  EXPECT_EQ(editor->clsTabStrip->currentIndex(), 0);
  EXPECT_EQ(editor->btnSave->text(), QStringLiteral("儲 存 變 更"));
  EXPECT_TRUE(editor->btnCancel->isEnabled());
  EXPECT_TRUE(editor->btnSave->isVisible());
  EXPECT_FALSE(editor->btnSaveJob->isVisible());
  EXPECT_FALSE(editor->txtDesc->isEnabled());
  EXPECT_FALSE(editor->FamTime1->isEnabled());

  QSignalSpy closed(editor.get(), &FrmSet::closed);
  editor->btnSave->click();
  EXPECT_EQ(closed.count(), 1);
  // Loading into the same table replaces the applied jobs with those in the file, so the checks
  // after it speak for what was written.
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1].Name, QStringLiteral("新的"));
}

TEST_F(FrmSetTest, AnEmptyPasswordIsTheDefaultPasswordOnlyWhenTheUserSaysSo) {
  Open({});
  NewJobWithSource(QStringLiteral("壓縮"));
  editor->cboBackupType->setCurrentIndex(int(BackupMode::Compressed));
  editor->chkZipPassWord->setChecked(true);
  editor->txtZipPassWord->clear();
  // Matching two key words instead of the full question leaves its wording free to change.
  const auto asksAboutTheDefault = [](const QString& text) {
    return text.contains(QStringLiteral("預設密碼")) && text.contains(QStringLiteral("空白"));
  };
  // No: nothing is stored, and the editor waits on the password box.
  EXPECT_CALL(*prompter, AskYesNo(::testing::Truly(asksAboutTheDefault), MsgIcon::Question))
      .WillOnce(Return(false))
      .WillOnce(Return(true));
  // Moving to the first tab beforehand gives the later check its meaning: the editor itself has to
  // turn to tab 1, where the password box is.
  editor->clsTabStrip->setCurrentIndex(0);
  editor->btnSaveJob->click();
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(editor->btnSaveJob->isVisible());
  EXPECT_EQ(editor->clsTabStrip->currentIndex(), 1);
  EXPECT_EQ(editor->focusWidget(), editor->txtZipPassWord);
  EXPECT_TRUE(editor->FamTime1->isEnabled());

  // Yes: the job is stored and encrypts with the default password.
  editor->btnSaveJob->click();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_TRUE(table[0].Encrypt);
  editor->btnSave->click();
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  ASSERT_EQ(table.size(), 1u);
  // The box was left empty, so the password in the file can come only from the answer to the
  // question.
  EXPECT_EQ(table[0].Password, DefaultArchivePassword());
}

TEST_F(FrmSetTest, APasswordOfItsOwnOrNoEncryptionAsksNothing) {
  // Set before the editor opens, so a question at any point of the three rounds fails the test.
  EXPECT_CALL(*prompter, AskYesNo(_, _)).Times(0);
  Open({});
  struct Case {
    int mode;
    bool encrypt;
    const char* password;
  } cases[] = {
      {int(BackupMode::Compressed), true, "own"},
      {int(BackupMode::Compressed), false, ""},
      {int(BackupMode::Full), false, ""},
  };
  int stored = 0;
  for (const Case& c : cases) {
    // The names job0, job1 and job2 differ because the apply refuses a duplicate.
    NewJobWithSource(QStringLiteral("job%1").arg(stored));
    // Mode, check box and password are set in every round, since a new job can take over the mode
    // of the job shown before it.
    editor->cboBackupType->setCurrentIndex(c.mode);
    editor->chkZipPassWord->setChecked(c.encrypt);
    editor->txtZipPassWord->setText(QString::fromUtf8(c.password));
    editor->btnSaveJob->click();
    // The count is raised inside the check, so the table must hold 1, 2 and then 3 jobs; the same
    // counter gives the next round its name.
    EXPECT_EQ(table.size(), size_t(++stored));
  }
}

TEST_F(FrmSetTest, TimetableIsStoredBeforeTheNameIsChecked) {
  Open({Job(QStringLiteral("Photos"))});
  // Differs from the existing "Photos" in case only, which is enough to count as a duplicate.
  NewJobWithSource(QStringLiteral("photos"));
  editor->FamTime1->ComTime->setCurrentIndex(2);
  editor->FamTime1->CountBox[2]->setCurrentIndex(3);
  {
    InSequence order;
    EXPECT_CALL(*prompter, Beep(kBeepInformation));
    EXPECT_CALL(*prompter,
                ShowMessage(QStringLiteral("備份排程名稱重複，請另外指定一個新的備份排程名稱"),
                            MsgIcon::Information));
  }
  editor->btnSaveJob->click();
  // The working copy already has the 3 days although the table still holds one job: the timetable
  // is taken over before the name is refused.
  EXPECT_EQ(editor->EditJob.EveryDays, 3);
  EXPECT_EQ(editor->EditJob.EveryMinutes, 0);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(editor->lstJobs->count(), 1);
  EXPECT_TRUE(editor->FamTime1->isEnabled());  // open again for the next try
  EXPECT_TRUE(editor->FamTime1->ComTime->isEnabled());
  EXPECT_TRUE(editor->btnSaveJob->isVisible());  // still editing
  EXPECT_FALSE(editor->lstJobs->isEnabled());
}

// A name or path with a TAB or a line break (pasted, or set by a preset) is refused at the
// apply, and the job is not added.
TEST_F(FrmSetTest, ABreakInANameOrPathIsRefusedWhereItIsTyped) {
  Open({});
  NewJobWithSource(QStringLiteral("new"));
  // The folder really exists, break and all, so the refusal cannot be the one for a missing
  // source.
  const QString folder = Path(QStringLiteral("s\nrc"));
  QDir().mkpath(folder);
  editor->txtSrc->setText(folder);
  // The test depends on the box keeping the line break; if it were dropped, the apply would have
  // nothing to refuse.
  ASSERT_EQ(editor->txtSrc->text(), folder);
  {
    InSequence order;
    EXPECT_CALL(*prompter, Beep(kBeepInformation));
    EXPECT_CALL(*prompter, ShowMessage(QStringLiteral("來源資料夾不可包含跳格字元或換行字元。"),
                                       MsgIcon::Information));
  }
  editor->btnSaveJob->click();
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(editor->btnSaveJob->isVisible());  // still editing
}

TEST_F(FrmSetTest, TimetableRefusalEndsTheApplyFirst) {
  Open({});
  NewJobWithSource(QString());                    // an empty name would end the apply silently
  editor->FamTime1->ComTime->setCurrentIndex(3);  // weeks, box at 0
  // The name check beeps before its message, while this refusal comes without a beep; that tells
  // the two apart.
  EXPECT_CALL(*prompter, Beep(_)).Times(0);
  EXPECT_CALL(*prompter,
              ShowMessage(QStringLiteral("請選擇一個您所要備份的時間！"), MsgIcon::Information));
  editor->btnSaveJob->click();
  // The refused weeks are not taken over: the working copy still has the new job's 10 minutes.
  EXPECT_EQ(editor->EditJob.EveryMinutes, 10);
  EXPECT_TRUE(editor->FamTime1->isEnabled());
}

TEST_F(FrmSetTest, EditingAnExistingJob) {
  BackupJob a = Job(QStringLiteral("A"));
  // No list has this set of patterns, so the box shows the patterns themselves, in lower case. The
  // apply then stores that lower-case form.
  a.FileTypes = QStringLiteral("*.MP3;*.XYZ");
  a.Compressed = true;
  a.LimitSize = true;
  a.SizeLimitKB = 64;
  Open({a, Job(QStringLiteral("B"))});
  editor->SelectJob(0);
  editor->BeginEdit(0);
  EXPECT_TRUE(editor->btnSaveJob->isEnabled());  // applies unchanged at once
  EXPECT_EQ(editor->cboFF->currentText(), QStringLiteral("*.mp3;*.xyz"));
  EXPECT_EQ(editor->cboBackupType->currentIndex(), 3);
  EXPECT_EQ(editor->txtFileSize->text(), QStringLiteral("64"));
  // Index 2 is days, from the EveryDays of 1 that Job() sets.
  EXPECT_EQ(editor->FamTime1->ComTime->currentIndex(), 2);
  EXPECT_TRUE(editor->TableChanged);  // showing a timetable marks the table
  // The caption does not follow TableChanged: the flag is already set here, yet the button still
  // reads as a plain close.
  EXPECT_EQ(editor->btnSave->text(), QStringLiteral("關　閉"));

  // The duplicate check ignores case, so it has to leave out the job being edited, or "a" would
  // clash with its own "A".
  editor->txtDesc->setText(QStringLiteral("a"));  // its own name in other letters
  editor->btnSaveJob->click();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Name, QStringLiteral("a"));
  EXPECT_EQ(table[0].FileTypes, QStringLiteral("*.mp3;*.xyz"));
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a"), QStringLiteral("B")}));

  // A new job keeps the compressed mode and the size limit of the job shown before.
  ASSERT_TRUE(editor->btnNew->isEnabled());
  editor->btnNew->click();
  EXPECT_EQ(editor->cboBackupType->currentIndex(), 3);
  EXPECT_TRUE(editor->chkFileSize->isChecked());
  EXPECT_EQ(editor->txtFileSize->text(), QStringLiteral("64"));
}

TEST_F(FrmSetTest, ListTextOfAListSelectsItsPatterns) {
  Open({Job(QStringLiteral("A"))});
  editor->BeginEdit(0);
  // The text is typed and not picked from the list, so the apply has to find the list by its name
  // and store its patterns.
  editor->cboFF->setEditText(QStringLiteral("圖片檔案"));
  editor->btnSaveJob->click();
  EXPECT_EQ(table[0].FileTypes, fileTypes[4].Patterns);
  editor->BeginEdit(0);
  // The way back: the stored patterns are shown under the list's name, at the same position as in
  // fileTypes.
  EXPECT_EQ(editor->cboFF->currentText(), QStringLiteral("圖片檔案"));
  EXPECT_EQ(editor->cboFF->currentIndex(), 4);
}

TEST_F(FrmSetTest, LeavingAJobTouchesNothing) {
  Open({Job(QStringLiteral("A"))});
  editor->BeginEdit(0);
  editor->txtDesc->setText(QStringLiteral("changed"));
  editor->btnCancelJob->click();
  EXPECT_EQ(table[0].Name, QStringLiteral("A"));
  EXPECT_TRUE(editor->lstJobs->isEnabled());
  // Opening the job was enough to enable this button, although nothing was applied.
  EXPECT_TRUE(editor->btnCancel->isEnabled());
  EXPECT_FALSE(editor->btnCancelJob->isVisible());
  EXPECT_EQ(editor->clsTabStrip->currentIndex(), 0);
  EXPECT_FALSE(editor->FamTime1->isEnabled());
}

TEST_F(FrmSetTest, RemovingJobs) {
  Open({Job(QStringLiteral("A")), Job(QStringLiteral("B")), Job(QStringLiteral("C"))});
  editor->lstJobs->setCurrentRow(2);
  // The first click on the button is answered with No and must leave the three rows alone; the
  // second is answered with Yes.
  EXPECT_CALL(*prompter, AskYesNo(QStringLiteral("您確定要移除【C】嗎？"), MsgIcon::Question))
      .WillOnce(Return(false))
      .WillOnce(Return(true));
  editor->btnDel->click();
  EXPECT_EQ(Rows().size(), 3);
  editor->btnDel->click();
  EXPECT_EQ(Rows(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(editor->lstJobs->currentRow(), 1);  // the new last row
  // A removed job keeps its place in the table, marked as deleted and with its name emptied. The
  // list is down to two rows while the table still has three entries, so the two counts must not
  // be taken as equal.
  EXPECT_TRUE(table[2].Deleted);
  EXPECT_TRUE(table[2].Name.isEmpty());
  EXPECT_EQ(editor->btnSave->text(), QStringLiteral("儲 存 變 更"));
  EXPECT_TRUE(editor->btnDel->isEnabled());

  // Discarding brings the job back.
  QSignalSpy closed(editor.get(), &FrmSet::closed);
  editor->btnCancel->click();
  EXPECT_EQ(closed.count(), 1);
  // The removal never reached the file, so loading it gives three jobs again.
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  EXPECT_EQ(table.size(), 3u);
}

// The fourth tab's settings (and the record of its runs) go with the job: shown when it is edited,
// renamed with it, gone with it, written only when the editor saves, and a new job starts with the
// guard at 50 %.
TEST_F(FrmSetTest, TheFurtherSettingsFollowTheJob) {
  JobOptions a;
  a.keepRuns = 7;
  a.linkUnchanged = true;
  // Options and run records are kept by job name, so they are stored under the names that Open()
  // then gives the jobs.
  ASSERT_EQ(WriteJobOptions(QStringLiteral("A"), a), 0);
  ASSERT_EQ(WriteJobOptions(QStringLiteral("B"), a), 0);
  ASSERT_EQ(NoteRunMade(QStringLiteral("A"), QStringLiteral("/bak/1")), 0);
  ASSERT_EQ(NoteRunMade(QStringLiteral("B"), QStringLiteral("/bak/2")), 0);
  Open({Job(QStringLiteral("A")), Job(QStringLiteral("B"))});
  ASSERT_EQ(editor->clsTabStrip->tabText(3), QStringLiteral("進階設定"));

  editor->BeginEdit(0);
  EXPECT_EQ(editor->FamOptions->Value(), a);
  EXPECT_EQ(editor->FamOptions->spnMaxDelete->value(), 50);
  EXPECT_TRUE(editor->FamOptions->spnKeepRuns->isEnabled());
  // The guard takes 0-100 only, and 0 says plainly that it switches it off.
  editor->FamOptions->spnMaxDelete->setValue(250);
  // Values outside the range are pulled to its nearest end: 250 becomes 100, and -5 becomes 0.
  EXPECT_EQ(editor->FamOptions->spnMaxDelete->value(), 100);
  editor->FamOptions->spnMaxDelete->setValue(-5);
  EXPECT_EQ(editor->FamOptions->Value().maxDeletePercent, 0);
  EXPECT_TRUE(editor->FamOptions->lblMaxDeleteOff->text().contains(QStringLiteral("0 表示不檢查")));
  editor->txtDesc->setText(QStringLiteral("A2"));
  editor->FamOptions->spnMaxDelete->setValue(30);
  editor->btnSaveJob->click();
  EXPECT_FALSE(editor->FamOptions->spnKeepRuns->isEnabled());
  // The job is already called A2 in the table, but the stored settings stay under the old name
  // until the save.
  EXPECT_EQ(ReadJobOptions(QStringLiteral("A")), a);  // not saved yet

  editor->lstJobs->setCurrentRow(1);
  EXPECT_CALL(*prompter, AskYesNo(_, _)).WillOnce(Return(true));
  editor->btnDel->click();

  NewJobWithSource(QStringLiteral("C"));
  // Unlike the backup mode and the size limit, these settings do not carry over: job A was just
  // applied with 30, and the new job starts from the defaults.
  EXPECT_EQ(editor->FamOptions->Value(), NewJobOptions());
  editor->btnSaveJob->click();
  editor->btnSave->click();

  // A new job's settings are those of a job without a group (the guard at 50 %): none is
  // written for it.
  JobOptions renamed = a;
  renamed.maxDeletePercent = 30;
  // One entry is left of three jobs: A has moved to A2 with its 30 %, B went with its removal, and
  // C has nothing that differs from the defaults.
  std::map<QString, JobOptions> expected = {{QStringLiteral("A2"), renamed}};
  EXPECT_EQ(ReadAllJobOptions(), expected);
  // So does the record of the runs they made.
  EXPECT_EQ(RecordedRuns(QStringLiteral("A2")), std::vector<QString>{QStringLiteral("/bak/1")});
  // The record has moved to the new name and was not copied.
  EXPECT_TRUE(RecordedRuns(QStringLiteral("A")).empty());
  EXPECT_TRUE(RecordedRuns(QStringLiteral("B")).empty());
}

TEST_F(FrmSetTest, RemovingTheOnlyJobAndSaving) {
  Open({Job(QStringLiteral("A"))});
  editor->lstJobs->setCurrentRow(0);
  EXPECT_CALL(*prompter, AskYesNo(_, _)).WillOnce(Return(true));
  editor->btnDel->click();
  EXPECT_EQ(editor->lstJobs->count(), 0);
  EXPECT_FALSE(editor->btnEdit->isEnabled());
  editor->btnSave->click();
  // Loading reports failure when there is no job to read, so false is the expected result of
  // saving an empty table.
  EXPECT_FALSE(LoadJobSettings(table, data.jobFile));
  EXPECT_TRUE(ReadFile(QStringLiteral("Backup.rtm")).isEmpty());
}

TEST_F(FrmSetTest, SaveThatFailsKeepsTheEditorOpen) {
  Open({Job(QStringLiteral("A"))});
  NewJobWithSource(QStringLiteral("B"));
  editor->btnSaveJob->click();
  ASSERT_EQ(table.size(), 2u);
  // Backup.rtm cannot be replaced while a folder stands in its place.
  QFile::remove(Path(QStringLiteral("Backup.rtm")));
  // Writing a file below Backup.rtm turns that name into a folder, and one with contents, so that
  // the save has to fail.
  WriteFile(QStringLiteral("Backup.rtm/keep"), "x");
  QSignalSpy closed(editor.get(), &FrmSet::closed);
  EXPECT_CALL(*prompter, ShowMessage(QStringLiteral("備份排程無法儲存，變更尚未寫入 Backup.rtm。"),
                                     MsgIcon::Critical));
  editor->btnSave->click();
  EXPECT_EQ(closed.count(), 0);
  EXPECT_TRUE(editor->isVisible());
  // The applied job survives the failed save in memory, so the user can try again.
  EXPECT_EQ(table.size(), 2u);
}

// The window's close box keeps what was applied (a removal, a new job, a renamed job's
// further settings and runs), as 儲存變更 does, and reports once.
TEST_F(FrmSetTest, TheCloseBoxKeepsWhatWasApplied) {
  ASSERT_EQ(NoteRunMade(QStringLiteral("A"), QStringLiteral("/bak/1")), 0);
  Open({Job(QStringLiteral("A")), Job(QStringLiteral("B"))});
  // The hook must return an answer to compile, but reaching it is already the failure.
  editor->AskUnappliedHook = [](const QString&) {
    ADD_FAILURE() << "asked";
    return FrmSet::UnappliedAnswer::Stay;
  };
  EXPECT_CALL(*prompter, AskYesNo(_, _)).WillOnce(Return(true));
  editor->lstJobs->setCurrentRow(1);
  editor->btnDel->click();
  editor->BeginEdit(0);
  editor->txtDesc->setText(QStringLiteral("A2"));
  editor->btnSaveJob->click();
  NewJobWithSource(QStringLiteral("C"));
  editor->btnSaveJob->click();
  editor->BeginEdit(0);  // shown again, not changed: nothing to ask
  QSignalSpy closed(editor.get(), &FrmSet::closed);
  editor->close();
  // The second close finds the window closed already and must not send the signal again.
  editor->close();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(editor->isVisible());
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  // The table holds three entries at this point, with B marked as deleted; such an entry is left
  // out of the file.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Name, QStringLiteral("A2"));
  EXPECT_EQ(table[1].Name, QStringLiteral("C"));
  EXPECT_EQ(RecordedRuns(QStringLiteral("A2")), std::vector<QString>{QStringLiteral("/bak/1")});
}

// Changes not yet applied are asked about: Yes applies and saves them, No drops them (what
// was applied before stays), Cancel keeps the editor open on the job.
TEST_F(FrmSetTest, TheCloseBoxAsksAboutChangesNotYetApplied) {
  // B is applied and C is not when the window closes. Staying writes nothing, so the file still
  // has A alone; discarding saves B but loses C; applying saves both.
  const struct {
    FrmSet::UnappliedAnswer answer;
    bool closes;
    QStringList saved;  // the jobs in Backup.rtm after the close
  } cases[] = {
      {FrmSet::UnappliedAnswer::Stay, false, {QStringLiteral("A")}},
      {FrmSet::UnappliedAnswer::Discard, true, {QStringLiteral("A"), QStringLiteral("B")}},
      {FrmSet::UnappliedAnswer::Apply,
       true,
       {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
  };
  for (const auto& c : cases) {
    // Opening writes the file afresh with A alone, so jobs saved in one round do not reach the
    // next.
    Open({Job(QStringLiteral("A"))});
    NewJobWithSource(QStringLiteral("B"));
    editor->btnSaveJob->click();
    NewJobWithSource(QStringLiteral("C"));
    QStringList asked;
    editor->AskUnappliedHook = [&](const QString& text) {
      asked << text;
      return c.answer;
    };
    QSignalSpy closed(editor.get(), &FrmSet::closed);
    editor->close();
    // Exactly one question is required before its text is read from the list.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("「C」有尚未套用的變更")))
        << asked[0].toStdString();
    EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
    EXPECT_EQ(editor->isVisible(), !c.closes);
    if (!c.closes) {
      EXPECT_EQ(editor->txtDesc->text(), QStringLiteral("C"));
      EXPECT_TRUE(editor->btnSaveJob->isVisible());
    }
    std::vector<BackupJob> saved;
    LoadJobSettings(saved, data.jobFile);
    QStringList names;
    for (const BackupJob& j : saved) names << j.Name;
    EXPECT_EQ(names, c.saved);
    // The hook refers to variables of this round, so the editor is dropped before they go out of
    // scope.
    editor.reset();
  }
}

// A change that the apply refuses keeps the editor open on the job, with the refusal said.
TEST_F(FrmSetTest, AnAnsweredYesThatTheApplyRefusesStays) {
  Open({Job(QStringLiteral("A"))});
  NewJobWithSource(QStringLiteral("B"));
  editor->txtSrc->setText(Path(QStringLiteral("missing")));
  editor->AskUnappliedHook = [](const QString&) { return FrmSet::UnappliedAnswer::Apply; };
  EXPECT_CALL(*prompter,
              ShowMessage(QStringLiteral("來源資料夾無法偵測到它的存在，請重新指定資源資料夾。"),
                          MsgIcon::Information));
  QSignalSpy closed(editor.get(), &FrmSet::closed);
  editor->close();
  EXPECT_EQ(closed.count(), 0);
  EXPECT_TRUE(editor->btnSaveJob->isVisible());
  ASSERT_TRUE(LoadJobSettings(table, data.jobFile));
  // B was applied before, yet the file still has one job: a close that does not go through writes
  // nothing.
  EXPECT_EQ(table.size(), 1u);
}

TEST_F(FrmSetTest, Presets) {
  const QByteArray home = qgetenv("HOME");
  // The presets look for their folders below HOME, so it points to the test's own folder for a
  // while and is put back at the end. A check that ends the test early would skip that last step.
  qputenv("HOME", Home().toLocal8Bit());
  QDir().mkpath(Path(QStringLiteral("Documents")));
  Open({});
  editor->btnNew->click();
  // The box is emptied so that the default path seen afterwards must come from the preset.
  editor->txtDest->clear();
  editor->cboFF->setCurrentIndex(3);
  editor->ComJobType->setCurrentIndex(1);
  editor->ComJobType_Click();
  EXPECT_EQ(editor->txtDesc->text(), QStringLiteral("我的文件夾"));
  EXPECT_EQ(editor->txtSrc->text(), Path(QStringLiteral("Documents/")));
  EXPECT_EQ(editor->txtDest->text(), DefaultDestinationPath());
  EXPECT_EQ(editor->cboFF->currentText(), QStringLiteral("*.*"));

  // No Thunderbird profile in this home.
  {
    InSequence order;
    EXPECT_CALL(*prompter, Beep(kBeepInformation));
    EXPECT_CALL(*prompter, ShowMessage(QStringLiteral("來源資料夾無法偵測到它的存在，請重新指定。"),
                                       MsgIcon::Information));
  }
  editor->txtDest->clear();
  editor->ComJobType->setCurrentIndex(5);
  editor->ComJobType_Click();
  EXPECT_EQ(editor->txtDesc->text(), QStringLiteral("Thunderbird 郵件與設定"));
  EXPECT_EQ(editor->txtSrc->text(), Path(QStringLiteral(".thunderbird/")));
  // The name and the source are filled in even though the folder is missing, but the preset stops
  // there and leaves the destination empty.
  EXPECT_TRUE(editor->txtDest->text().isEmpty());
  EXPECT_EQ(editor->ComJobType->count(), kPresetCount);
  EXPECT_EQ(editor->ComJobType->itemText(0), QStringLiteral("備份家目錄"));
  qputenv("HOME", home);
}

TEST_F(FrmSetTest, FolderButtons) {
  Open({});
  editor->btnNew->click();
  editor->txtSrc->setText(QStringLiteral(" /old "));
  EXPECT_CALL(*prompter, Beep(kBeepInformation));
  // Nothing is chosen this time, so the text stays as it was, blanks included.
  editor->btnBrowseSrc->click();
  EXPECT_EQ(editor->txtSrc->text(), QStringLiteral(" /old "));
  browseResult = QStringLiteral(" /media/x/ ");
  editor->btnBrowseDest->click();
  EXPECT_EQ(editor->txtDest->text(), QStringLiteral("/media/x/"));
  // The chooser gets the box's text untrimmed as its start, whereas the folder it returns is
  // trimmed before it is shown.
  EXPECT_EQ(browsed, (QStringList{QStringLiteral("來源資料夾| /old "),
                                  QStringLiteral("目的資料夾|") + DefaultDestinationPath()}));
}

TEST_F(FrmSetTest, FileTypeEditorRefillsTheCombo) {
  Open({});
  editor->btnNew->click();
  editor->cboFF->setCurrentIndex(2);
  const QString chosen = editor->cboFF->currentText();
  // Stands in for the file type editor: it puts a new list at position 1, ahead of the chosen one,
  // and stores the lists.
  editor->FileTypeEditorHook = [this] {
    fileTypes.insert(fileTypes.begin() + 1, {QStringLiteral("*.a"), QStringLiteral("甲")});
    SaveFileTypeLists(fileTypes);
  };
  editor->cmdLoadFFs->click();
  EXPECT_EQ(editor->cboFF->count(), 11);
  EXPECT_EQ(editor->cboFF->itemText(1), QStringLiteral("甲"));
  EXPECT_EQ(editor->cboFF->currentText(), chosen);
  // The selection follows the list's name and not its position: the choice moves from 2 to 3
  // because of the list inserted before it.
  EXPECT_EQ(editor->cboFF->currentIndex(), 3);
}

}  // namespace
}  // namespace qv
