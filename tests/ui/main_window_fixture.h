#pragma once
// A main window on a data folder of its own, with a scripted prompter, a settable clock and
// a fresh options file. The window is built but not loaded; Load() runs its start-up.
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "logs/log_index.h"
#include "logs/run_log.h"
#include "main_window_probe.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "run/program_data.h"
#include "support/test_env.h"
#include "ui/main_window.h"
#include "util/clock.h"
#include "util/run_control.h"

namespace qv::test {

// A text holding the given part.
MATCHER_P(QContains, part, "") { return arg.contains(part); }

class MainWindowTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    QFile::remove(OptionsFilePath());
    clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 5, 10), QTime(10, 0, 0)));
    prompter = std::make_unique<::testing::NiceMock<MockPrompter>>();
  }
  void TearDown() override {
    window.reset();
    prompter.reset();
    clock.reset();
    QFile::remove(OptionsFilePath());
    DataFolderTest::TearDown();
  }

  static DateValue At(int h, int m, int s = 0) {
    return ToDateValue(QDate(2024, 5, 10), QTime(h, m, s));
  }

  BackupJob Job(const QString& name, bool active = true, DateValue nextRun = 0) const {
    BackupJob job;
    job.Name = name;
    job.Active = active;
    job.Source.Path = Path(QStringLiteral("src/"));
    job.Destination.Path = Path(QStringLiteral("out/") + name + QLatin1Char('/'));
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.EveryMinutes = 30;
    job.NextRun = nextRun != 0 ? nextRun : At(15, 0);
    return job;
  }

  // Writes Backup.rtm with these jobs.
  void WriteJobs(const std::vector<BackupJob>& jobs) {
    WriteFile(QStringLiteral("Backup.rtm"), WriteJobTable(jobs));
  }

  // Builds the window and runs its start-up; the scheduler is stopped again so that no
  // tick interferes with the test unless it drives the tick itself.
  ui::FrmMain& Load(const QString& commandLine = QString()) {
    window = std::make_unique<ui::FrmMain>(data);
    ui::MainWindowProbe probe(*window);
    probe.QuitHook() = [this] { ++quits; };
    // Runs go on on their own thread: every step of a test that starts them waits for their
    // end, the window's events going on meanwhile.
    probe.RunsStartedHook() = [this] { WaitForRuns(); };
    probe.RunJobHook() = [this](BackupJob& job) {
      ran.push_back(job.Name);
      job.LastRun = NowValue();
      job.NextRun = At(23, 0);
      if (onRun) onRun(job);
    };
    window->Form_Load(commandLine);
    probe.SchedulerTimer()->stop();
    return *window;
  }
  // The loaded window as the tests reach it.
  ui::MainWindowProbe Probe() const { return ui::MainWindowProbe(*window); }

  // Lets the window's event loop run until its runs have ended.
  void WaitForRuns() {
    if (!window || !window->RunsUnderWay()) return;
    QEventLoop loop;
    QObject::connect(window.get(), &ui::FrmMain::runsIdle, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // A stored option as written, or empty when absent.
  static QString Stored(const QString& key) {
    QSettings settings(OptionsFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Settings/") + key).toString();
  }

  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<::testing::NiceMock<MockPrompter>> prompter;
  std::unique_ptr<ui::FrmMain> window;
  std::vector<QString> ran;
  std::function<void(BackupJob&)> onRun;
  int quits = 0;
};

}  // namespace qv::test
