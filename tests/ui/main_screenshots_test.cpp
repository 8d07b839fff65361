// Pictures of the main window's small windows and menus for looking at them; runs only when
// QV_SCREENSHOT_DIR names a folder.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <memory>

#include "main_window_fixture.h"
#include "ui/archive_picker.h"
#include "ui/controls/list_panel.h"
#include "ui/controls/text_strip.h"
#include "ui/file_dialogs.h"
#include "ui/folder_picker.h"
#include "ui/job_check_window.h"
#include "ui/log_viewer.h"
#include "ui/overdue_prompt.h"
#include "ui/qt_translations.h"
#include "ui/shortcut_dialog.h"
#include "util/progress_sink.h"

namespace qv {
namespace {

// Prepares the main window's usual test data and saves each picture as main_<name>.png in the
// named folder. How the windows look is left to the person viewing them; the tests check only that
// each picture could be saved and that the steps towards it worked.
class MainScreenshots : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    dir_ = QString::fromLocal8Bit(qgetenv("QV_SCREENSHOT_DIR"));
    // Skipping here keeps the test body from running. TearDown still runs for a skipped test,
    // which is why the base SetUp comes first.
    if (dir_.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR is not set";
    QDir().mkpath(dir_);
  }
  // Fits the widget to its contents, then waits until it is on screen and lets pending layout and
  // paint events run, since a picture taken at once could show a half-drawn window.
  void Shoot(QWidget* w, const QString& name) {
    w->show();
    w->adjustSize();
    (void)QTest::qWaitForWindowExposed(w);
    QTest::qWait(50);
    EXPECT_TRUE(w->grab().save(dir_ + QStringLiteral("/main_") + name + QStringLiteral(".png")));
  }
  QString dir_;
};

TEST_F(MainScreenshots, SmallWindowsAndMenus) {
  WriteJobs({Job(QStringLiteral("文件備份")), Job(QStringLiteral("相片 同步"), false)});
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);

  ui::FrmPastDue prompt;
  prompt.ActionText = QStringLiteral("立刻備份");
  prompt.SetMessage(
      QStringLiteral("Quorvane發現到【文件備份】在【2024/05/10 上午 01:00:00】"
                     "時間內並未做備份，您要："));
  prompt.show();
  for (int i = 0; i < 3; ++i) prompt.timDelay_Timer();
  prompt.timDelay->stop();
  Shoot(&prompt, QStringLiteral("past_due"));
  prompt.btnNow->click();

  ui::FrmZipList picker;
  picker.AddDisc(QStringLiteral("/media/backup/mail/2024年05月09日09時.7z"));
  picker.AddDisc(QStringLiteral("/media/backup/mail/2024年05月10日09時.7z"));
  Shoot(&picker, QStringLiteral("zip_list"));
  picker.reject();

  ui::FrmShortcut shortcut(data.JobTable, data.jobFile);
  shortcut.lstJobs->item(0)->setCheckState(Qt::Checked);
  Shoot(&shortcut, QStringLiteral("shortcut"));
  shortcut.reject();

  win.JobList()->SelectRow(0);
  win.PrepareJobMenu();
  Shoot(win.Find<QMenu>("mnuJob"), QStringLiteral("job_menu"));
  win.Find<QMenu>("mnuJob")->hide();

  WriteFile(QStringLiteral("src/報告.txt"), "r");
  WriteFile(QStringLiteral("src/相片/IMG_1.jpg"), "j");
  win.Action("mnuJobPreview")->trigger();
  auto* preview = qobject_cast<ui::JobCheckWindow*>(win.LastJobCheck());
  ASSERT_NE(preview, nullptr);
  QSignalSpy checked(preview, &ui::JobCheckWindow::checked);
  if (!preview->Finished()) {
    EXPECT_TRUE(checked.wait(20000));
  }
  Shoot(preview, QStringLiteral("job_preview"));
  preview->close();
  Shoot(win.Find<QMenu>("MnuSet"), QStringLiteral("program_menu"));
  win.Find<QMenu>("MnuSet")->hide();
  Shoot(win.Find<QMenu>("mnuLogDisplay"), QStringLiteral("log_menu"));
  win.Find<QMenu>("mnuLogDisplay")->hide();
  win.Action("mnu_Display_1", 0)->trigger();
  Shoot(&w, QStringLiteral("large_icons"));
}

