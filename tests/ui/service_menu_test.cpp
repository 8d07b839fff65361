// The program menu's item for the scheduler service: it writes and removes the systemd user
// unit and tells what to run.
#include <QAction>
#include <QFile>
#include <QMenu>

#include "main_window_fixture.h"
#include "platform/service_unit.h"

namespace qv {
namespace {

using test::MainWindowTest;
using ::testing::HasSubstr;
using ::testing::Property;

TEST_F(MainWindowTest, TheServiceItemWritesAndRemovesTheUnit) {
  QFile::remove(ServiceUnitPath());
  ui::FrmMain& w = Load();
  EXPECT_EQ(w.mnuService->text(), QStringLiteral("以系統服務執行排程（systemd）"));
  EXPECT_FALSE(w.mnuService->isChecked());
  const auto says = [](const char* text) {
    return Property(&QString::toStdString, HasSubstr(text));
  };
  EXPECT_CALL(*prompter, ShowMessage(says("systemctl --user enable --now quorvane.service"),
                                     MsgIcon::Information));
  w.mnuService->trigger();
  EXPECT_TRUE(w.mnuService->isChecked());
  QFile unit(ServiceUnitPath());
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  EXPECT_TRUE(unit.readAll().contains(" --service\n"));

  EXPECT_CALL(*prompter, ShowMessage(says("systemctl --user disable --now quorvane.service"),
                                     MsgIcon::Information));
  w.mnuService->trigger();
  EXPECT_FALSE(w.mnuService->isChecked());
  EXPECT_FALSE(ServiceUnitExists());

  // The check mark follows the file whenever the menu opens.
  ASSERT_EQ(SetServiceUnit(true).result, ServiceUnitChange::Result::Written);
  Q_EMIT w.MnuSet->aboutToShow();
  EXPECT_TRUE(w.mnuService->isChecked());
  SetServiceUnit(false);
}

}  // namespace
}  // namespace qv
