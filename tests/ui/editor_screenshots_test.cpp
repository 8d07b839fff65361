// Pictures of the editor windows for looking at them: written only when
// QV_SCREENSHOT_DIR names a folder.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "model/job_settings.h"
#include "model/options.h"
#include "platform/mount_table.h"
#include "rules/exclusions.h"
#include "rules/file_types.h"
#include "run/program_data.h"
#include "support/test_env.h"
#include "ui/date_tag_help.h"
#include "ui/editor_test_util.h"
#include "ui/exclusion_editor.h"
#include "ui/filetype_editor.h"
#include "ui/folder_picker.h"
#include "ui/job_editor.h"

namespace qv {
namespace {

using ::testing::NiceMock;

// Puts editor windows into chosen states on sample data and saves each state as a PNG under a
// fixed name, so a later run into the same folder overwrites the pictures. SetUp loads the file
// type lists and exclusion rules that the windows show, and Shoot does the showing, waiting and
// saving. No picture is compared with an expected one; a person has to look at them.
class EditorScreenshots : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    dir = QString::fromLocal8Bit(qgetenv("QV_SCREENSHOT_DIR"));
    // GTEST_SKIP returns from SetUp at once and the test body does not run. TearDown still does,
    // with an empty prompter, which reset() accepts.
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR is not set";
    QDir().mkpath(dir);
    prompter = std::make_unique<NiceMock<test::MockPrompter>>();
    LoadFileTypeLists(fileTypes);
    LoadExclusions(data.exclusions);
  }
  void TearDown() override {
    prompter.reset();
    test::DataFolderTest::TearDown();
  }
  void Shoot(QWidget* w, const QString& name) {
    test::ShowWindow(w);
    // Gives work queued for after the showing, such as filling rows, time to finish before the
    // grab.
    QTest::qWait(50);
    ASSERT_TRUE(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
  }
  QString dir;
  std::unique_ptr<NiceMock<test::MockPrompter>> prompter;
  std::vector<FileTypeList> fileTypes = {AllFilesList()};
};

TEST_F(EditorScreenshots, JobEditor) {
  for (const char* name : {"我的文件", "相片備份", "專案原始碼每日同步"}) {
    BackupJob j;
    j.Name = QString::fromUtf8(name);
    j.Source.Path = Home() + QStringLiteral("/");
    j.Destination.Path = DefaultDestinationPath() + QStringLiteral("<yy>-<mm>-<dd>/");
    j.FileTypes = QStringLiteral("*.*");
    j.EveryDays = 1;
    j.RefusedDays = 2 | 128;
    j.NextRun = ToDateValue(QDate(2030, 5, 4), QTime(1, 0));
    data.JobTable.push_back(j);
  }
  SaveJobSettings(data.JobTable, data.jobFile);
  ui::FrmSet editor(data.JobTable, data.jobFile, fileTypes);
  editor.SelectJob(1);
  Shoot(&editor, QStringLiteral("editor_list"));
  editor.BeginEdit(1);
  Shoot(&editor, QStringLiteral("editor_job"));
  // Tabs count from 0, so this is the third page, still inside the edit begun above.
  editor.clsTabStrip->setCurrentIndex(2);
  Shoot(&editor, QStringLiteral("editor_schedule"));
  editor.clsTabStrip->setCurrentIndex(3);
  Shoot(&editor, QStringLiteral("editor_options"));
}

TEST_F(EditorScreenshots, SmallWindows) {
  ui::FrmHelp help;
  help.txtSel->setText(QStringLiteral("<yyyy><mm><dd>"));
  Shoot(&help, QStringLiteral("editor_date_tags"));

  ui::FolderPicker picker(nullptr, QStringLiteral("來源資料夾"), Home());
  Shoot(&picker, QStringLiteral("editor_folder_picker"));

  ui::FrmFFEdit lists(fileTypes);
  Shoot(&lists, QStringLiteral("editor_file_types"));
  test::DoubleClickRow(lists.LvFFs, 4);
  Shoot(&lists, QStringLiteral("editor_file_types_editing"));
}

TEST_F(EditorScreenshots, ExclusionEditor) {
  // 0 stands for a share that answered, so no real server is contacted.
  ui::FrmExc::NetProbe = [](const QString&) { return 0; };
  ui::FrmExc exc(data.exclusions);
  Shoot(&exc, QStringLiteral("editor_exclusions"));
  test::ClickRow(exc.lstExc, 7);
  // click() does nothing on a disabled button, so a row must be selected first.
  exc.btnEdit->click();
  Shoot(&exc, QStringLiteral("editor_exclusion_rule"));
}

}  // namespace
}  // namespace qv