// Qt's own texts in the program's language: a message box's standard buttons, the export
// folder picker, the import file dialog (its times in the program's date form) and a text
// box's context menu; and the program's own log viewer.
TEST_F(MainScreenshots, TranslatedDialogsAndTheLogViewer) {
  ASSERT_TRUE(ui::InstallQtTranslations(*qApp));
  QMessageBox box(QMessageBox::Question, kMessageTitle, QStringLiteral("要刪除選取的備份排程嗎？"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  Shoot(&box, QStringLiteral("translated_message"));
  box.hide();

  WriteFile(QStringLiteral("文件/報告/a.txt"), "a");
  ui::FolderPicker picker(nullptr, QStringLiteral("目的資料夾"), Path(QStringLiteral("文件/")));
  picker.resize(480, 420);
  Shoot(&picker, QStringLiteral("translated_export_picker"));
  picker.hide();
  // A destination not made yet: its nearest parent, the missing path kept typed.
  ui::FolderPicker missing(nullptr, QStringLiteral("目的資料夾"),
                           Path(QStringLiteral("文件/Backup/")));
  Shoot(&missing, QStringLiteral("export_picker_missing_folder"));
  missing.hide();

  WriteFile(QStringLiteral("Backup 2024.rtm"), "x");
  QFileDialog files(nullptr, QStringLiteral("載入備份設定檔案"), Home());
  ui::PrepareFileDialog(files);
  files.setNameFilter(QStringLiteral("備份設定檔案 (*.rtm *.Rtm *.RTM)"));
  files.show();
  files.resize(860, 420);  // wide enough for the type and date columns
  (void)QTest::qWaitForWindowExposed(&files);
  QTest::qWait(300);  // the folder is read in the background
  EXPECT_TRUE(files.grab().save(dir_ + QStringLiteral("/main_translated_import_dialog.png")));
  files.hide();

  QLineEdit edit(QStringLiteral("每日備份"));
  edit.show();
  edit.selectAll();
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  Shoot(menu.get(), QStringLiteral("translated_text_menu"));
  menu->hide();
  edit.hide();

  const QString log = WriteFile(
      QStringLiteral("Log/run.txt"),
      "\xFF\xFE" + RunLog::Encode(QStringLiteral("2024/05/10 上午 10:00:01 備份檔案 報告.txt")) +
          RunLog::Encode(QStringLiteral("2024/05/10 上午 10:00:01 備份檔案 (失敗) pipe")));
  ui::ShowLogViewer(nullptr, log);
  QWidget* viewer = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<ui::LogViewer*>(top)) viewer = top;
  ASSERT_NE(viewer, nullptr);
  viewer->resize(640, 300);
  Shoot(viewer, QStringLiteral("log_viewer"));
  viewer->close();
}

// The window in the middle of a real copy: the picture is taken from the window's event loop
// once the progress panel shows a file part-way copied, then the run goes on to its end.
TEST_F(MainScreenshots, RunInProgress) {
  for (int i = 1; i <= 3; ++i)
    WriteFile(QStringLiteral("src/影片/影片_%1.mp4").arg(i), QByteArray(6 << 20, char('a' + i)));
  BackupJob docs = Job(QStringLiteral("文件備份"));
  BackupJob photos = Job(QStringLiteral("相片同步"), false);
  photos.FileTypes = QStringLiteral("*.jpg;*.png");
  BackupJob big = Job(QStringLiteral("大型檔案"));
  WriteJobs({docs, photos, big});
  {
    QSettings settings(OptionsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Settings/OutWidth0"), QStringLiteral("True"));
  }
  ui::FrmMain& w = Load();
  ui::MainWindowProbe win(w);
  win.RunJobHook() = nullptr;  // the real run driver
  // Wide enough for the whole toolbar: the offscreen screen is smaller than a desktop's.
  w.resize(std::max(1040, win.Find<QToolBar>("picToolbar")->sizeHint().width() + 16), 640);
  (void)QTest::qWaitForWindowExposed(&w);
  ON_CALL(*prompter, AskYesNo(::testing::_, ::testing::_)).WillByDefault(::testing::Return(true));

  const QWidget* panel = win.Find("PicLogs");
  const QProgressBar* bar = win.Find<QProgressBar>("ptbFile");
  const ui::TextStrip* backup = win.Find<ui::TextStrip>("PicBackup");
  const QLabel* status = win.Find<QLabel>("StatusPanel2");
  const QLabel* totals = win.Find<QLabel>("lblRunTotals");
  // The run goes on on its own thread, slowed a little at every block so that the window
  // shows a file part-way; the window looks at itself from its own event loop meanwhile.
  class SlowSink : public ProgressSink {
   public:
    explicit SlowSink(ProgressSink& inner) : inner_(inner) {}
    int FileCopyProgress(qint64 a, qint64 b, qint32 c, qint64 d, qint64 e, qint64 f) override {
      QThread::msleep(1);
      return inner_.FileCopyProgress(a, b, c, d, e, f);
    }
    void ClearStrips() override { inner_.ClearStrips(); }
    void DrawStrip(Strip strip, const QString& text) override { inner_.DrawStrip(strip, text); }
    void SetStatusText(int panel, const QString& text) override {
      inner_.SetStatusText(panel, text);
    }
    void ResetFileProgress() override { inner_.ResetFileProgress(); }
    void FileProgressToMaximum() override { inner_.FileProgressToMaximum(); }
    void ShowProgressPanel(bool visible) override { inner_.ShowProgressPanel(visible); }
    void RefreshJobList() override { inner_.RefreshJobList(); }
    void ShowRunTotals(const RunTotals& totals) override { inner_.ShowRunTotals(totals); }

   private:
    ProgressSink& inner_;
  };
  ProgressSink& windowSink = Progress();
  SlowSink slow(windowSink);
  SetProgressSink(&slow);
  bool shot = false;
  int reports = 0;
  QTimer look;
  look.setInterval(1);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (shot || !panel->isVisible()) return;
    ++reports;
    clock->Set(clock->Get().addMSecs(100));  // the run's rate and time left can be told
    const int max = bar->maximum();
    const int value = bar->value();
    if (reports < 5 || backup->Text().isEmpty() || status->text().isEmpty() ||
        totals->text().isEmpty() || value * 10 < max * 3 || value * 10 > max * 8)
      return;
    shot = true;
    EXPECT_TRUE(w.grab().save(dir_ + QStringLiteral("/main_run_progress.png")));
  });
  look.start();
  win.JobList()->SelectRow(2);
  win.Action("mnuJobNow")->trigger();
  look.stop();
  SetProgressSink(&windowSink);
  EXPECT_TRUE(shot);
  EXPECT_EQ(data.JobTable[2].CopiedFiles, 3);
  EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace qv
