/*
 * Tests the exclusion-rule editor from opening to saving, with a real Exc.txt in a temporary data
 * folder and a made-up mount table. Opening starts a walk over the drives that probes the network
 * share on another thread; when it ends, the rules are listed and the buttons can be used. The
 * fixture replaces the probe and the question about a share that fails, so a test steers the walk
 * through probeError and answer. Changes made in the panel reach the list on OK and the file on
 * Done, and the tests check both stages.
 */
#include "ui/exclusion_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <future>

#include "platform/mount_table.h"
#include "rules/exclusions.h"
#include "support/test_env.h"
#include "ui/editor_test_util.h"
#include "util/text_codec.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using ui::FrmExc;

// What the list shows for a stored "*"; the panel's setters accept it and its getters give "*"
// back.
const QString kAllShown = QStringLiteral("* ( 全部 )");

// Supplies three rules, three mounts (two local, one NFS share) and hooks for the share. Set
// probeError and answer before the walk that should see them: the hooks read them when called, and
// the probe does so on another thread.
class ExcEditorTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    prompter = std::make_unique<NiceMock<test::MockPrompter>>();
    SetMountTable(
        {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
         {QStringLiteral("/media/USB"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")},
         {QStringLiteral("/mnt/nas"), QStringLiteral("nfs4"), QStringLiteral("nas:/export")}});
    exclusions.ExcDriveNames.clear();
    // The hooks are static members of FrmExc and would outlive this test, still pointing at the
    // fixture, if TearDown did not put the old ones back.
    savedProbe = FrmExc::NetProbe;
    savedQuestion = FrmExc::NetQuestion;
    FrmExc::NetProbe = [this](const QString&) { return probeError; };
    FrmExc::NetQuestion = [this](const QString& text, bool withCancel) {
      questions << text;
      cancelOffered = withCancel;
      return answer;
    };
    // The file has to exist before the rules are loaded from the data folder.
    WriteFile(QStringLiteral("Exc.txt"), kFile);
    LoadExclusions(exclusions);
  }
  void TearDown() override {
    // The editor goes first, while the hooks, the prompter and the rules it refers to still exist.
    editor.reset();
    FrmExc::NetProbe = savedProbe;
    FrmExc::NetQuestion = savedQuestion;
    exclusions.ExcDriveNames.clear();
    RefreshMountTable();
    prompter.reset();
    test::DataFolderTest::TearDown();
  }
  // Opens an editor and returns when its drives and rules are listed. In a second call the new
  // editor is constructed before the old one is destroyed.
  void Open() {
    editor = std::make_unique<FrmExc>(exclusions);
    test::ShowWindow(editor.get());
    QTest::qWait(1);  // the drive list and the rows are filled once the window is up
    QCoreApplication::processEvents();
    WaitForDrives();
  }
  // Lets the editor's event loop run until its drive walk has ended and the rules are listed.
  void WaitForDrives() {
    // If the walk has already ended, its signal will not come again and the loop below would not
    // return.
    if (!editor->ListingDrives()) return;
    QEventLoop loop;
    QObject::connect(editor.get(), &FrmExc::drivesListed, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // The columns are description, state, file, folder, drive, whereas a line of Exc.txt holds
  // description, state, drive, folder, file. The line 暫存, True, /mnt/old, Temp/, *.tmp thus shows
  // *.tmp third and /mnt/old last.
  QStringList Row(int r) const {
    QStringList out;
    for (int c = 0; c < 5; ++c) out << editor->lstExc->Text(r, c);
    return out;
  }

  // Kept as encoded bytes so that tests can tell whether the file was touched at all. Its rules
  // cover a switched-off one, a wildcard folder, and a drive, /mnt/old, that the mount table
  // lacks.
  const QByteArray kFile =
      ToSystemCodePage(QStringLiteral("# 排除清單\r\n"
                                      "資源回收筒\tTrue\t*\t/Recycler/\t*\t\r\n"
                                      "快取\tFalse\t/media/USB\t*/Cache/\t*\t\r\n"
                                      "暫存\tTrue\t/mnt/old\tTemp/\t*.tmp\t\r\n"));
  std::unique_ptr<NiceMock<test::MockPrompter>> prompter;
  ExclusionRules exclusions;
  std::unique_ptr<FrmExc> editor;
  std::function<int(const QString&)> savedProbe;
  std::function<NetAnswer(const QString&, bool)> savedQuestion;
  // 0 lets the share answer; an errno value such as ETIMEDOUT makes the probe fail.
  int probeError = 0;
  NetAnswer answer = NetAnswer::Yes;
  QStringList questions;
  bool cancelOffered = false;
};

TEST_F(ExcEditorTest, OpensWithRulesAndDrives) {
  Open();
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("資料夾 / 檔案排除設定"));
  ASSERT_EQ(editor->lstExc->RowCount(), 3);
  EXPECT_EQ(Row(0), (QStringList{QStringLiteral("資源回收筒"), QStringLiteral("啟動"), kAllShown,
                                 QStringLiteral("/Recycler/"), kAllShown}));
  EXPECT_EQ(Row(2),
            (QStringList{QStringLiteral("暫存"), QStringLiteral("啟動"), QStringLiteral("*.tmp"),
                         QStringLiteral("Temp/"), QStringLiteral("/mnt/old")}));
  EXPECT_EQ(
      exclusions.ExcDriveNames,
      (QStringList{QStringLiteral("/"), QStringLiteral("/media/USB"), QStringLiteral("/mnt/nas")}));
  EXPECT_TRUE(editor->btnNew->isEnabled());
  EXPECT_FALSE(editor->btnEdit->isEnabled());  // no row selected yet
  EXPECT_FALSE(editor->PanelShown());
  // Edit and Delete need a selected row; New does not.
  test::ClickRow(editor->lstExc, 1);
  EXPECT_TRUE(editor->btnEdit->isEnabled());
  EXPECT_TRUE(editor->btnDel->isEnabled());
}

TEST_F(ExcEditorTest, EditingReadsTheRowIntoThePanel) {
  Open();
  test::DoubleClickRow(editor->lstExc, 1);
  ASSERT_TRUE(editor->PanelShown());
  EXPECT_TRUE(editor->Editing());
  EXPECT_EQ(editor->Desc(), QStringLiteral("快取"));
  EXPECT_FALSE(editor->RuleEnabled());
  EXPECT_TRUE(editor->optFolder[2]->isChecked());
  EXPECT_EQ(editor->txtFolder[2]->text(), QStringLiteral("*/Cache/"));
  EXPECT_TRUE(editor->txtFolder[1]->text().isEmpty());
  EXPECT_TRUE(editor->optFile[0]->isChecked());
  EXPECT_TRUE(editor->optDrive[1]->isChecked());
  EXPECT_EQ(editor->cboDrive->currentText(), QStringLiteral("/media/USB"));
  EXPECT_TRUE(editor->cboDrive->isEnabled());

  // A drive that is no longer offered leaves no choice and reads as every drive.
  editor->btnCancels->click();
  test::ClickRow(editor->lstExc, 2);
  editor->btnEdit->click();
  EXPECT_TRUE(editor->optFolder[1]->isChecked());
  EXPECT_EQ(editor->txtFolder[1]->text(), QStringLiteral("Temp/"));
  EXPECT_TRUE(editor->optFile[2]->isChecked());
  EXPECT_EQ(editor->cboDrive->currentIndex(), -1);
  EXPECT_EQ(editor->Drive(), QStringLiteral("*"));
}

// The options are 0 for everything, 1 for a plain name and 2 for a pattern; folders add 3 for "/",
// the root alone. Setting a value picks the option from its form, and reading it back gives the
// same value, with the shown text for everything turned into "*".
TEST_F(ExcEditorTest, PanelValuesAndTypingRules) {
  Open();
  editor->btnNew->click();
  EXPECT_TRUE(editor->Adding);
  EXPECT_FALSE(editor->btnNew->isEnabled());
  EXPECT_EQ(editor->Desc(), QStringLiteral("新的排除方案"));
  EXPECT_TRUE(editor->RuleEnabled());
  EXPECT_TRUE(editor->optDrive[0]->isChecked());
  EXPECT_FALSE(editor->cboDrive->isEnabled());
  EXPECT_EQ(editor->cboDrive->currentText(), QStringLiteral("/"));

  const std::pair<QString, int> folders[] = {{QStringLiteral("/"), 3},
                                             {QStringLiteral("/System Volume Information/"), 1},
                                             {QStringLiteral("*/Cache/"), 2},
                                             {kAllShown, 0}};
  for (const auto& [value, option] : folders) {
    editor->SetFolder(value);
    EXPECT_TRUE(editor->optFolder[option]->isChecked()) << value.toStdString();
    EXPECT_EQ(editor->Folder(), option == 0 ? QStringLiteral("*") : value);
  }

  // Typing into a box selects its option and empties the other box.
  editor->SetFile(QStringLiteral("pagefile.sys"));
  EXPECT_TRUE(editor->optFile[1]->isChecked());
  QTest::keyClicks(editor->txtFile[2], QStringLiteral("*.bak"));
  EXPECT_TRUE(editor->optFile[2]->isChecked());
  EXPECT_TRUE(editor->txtFile[1]->text().isEmpty());
  EXPECT_EQ(editor->File(), QStringLiteral("*.bak"));
  // Emptying the box in use falls back to option 0, so the value reads "*" and not an empty name.
  editor->txtFile[2]->clear();
  EXPECT_TRUE(editor->optFile[0]->isChecked());
  EXPECT_EQ(editor->File(), QStringLiteral("*"));

  // The combo box already held "/" while it was disabled; choosing the second option merely makes
  // that value count.
  editor->optDrive[1]->setChecked(true);
  EXPECT_TRUE(editor->cboDrive->isEnabled());
  EXPECT_EQ(editor->Drive(), QStringLiteral("/"));
}

// Four faulty rules, one for each message: a wildcard in the plain-name box, the plain-folder
// option with an empty box, a doubled slash, and "*" for file, folder and drive together. OK must
// leave the panel open and the list alone.
TEST_F(ExcEditorTest, ValidationsKeepThePanelOpen) {
  Open();
  struct Case {
    QString file, folder, drive;
    int fileOption, folderOption;  // chosen after the values, -1 keeps what they select
    QString message;
  } cases[] = {
      {QStringLiteral("*.tmp"), QStringLiteral("Temp/"), QStringLiteral("*"), 1, -1,
       QStringLiteral("檔案名稱無效：Invalid Character - *")},
      {QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("/"), -1, 1,
       QStringLiteral("資料夾名稱無效：檔案或資料夾並未設定")},
      {QStringLiteral("*"), QStringLiteral("Temp//Cache"), QStringLiteral("/"), -1, -1,
       QStringLiteral("資料夾名稱請勿使用「//」，只要加入「/」即可。")},
      {QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*"), -1, -1,
       QStringLiteral("磁碟機設定錯誤，指定磁碟機位置前請先確定檔案或資料夾排除設定是否正確，一旦設"
                      "定錯誤備份會出問題。")},
  };
  for (const Case& c : cases) {
    // Closes the panel that the previous case left open, so that New starts from fresh values.
    editor->btnCancels->click();
    editor->btnNew_Click();
    editor->SetFile(c.file);
    editor->SetFolder(c.folder);
    editor->SetDrive(c.drive);
    // SetFile puts "*.tmp" into the pattern box, where it is valid. Moving it to the plain-name
    // box by hand is what provokes the message.
    if (c.fileOption == 1) {  // a wildcard in the box of a plain name
      editor->txtFile[2]->clear();
      editor->txtFile[1]->setText(c.file);
    }
    // Chosen last, because SetFolder selects an option of its own and would undo it.
    if (c.folderOption >= 0) editor->optFolder[c.folderOption]->setChecked(true);
    EXPECT_CALL(*prompter, ShowMessage(c.message, MsgIcon::Exclamation));
    editor->btnOK->click();
    EXPECT_TRUE(editor->PanelShown()) << c.message.toStdString();
    ::testing::Mock::VerifyAndClearExpectations(prompter.get());
  }
  EXPECT_EQ(editor->lstExc->RowCount(), 3);
  EXPECT_FALSE(editor->ListModified());
  // Any two of the three "all" choices are accepted.
  editor->SetDrive(QStringLiteral("/"));
  editor->btnOK->click();
  EXPECT_FALSE(editor->PanelShown());
  EXPECT_EQ(editor->lstExc->RowCount(), 4);
}

TEST_F(ExcEditorTest, NewRuleIsSavedOnDone) {
  Open();
  editor->btnNew->click();
  editor->SetDesc(QStringLiteral("備份檔"));
  // The doubled star is reduced to one, so both the list and the file get "*.bak".
  editor->SetFile(QStringLiteral("**.bak"));
  editor->SetFolder(QStringLiteral("Temp"));
  EXPECT_CALL(*prompter, ShowMessage(_, _)).Times(0);
  editor->btnOK->click();
  EXPECT_FALSE(editor->PanelShown());
  ASSERT_EQ(editor->lstExc->RowCount(), 4);
  EXPECT_EQ(Row(3), (QStringList{QStringLiteral("備份檔"), QStringLiteral("啟動"),
                                 QStringLiteral("*.bak"), QStringLiteral("Temp"), kAllShown}));
  // Once the list has changed, the Done button says that it will save.
  EXPECT_EQ(editor->btnDone->text(), QStringLiteral("儲存排除清單設定"));
  editor->btnDone->click();
  EXPECT_EQ(editor->result(), QDialog::Accepted);
  // The new rule is appended and the comment line and old rules are kept as they were. "Temp" is
  // listed as typed but written as "Temp/".
  EXPECT_EQ(FromSystemCodePage(ReadFile(QStringLiteral("Exc.txt"))),
            QStringLiteral("# 排除清單\r\n"
                           "資源回收筒\tTrue\t*\t/Recycler/\t*\t\r\n"
                           "快取\tFalse\t/media/USB\t*/Cache/\t*\t\r\n"
                           "暫存\tTrue\t/mnt/old\tTemp/\t*.tmp\t\r\n"
                           "備份檔\tTrue\t*\tTemp/\t*.bak\t\r\n"));
  ASSERT_EQ(exclusions.ExcRules.size(), 4u);
}

// Editing row 0 keeps it selected, so both Delete clicks aim at it. The first is answered No and
// keeps three rows, the second Yes and leaves two. Cancel then drops both changes, and the file
// still has its first bytes.
TEST_F(ExcEditorTest, EditDeleteAndUnchangedDone) {
  Open();
  test::ClickRow(editor->lstExc, 0);
  editor->btnEdit->click();
  editor->SetRuleEnabled(false);
  editor->btnOK->click();
  EXPECT_EQ(editor->lstExc->Text(0, 1), QStringLiteral("關閉"));
  EXPECT_EQ(editor->lstExc->SelectedRow(), 0);
  EXPECT_CALL(*prompter,
              AskYesNo(QStringLiteral("您確定要刪除指定的排除項目嗎？"), MsgIcon::Question))
      .WillOnce(Return(false))
      .WillOnce(Return(true));
  editor->btnDel->click();
  EXPECT_EQ(editor->lstExc->RowCount(), 3);
  editor->btnDel->click();
  EXPECT_EQ(editor->lstExc->RowCount(), 2);
  editor->btnCancel->click();
  EXPECT_EQ(ReadFile(QStringLiteral("Exc.txt")), kFile);

  // Done without a change does not touch the file.
  QFile::remove(Path(QStringLiteral("Exc.txt")));
  Open();
  editor->btnDone->click();
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Exc.txt"))));
}

// Restoring replaces the three rules with the 14 built-in ones and writes the file at once,
// without waiting for Done.
TEST_F(ExcEditorTest, RestoreDefaults) {
  Open();
  EXPECT_CALL(*prompter,
              AskYesNo(QStringLiteral(
                           "您確定要還原先前的設定嗎，一旦還原，您將會失去原先所設定的排除方案。"),
                       MsgIcon::Question))
      .WillOnce(Return(true));
  EXPECT_CALL(*prompter, Beep(kBeepInformation));
  editor->btnRestore->click();
  EXPECT_EQ(editor->lstExc->RowCount(), 14);
  EXPECT_EQ(exclusions.ExcRules.size(), 14u);
  EXPECT_NE(ReadFile(QStringLiteral("Exc.txt")), kFile);
}

TEST_F(ExcEditorTest, SaveFailureKeepsTheEditorOpen) {
  Open();
  test::ClickRow(editor->lstExc, 0);
  // The mock's default answer is false, so this deletion is declined and the row stays for the
  // confirmed one below.
  editor->btnDel_Click();  // NiceMock answers No
  EXPECT_CALL(*prompter, AskYesNo(_, _)).WillOnce(Return(true));
  editor->btnDel->click();
  // Exc.txt cannot be replaced when a folder stands in its place.
  QFile::remove(Path(QStringLiteral("Exc.txt")));
  // Makes a folder named Exc.txt with a file in it; not being empty, it cannot simply be replaced
  // by a file.
  WriteFile(QStringLiteral("Exc.txt/keep"), "x");
  EXPECT_CALL(*prompter,
              ShowMessage(::testing::Truly([](const QString& t) {
                            // Just the fixed opening is compared, since the code and reason after
                            // it depend on the system.
                            return t.startsWith(QStringLiteral("排除清單無法儲存\r\n錯誤代碼："));
                          }),
                          MsgIcon::Critical));
  editor->btnDone->click();
  EXPECT_TRUE(editor->isVisible());
  // The unsaved deletion is still in the list, so nothing the user did is lost.
  EXPECT_EQ(editor->lstExc->RowCount(), 2);
}

// The share fails its probe, so the user is asked once and No leaves it out while the local drives
// and the rules are still listed. The question during opening also offers Cancel.
TEST_F(ExcEditorTest, NetworkShareThatDoesNotAnswer) {
  probeError = ETIMEDOUT;
  answer = NetAnswer::No;
  Open();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Error accessing computer nas:/export\r\n")));
  EXPECT_TRUE(cancelOffered);
  EXPECT_EQ(exclusions.ExcDriveNames,
            (QStringList{QStringLiteral("/"), QStringLiteral("/media/USB")}));
  EXPECT_EQ(editor->lstExc->RowCount(), 3);

  // After a rescan only Yes and No are offered.
  questions.clear();
  // Yes does not bring the share in either, because the probe goes on failing.
  answer = NetAnswer::Yes;
  editor->btnRescan->click();
  WaitForDrives();
  EXPECT_FALSE(cancelOffered);
  EXPECT_EQ(exclusions.ExcDriveNames,
            (QStringList{QStringLiteral("/"), QStringLiteral("/media/USB")}));
}

TEST_F(ExcEditorTest, AShareThatHangsLeavesTheEditorFreeToClose) {
  // The probe of the network share holds until the test lets it go.
  std::promise<void> release;
  // The probe gets its own copy of the shared future, to wait on from the other thread.
  const std::shared_future<void> released = release.get_future().share();
  std::promise<QThread*> probing;
  std::future<QThread*> prober = probing.get_future();
  FrmExc::NetProbe = [&probing, released](const QString&) {
    // A promise takes one value, so this probe may run just once; the mount table has a single
    // network share.
    probing.set_value(QThread::currentThread());
    // The limit keeps a failed test from holding the probing thread for good.
    released.wait_for(std::chrono::seconds(10));
    return 0;
  };
  // Open would wait for the walk to end, which here happens only after the release below.
  editor = std::make_unique<FrmExc>(exclusions);
  test::ShowWindow(editor.get());
  QTest::qWait(1);
  const bool probed = prober.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  ASSERT_TRUE(probed);
  EXPECT_NE(prober.get(), QThread::currentThread());  // never on the window's thread
  EXPECT_TRUE(editor->ListingDrives());
  editor->btnCancel->click();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(editor->result(), QDialog::Rejected);
  // Let the probe go and wait for the walk to end before returning, since the probe refers to
  // probing, a local of this test.
  release.set_value();
  WaitForDrives();
  // The share that answered after the close is not offered.
  EXPECT_EQ(exclusions.ExcDriveNames,
            (QStringList{QStringLiteral("/"), QStringLiteral("/media/USB")}));
}

// Cancel in the question closes the whole editor and leaves no drive names behind, not even the
// local ones. An empty list is what lets the second opening start over; with the share answering,
// it finds the three drives.
TEST_F(ExcEditorTest, CancelDuringTheWalkClosesTheEditor) {
  probeError = ETIMEDOUT;
  answer = NetAnswer::Cancel;
  editor = std::make_unique<FrmExc>(exclusions);
  // Shown without waiting for exposure or for the drives, as the editor closes itself during the
  // walk.
  editor->show();
  QTRY_VERIFY(!editor->isVisible());
  EXPECT_EQ(editor->result(), QDialog::Rejected);
  EXPECT_TRUE(exclusions.ExcDriveNames.isEmpty());
  // The next opening walks again.
  questions.clear();
  probeError = 0;
  Open();
  EXPECT_EQ(exclusions.ExcDriveNames.size(), 3);
}

}  // namespace
}  // namespace qv
