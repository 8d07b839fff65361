// Times the main window with many jobs, in the program's own process: building and showing
// it (start-up included), opening the job editor, and refilling the job list when the editor
// closes. Each is timed until the event loop has nothing left to do.
//   window_times [JOBS] [ROUNDS] [DATES]   (defaults 10000, 5 and text; QUORVANE_HOME must be set)
// DATES is the form of the job table's dates: "text" (the program's own), "numbers" (the
// values themselves, days since 1899-12-30, as a table may hold them), "localnumbers" (the
// values as the user's locale writes numbers) or "junk" (texts that read as no date). Every
// job has dates of its own: a next run minutes apart, a last run in the past.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QStringList>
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
#include "util/text_codec.h"

namespace {

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::AllEvents);
}

// A date of job i in the given form: "numbers" the value itself as the C locale writes it,
// "localnumbers" as the user's locale writes a number, "junk" texts that read as no date.
QString DateField(qv::DateValue value, const QString& dates, int i) {
  if (dates == QLatin1String("numbers")) return QString::number(value, 'g', 17);
  if (dates == QLatin1String("localnumbers")) return QLocale().toString(value, 'f', 10);
  switch (i % 6) {
    case 0:
      return QStringLiteral("x%1").arg(i);
    case 1:
      return QStringLiteral("%1/%2").arg(i).arg(i % 13);
    case 2:
      return QStringLiteral("%1,%2").arg(i).arg(i % 97);
    case 3:
      return QStringLiteral("%1:%2").arg(i % 61).arg(i);
    case 4:
      return QStringLiteral("1e9999%1").arg(i);
    default:
      return QStringLiteral("下午 %1").arg(i);
  }
}

// The job table with its dates (NextRun, LastRun) written in the given form.
QByteArray TableBytes(const std::vector<qv::BackupJob>& table, const QString& dates) {
  if (dates == QLatin1String("text")) return qv::WriteJobTable(table);
  QString text;
  int i = 0;
  for (const qv::BackupJob& job : table) {
    QStringList fields = qv::JobLineText(job).split(QLatin1Char('\t'));
    fields[8] = DateField(job.NextRun, dates, i++);
    fields[16] = DateField(job.LastRun, dates, i++);
    text += fields.join(QLatin1Char('\t'));
    text += QLatin1String("\r\n");
  }
  return qv::ToSystemCodePage(text);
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
  const QString dates = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("text");
  if (dates != QLatin1String("text") && dates != QLatin1String("numbers") &&
      dates != QLatin1String("localnumbers") && dates != QLatin1String("junk")) {
    std::fprintf(stderr, "日期的寫法只有 text、numbers、localnumbers 或 junk\n");
    return 2;
  }
  std::vector<qv::BackupJob> table;
  const QDateTime now = QDateTime::currentDateTime();
  const qv::DateValue later = qv::ToDateValue(now.addDays(30));
  const qv::DateValue earlier = qv::ToDateValue(now.addDays(-30));
  for (int i = 0; i < jobs; ++i) {
    qv::BackupJob job;
    job.Name = QStringLiteral("排程 %1").arg(i);
    job.Active = true;
    job.Source.Path = QStringLiteral("/tmp/來源/%1/").arg(i);
    job.Destination.Path = QStringLiteral("/tmp/目標/%1/").arg(i);
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.EveryMinutes = 30;
    job.NextRun = later + i / 1440.0;
    job.LastRun = earlier + i / 1440.0;
    table.push_back(job);
  }
  // Written again before every round: the window saves the table as it has read it.
  const QByteArray bytes = TableBytes(table, dates);
  std::vector<double> shown, editor, refill;
  for (int r = 0; r < rounds; ++r) {
    QFile file(qv::DataFolder() + QStringLiteral("/Backup.rtm"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0) {
      std::fprintf(stderr, "無法寫入排程表\n");
      return 1;
    }
    file.close();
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
      "%d 個排程（日期：%s）：視窗顯示 %.0f ms，開啟編輯視窗 %.0f ms，關閉後重填清單 %.0f ms（%d "
      "輪中位數）\n",
      jobs, qPrintable(dates), Median(shown), Median(editor), Median(refill), rounds);
  return 0;
}
