/*
 * Tests the folder picker against real folders in a temporary data folder, from the pure choice
 * rules to the dialog with its tree, edit box, new-folder button and hidden-folders box. The
 * fixture makes a small folder tree and a mock prompter that catches beeps and messages. Tests
 * that need a name for a new folder replace the picker's AskFolderName hook, so no modal question
 * opens. A picker is shown before it is driven, and its answer is read from Result after accept or
 * reject.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "support/test_env.h"
#include "ui/editor_test_util.h"
#include "ui/folder_picker.h"

namespace qv {
namespace {

using ::testing::NiceMock;
using ui::FolderPicker;

// Folders common to the tests: a plain one with a subfolder, two whose names look like web or FTP
// sites, and a sibling. The base SetUp must run first because Path needs its temporary folder; the
// prompter goes before the base TearDown, which checks its expectations and unregisters it.
class FolderPickerTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    prompter = std::make_unique<NiceMock<test::MockPrompter>>();
    for (const char* d : {"data/inner", "www.site", "FTP.mirror", "ok"}) QDir().mkpath(Path(d));
  }
  void TearDown() override {
    prompter.reset();
    test::DataFolderTest::TearDown();
  }
  std::unique_ptr<NiceMock<test::MockPrompter>> prompter;
};

TEST_F(FolderPickerTest, ChoiceRules) {
  const QString notAccessible = QStringLiteral("Folder Not Accessible");
  const QString web = QStringLiteral("Web and FTP sites are not supported by Marravex");
  struct Case {
    QString path;
    bool ok;
    QString status;
    bool beep;
  } cases[] = {
      {QString(), false, {}, false},
      {QStringLiteral("   "), false, {}, false},
      {Path(QStringLiteral("data")), true, {}, false},
      {QStringLiteral(" ") + Path(QStringLiteral("data/inner")) + QStringLiteral(" "),
       true,
       {},
       false},
      {Path(QStringLiteral("missing")), false, notAccessible, false},
      {Path(QStringLiteral("www.site")), false, web, true},
      {Path(QStringLiteral("FTP.mirror")), false, web, true},
      {Path(QStringLiteral("ok")), true, {}, false},
  };
  for (const Case& c : cases) {
    const ui::FolderChoice choice = ui::EvaluateFolderChoice(c.path);
    EXPECT_EQ(choice.okEnabled, c.ok) << c.path.toStdString();
    EXPECT_EQ(choice.status, c.status) << c.path.toStdString();
    EXPECT_EQ(choice.beep, c.beep) << c.path.toStdString();
  }
  // A relative name is joined to the selected folder, an absolute one ignores it, and a relative
  // name with no folder selected resolves to nothing.
  EXPECT_EQ(ui::ResolveTypedFolder(QStringLiteral("inner"), Path(QStringLiteral("data"))),
            Path(QStringLiteral("data/inner")));
  EXPECT_EQ(ui::ResolveTypedFolder(QStringLiteral(" /tmp "), Path(QStringLiteral("data"))),
            QStringLiteral("/tmp"));
  EXPECT_TRUE(ui::ResolveTypedFolder(QStringLiteral("x"), QString()).isEmpty());
}

// The leading blank of the start text does not stop the folder from being found, and the accepted
// result gains a closing "/".
TEST_F(FolderPickerTest, StartsOnTheStartFolderAndReturnsItWithASeparator) {
  FolderPicker picker(nullptr, QStringLiteral("來源資料夾"),
                      QStringLiteral(" ") + Path(QStringLiteral("data")));
  test::ShowWindow(&picker);
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("來源資料夾"));
  EXPECT_EQ(picker.SelectedPath(), Path(QStringLiteral("data")));
  EXPECT_TRUE(picker.OkEnabled());
  picker.accept();
  EXPECT_EQ(picker.Result(), Path(QStringLiteral("data/")));
}

TEST_F(FolderPickerTest, WebFoldersAndTypedNames) {
  FolderPicker picker(nullptr, QStringLiteral("目的資料夾"), Path(QStringLiteral("data")));
  test::ShowWindow(&picker);
  EXPECT_CALL(*prompter, Beep(kBeepInformation)).Times(2);
  picker.SelectPath(Path(QStringLiteral("www.site")));
  EXPECT_FALSE(picker.OkEnabled());
  EXPECT_EQ(picker.Status->text(),
            QStringLiteral("Web and FTP sites are not supported by Marravex"));

  // A typed name that names nothing: beep, empty status, OK off, still open.
  picker.SelectPath(Path(QStringLiteral("data")));
  EXPECT_TRUE(picker.Status->text().isEmpty());
  // Typing alone does not check the disk, so OK stays on; accept is what finds the folder missing
  // and turns it off.
  QTest::keyClicks(picker.Edit, QStringLiteral("/nothing-here"));
  EXPECT_TRUE(picker.OkEnabled());
  picker.accept();
  EXPECT_TRUE(picker.isVisible());
  EXPECT_FALSE(picker.OkEnabled());

  // A typed name below the selected folder is taken.
  picker.Edit->setText(QStringLiteral("inner"));
  picker.accept();
  EXPECT_FALSE(picker.isVisible());
  EXPECT_EQ(picker.Result(), Path(QStringLiteral("data/inner/")));
}

// The names of the subfolders the tree shows below the selected folder.
QStringList ShownBelow(const FolderPicker& picker) {
  QStringList names;
  const QTreeWidgetItem* item = picker.Tree->currentItem();
  for (int i = 0; item && i < item->childCount(); ++i) names << item->child(i)->text(0);
  return names;
}

// A missing start folder opens on its nearest existing parent, expanded, with the missing
// path still typed so that OK does not give the parent instead; a new folder proposes the
// first missing name and OK then takes it.
TEST_F(FolderPickerTest, AMissingStartOpensOnItsNearestParentAndOffersToMakeIt) {
  // Neither Backup nor 每日 exists, so data is the nearest parent that does.
  FolderPicker picker(nullptr, QStringLiteral("目的資料夾"),
                      Path(QStringLiteral("data/Backup/每日/")));
  QString proposed;
  // Answers the name question with the proposal itself, as a user who just confirms it.
  picker.AskFolderName = [&](QWidget*, const QString& p) -> std::optional<QString> {
    proposed = p;
    return p;
  };
  test::ShowWindow(&picker);
  EXPECT_EQ(picker.SelectedPath(), Path(QStringLiteral("data")));
  EXPECT_TRUE(picker.Tree->currentItem()->isExpanded());
  EXPECT_EQ(ShownBelow(picker), QStringList{QStringLiteral("inner")});
  EXPECT_EQ(picker.Edit->text(), Path(QStringLiteral("data/Backup/每日/")));
  EXPECT_FALSE(picker.OkEnabled());
  EXPECT_FALSE(picker.Status->text().isEmpty());
  // With OK off, accept must not close the picker on the parent folder.
  picker.accept();
  EXPECT_TRUE(picker.isVisible());

  ASSERT_TRUE(picker.BtnNewFolder->isEnabled());
  picker.BtnNewFolder->click();
  // Of the two missing levels only the first is proposed and made; the result below ends at
  // data/Backup/, without 每日.
  EXPECT_EQ(proposed, QStringLiteral("Backup"));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("data/Backup"))).isDir());
  EXPECT_EQ(picker.SelectedPath(), Path(QStringLiteral("data/Backup")));
  EXPECT_TRUE(picker.OkEnabled());
  picker.accept();
  EXPECT_EQ(picker.Result(), Path(QStringLiteral("data/Backup/")));
}

// Blanks around a name are trimmed, so " 報告 2024 " makes "報告 2024". Cancelling and a blank name do
// nothing and say nothing, while a name that cannot be used must bring one message. The 300-letter
// name is beyond the 255 bytes that common Linux file systems allow.
TEST_F(FolderPickerTest, ANewFolderIsMadeBelowTheSelectedOneOrTheFaultIsTold) {
  WriteFile(QStringLiteral("data/a file"), "x");
  struct Case {
    const char* what;
    std::optional<QString> name;
    QString made;  // the folder selected afterwards, below data; empty: none made
    bool told;     // a message explains why nothing was made
  } cases[] = {
      {"a plain name", QStringLiteral(" 報告 2024 "), QStringLiteral("報告 2024"), false},
      {"cancelled", std::nullopt, {}, false},
      {"empty", QStringLiteral("  "), {}, false},
      {"a name with a slash", QStringLiteral("a/b"), {}, true},
      {"dot dot", QStringLiteral(".."), {}, true},
      {"an existing folder", QStringLiteral("inner"), {}, true},
      {"an existing file", QStringLiteral("a file"), {}, true},
      {"a name too long", QString(300, QLatin1Char('n')), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::Mock::VerifyAndClearExpectations(prompter.get());
    // Expectations were cleared just before, so the count holds for this case alone; zero makes an
    // unexpected message of this kind fail the test.
    EXPECT_CALL(*prompter, ShowMessage(::testing::_, MsgIcon::Exclamation)).Times(c.told ? 1 : 0);
    FolderPicker picker(nullptr, QStringLiteral("目的資料夾"), Path(QStringLiteral("data")));
    picker.AskFolderName = [&](QWidget*, const QString&) { return c.name; };
    test::ShowWindow(&picker);
    // Comparing the whole listing also catches a folder made under some name other than the one
    // asked for.
    const QStringList before = QDir(Path(QStringLiteral("data"))).entryList();
    picker.BtnNewFolder->click();
    if (c.made.isEmpty()) {
      EXPECT_EQ(QDir(Path(QStringLiteral("data"))).entryList(), before);
      EXPECT_EQ(picker.SelectedPath(), Path(QStringLiteral("data")));
    } else {
      const QString made = Path(QStringLiteral("data/") + c.made);
      EXPECT_TRUE(QFileInfo(made).isDir());
      EXPECT_EQ(picker.SelectedPath(), made);
      EXPECT_TRUE(picker.OkEnabled());
    }
  }
}

TEST_F(FolderPickerTest, HiddenFoldersShowOnlyWhenAskedOrOnTheStartPath) {
  QDir().mkpath(Path(QStringLiteral("data/.secret/deep")));
  FolderPicker picker(nullptr, QStringLiteral("來源資料夾"), Path(QStringLiteral("data")));
  test::ShowWindow(&picker);
  EXPECT_EQ(picker.ChkHidden->text(), QStringLiteral("顯示隱藏資料夾"));
  EXPECT_FALSE(picker.ChkHidden->isChecked());
  EXPECT_EQ(ShownBelow(picker), QStringList{QStringLiteral("inner")});
  // Showing hidden folders refills the list but must keep the selection; ".secret" then sorts
  // before "inner".
  picker.ChkHidden->click();
  EXPECT_EQ(picker.SelectedPath(), Path(QStringLiteral("data")));
  EXPECT_EQ(ShownBelow(picker), (QStringList{QStringLiteral(".secret"), QStringLiteral("inner")}));
  picker.SelectPath(Path(QStringLiteral("data/.secret/deep")));
  picker.ChkHidden->click();  // hidden again: the nearest shown parent is selected
  EXPECT_EQ(picker.SelectedPath(), Path(QStringLiteral("data")));
  EXPECT_EQ(ShownBelow(picker), QStringList{QStringLiteral("inner")});

  // The start folder is itself hidden, so the box has to start checked for the tree to be able to
  // show it.
  FolderPicker inside(nullptr, QStringLiteral("來源資料夾"), Path(QStringLiteral("data/.secret/")));
  test::ShowWindow(&inside);
  EXPECT_TRUE(inside.ChkHidden->isChecked());
  EXPECT_EQ(inside.SelectedPath(), Path(QStringLiteral("data/.secret")));
}

// Opening reads only the folders on the way to the start folder; another folder's
// subfolders are read when it is expanded.
TEST_F(FolderPickerTest, FoldersAreListedWhenExpanded) {
  QDir().mkpath(Path(QStringLiteral("ok/sub")));
  FolderPicker picker(nullptr, QStringLiteral("來源資料夾"), Path(QStringLiteral("data")));
  test::ShowWindow(&picker);
  // The current item is data, so its parent is the test's data folder, where "ok" is a sibling
  // that lies off the start path.
  QTreeWidgetItem* parent = picker.Tree->currentItem()->parent();
  ASSERT_NE(parent, nullptr);
  QTreeWidgetItem* ok = nullptr;
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i)->text(0) == QStringLiteral("ok")) ok = parent->child(i);
  ASSERT_NE(ok, nullptr);
  // Zero children although ok/sub exists on disk: the folder has not been read. Expanding it reads
  // one level.
  EXPECT_EQ(ok->childCount(), 0);
  EXPECT_FALSE(ok->isExpanded());
  ok->setExpanded(true);
  ASSERT_EQ(ok->childCount(), 1);
  EXPECT_EQ(ok->child(0)->text(0), QStringLiteral("sub"));
  EXPECT_EQ(ok->child(0)->childCount(), 0);
}

// Cancelling returns the text exactly as given, blanks included and without a separator, even
// though it names no folder.
TEST_F(FolderPickerTest, CancelGivesTheStartTextBack) {
  FolderPicker picker(nullptr, QStringLiteral("來源資料夾"), QStringLiteral("  not a folder "));
  test::ShowWindow(&picker);
  picker.reject();
  EXPECT_EQ(picker.Result(), QStringLiteral("  not a folder "));
}

}  // namespace
}  // namespace qv
