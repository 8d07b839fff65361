// Times the main window with many jobs, in the program's own process: building and showing
// it (start-up included), opening the job editor, and refilling the job list when the editor
// closes. Each is timed until the event loop has nothing left to do.
//   window_times [JOBS] [ROUNDS]        (defaults 10000 and 5; QUORVANE_HOME must be set)
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/backup_job.h"
#include "model/job_settings.h"
#include "platform/data_folder.h"
#include "run/program_data.h"
#include "ui/job_editor.h"
#include "ui/main_window.h"

namespace {

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::AllEvents);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

qv::ui::FrmSet* OpenEditor() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* set = qobject_cast<qv::ui::FrmSet*>(w); set != nullptr && set->isVisible())
      return set;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int jobs = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<qv::BackupJob> table;
  const qv::DateValue later = qv::ToDateValue(QDateTime::currentDateTime().addDays(30));
  for (int i = 0; i < jobs; ++i) {
    qv::BackupJob job;
    job.Name = QStringLiteral("排程 %1").arg(i);
    job.Active = true;
    job.Source.Path = QStringLiteral("/tmp/來源/%1/").arg(i);
    job.Destination.Path = QStringLiteral("/tmp/目標/%1/").arg(i);
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.EveryMinutes = 30;
    job.NextRun = later;
    table.push_back(job);
  }
  QFile file(qv::DataFolder() + QStringLiteral("/Backup.rtm"));
  if (!file.open(QIODevice::WriteOnly) || file.write(qv::WriteJobTable(table)) < 0) {
    std::fprintf(stderr, "無法寫入排程表\n");
    return 1;
  }
  file.close();

  std::vector<double> shown, editor, refill;
  for (int r = 0; r < rounds; ++r) {
    qv::ProgramData data;
    QElapsedTimer t;
    t.start();
    auto window = std::make_unique<qv::ui::FrmMain>(data);
    window->Form_Load(QString());
    window->show();
    Settle();
    shown.push_back(t.nsecsElapsed() / 1e6);
    window->SetSchedulerEnabled(false);

    t.restart();
    window->OpenJobEditor(-1);  // as the job menu's item does with no job selected
    Settle();
    editor.push_back(t.nsecsElapsed() / 1e6);
    qv::ui::FrmSet* set = OpenEditor();
    if (set == nullptr) {
      std::fprintf(stderr, "編輯視窗沒有開啟\n");
      return 1;
    }
    t.restart();
    set->close();
    Settle();
    refill.push_back(t.nsecsElapsed() / 1e6);
    window.reset();
    Settle();
  }
  std::printf(
      "%d 個排程：視窗顯示 %.0f ms，開啟編輯視窗 %.0f ms，關閉後重填清單 %.0f ms（%d 輪中位數）\n",
      jobs, Median(shown), Median(editor), Median(refill), rounds);
  return 0;
}
