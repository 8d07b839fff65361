/*
 * Checks folder choice in two layers: first the plain functions that judge a path and resolve
 * typed text, then the dialog itself. The fixture makes a few folders below a fresh data folder
 * and installs a mock prompter, which receives the beeps. Accepting a usable folder closes the
 * dialog and gives its path with a closing slash; cancelling gives the start text back.
 */
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "support/test_env.h"
#include "ui/editor_test_util.h"
#include "ui/folder_picker.h"

namespace qv {
namespace {

using ::testing::NiceMock;
using ui::FolderPicker;

class FolderPickerTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    // NiceMock keeps calls without an expectation quiet, so just the test that counts beeps has to
    // set one.
    prompter = std::make_unique<NiceMock<test::MockPrompter>>();
    // The web-like names exist on disk, so their refusal comes from the name and not from a
    // missing folder.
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
  // Blank text turns OK off without a message or a beep, a missing folder adds a message, and a
  // web name adds both. Spaces around a path do not count.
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
  // A relative name is joined to the given folder, an absolute one replaces it after trimming, and
  // a relative one without a folder gives nothing.
  EXPECT_EQ(ui::ResolveTypedFolder(QStringLiteral("inner"), Path(QStringLiteral("data"))),
            Path(QStringLiteral("data/inner")));
  EXPECT_EQ(ui::ResolveTypedFolder(QStringLiteral(" /tmp "), Path(QStringLiteral("data"))),
            QStringLiteral("/tmp"));
  EXPECT_TRUE(ui::ResolveTypedFolder(QStringLiteral("x"), QString()).isEmpty());
}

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
  QTest::keyClicks(picker.Edit, QStringLiteral("/nothing-here"));
  // Typing alone turns OK on; that the folder is missing comes out on accept.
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

TEST_F(FolderPickerTest, CancelGivesTheStartTextBack) {
  FolderPicker picker(nullptr, QStringLiteral("來源資料夾"), QStringLiteral("  not a folder "));
  test::ShowWindow(&picker);
  picker.reject();
  // The spaces around the text are kept, unlike those of a start folder that is accepted.
  EXPECT_EQ(picker.Result(), QStringLiteral("  not a folder "));
}

}  // namespace
}  // namespace qv
