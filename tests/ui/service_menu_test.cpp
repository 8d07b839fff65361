// The program menu's item for the scheduler service: it writes and removes the systemd user
// unit and tells what to run.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "main_window_fixture.h"
#include "model/autostart.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/service_unit.h"

namespace qv {
namespace {

using test::MainWindowTest;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::Property;

TEST_F(MainWindowTest, TheServiceItemWritesAndRemovesTheUnit) {
  QFile::remove(ServiceUnitPath());
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  EXPECT_EQ(win.Action("mnuService")->text(), QStringLiteral("以系統服務執行排程（systemd）"));
  EXPECT_FALSE(win.Action("mnuService")->isChecked());
  const auto says = [](const char* text) {
    return Property(&QString::toStdString, HasSubstr(text));
  };
  EXPECT_CALL(*prompter, ShowMessage(says("systemctl --user enable --now quorvane.service"),
                                     MsgIcon::Information));
  win.Action("mnuService")->trigger();
  EXPECT_TRUE(win.Action("mnuService")->isChecked());
  QFile unit(ServiceUnitPath());
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  EXPECT_TRUE(unit.readAll().contains(" --service\n"));

  EXPECT_CALL(*prompter, ShowMessage(says("systemctl --user disable --now quorvane.service"),
                                     MsgIcon::Information));
  win.Action("mnuService")->trigger();
  EXPECT_FALSE(win.Action("mnuService")->isChecked());
  EXPECT_FALSE(ServiceUnitExists());

  // The check mark follows the file whenever the menu opens.
  ASSERT_EQ(SetServiceUnit(true).result, ServiceUnitChange::Result::Written);
  Q_EMIT win.Find<QMenu>("MnuSet")->aboutToShow();
  EXPECT_TRUE(win.Action("mnuService")->isChecked());
  SetServiceUnit(false);
}

// After the package is installed, the entry and the unit a build folder's program wrote still
// start that program: the items say so, and a click offers to start this program instead.
TEST_F(MainWindowTest, ItemsWhoseFileStartsAnotherProgramSaySoAndOfferToRewriteIt) {
  const QString other = QStringLiteral("/work/build/quorvane");
  for (const QString& file : {AutostartEntryPath(), ServiceUnitPath()})
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
  ASSERT_EQ(WriteFileAtomically(AutostartEntryPath(), AutostartEntryText(other).toUtf8()), 0);
  SetStartWithSystemOption(true);
  const std::optional<QString> unit = ServiceUnitText(other, DataFolder());
  ASSERT_TRUE(unit);
  ASSERT_EQ(WriteFileAtomically(ServiceUnitPath(), unit->toUtf8()), 0);
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  Q_EMIT win.Find<QMenu>("MnuSet")->aboutToShow();
  EXPECT_TRUE(win.Action("MnuStart")->isChecked());
  EXPECT_TRUE(win.Action("mnuService")->isChecked());
  EXPECT_EQ(win.Action("MnuStart")->text(), QStringLiteral("登入後自動執行（啟動的是另一個程式）"));
  EXPECT_EQ(win.Action("mnuService")->text(),
            QStringLiteral("以系統服務執行排程（systemd）（啟動的是另一個程式）"));
  EXPECT_TRUE(win.Action("MnuStart")->toolTip().contains(other));
  EXPECT_TRUE(win.Action("mnuService")->toolTip().contains(other));

  // Yes: the entry starts this program, and the item stays on.
  EXPECT_CALL(*prompter,
              AskYesNo(test::QContains(QStringLiteral("登入後自動執行啟動的是 ") + other),
                       MsgIcon::Question))
      .WillOnce(::testing::Return(true));
  win.Action("MnuStart")->trigger();
  EXPECT_TRUE(win.Action("MnuStart")->isChecked());
  EXPECT_TRUE(StartWithSystemOption());
  EXPECT_FALSE(AutostartNamesOtherProgram());
  EXPECT_TRUE(IsRunningProgram(AutostartEntryProgram()));
  EXPECT_EQ(win.Action("MnuStart")->text(), QStringLiteral("登入後自動執行"));
  EXPECT_FALSE(win.Action("MnuStart")->toolTip().contains(other));

  // No: the click goes through and the unit is removed.
  EXPECT_CALL(*prompter,
              AskYesNo(test::QContains(QStringLiteral("以系統服務執行排程啟動的是 ") + other),
                       MsgIcon::Question))
      .WillOnce(::testing::Return(false));
  EXPECT_CALL(*prompter,
              ShowMessage(test::QContains(QStringLiteral("已移除")), MsgIcon::Information));
  win.Action("mnuService")->trigger();
  EXPECT_FALSE(win.Action("mnuService")->isChecked());
  EXPECT_FALSE(ServiceUnitExists());
  EXPECT_EQ(win.Action("mnuService")->text(), QStringLiteral("以系統服務執行排程（systemd）"));

  // Once the files start this program, a click does what it says without a question.
  EXPECT_CALL(*prompter, AskYesNo(_, _)).Times(0);
  win.Action("MnuStart")->trigger();
  EXPECT_FALSE(QFile::exists(AutostartEntryPath()));
}

}  // namespace
}  // namespace qv
