/*
 * Lists the jobs that aren't deleted with tick boxes and writes a desktop entry that starts the
 * program with the ticked names. Opening the window reloads the shared job table and fills the
 * list; each tick then decides whether the save button can be used. Saving builds the link, checks
 * the length of its command, asks for a path and only then makes the icon and writes the entry.
 * Choosing the path and writing go through two replaceable functions, set to their defaults in the
 * constructor.
 */
#include "ui/shortcut_dialog.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/backup_job.h"
#include "model/job_settings.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/own_files.h"
#include "platform/program_files.h"
#include "platform/special_folders.h"
#include "run/job_table_load.h"
#include "ui/app_icons.h"
#include "ui/desktop_link.h"
#include "ui/file_dialogs.h"
#include "util/prompter.h"

namespace qv::ui {
namespace {

const QString kLinkSuffix = QStringLiteral(".desktop");

// A cancelled dialog gives an empty path, which btnSave_Click takes as nothing to write.
QString DefaultChooseLinkPath(QWidget* owner, const QString& proposedPath) {
  QFileDialog dialog(owner, QStringLiteral("建立備份排程捷徑"), proposedPath,
                     QStringLiteral("備份排程捷徑 (*.desktop)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("desktop"));
  PrepareFileDialog(dialog);
  dialog.selectFile(proposedPath);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

// The program icon as a picture file beside the program's data, for the entry's Icon=.
QString ShortcutIconPath() {
  // A picture that already exists is reused as it is; the icon is drawn only when the file is
  // absent.
  QString path = DataFilePath(QStringLiteral("Quorvane.png"));
  if (PathExists(path)) return path;
  QByteArray png;
  {
    // The inner block ends the buffer's life before png is read.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ProgramIcon().pixmap(64, 64).save(&buffer, "PNG");
  }
  // Without a picture the path stays empty, and the entry is still written.
  if (png.isEmpty() || WriteFileAtomically(path, png) != 0) return {};
  return path;
}

}  // namespace

// The dash may be on any name, not just the first: a, -b becomes --, a, -b, while a, b stays
// unchanged.
QStringList ShortcutNames(const QStringList& names) {
  // A name that looks like an option would start another mode of the program: "--" first
  // makes every word after it a name.
  for (const QString& name : names)
    if (name.startsWith(QLatin1Char('-'))) return QStringList{QStringLiteral("--")} + names;
  return names;
}

// The names a and b c become "a" "b c". The saving code uses only the length of this text; the
// link itself gets the list.
QString ShortcutArguments(const QStringList& names) {
  QStringList quoted;
  for (const QString& name : names) quoted << QLatin1Char('"') + name + QLatin1Char('"');
  return quoted.join(QLatin1Char(' '));
}

FrmShortcut::FrmShortcut(std::vector<BackupJob>& jobTable, JobFile& jobFile, QWidget* owner)
    : QDialog(owner), JobTable(jobTable), JobTableFile(jobFile) {
  setWindowTitle(QStringLiteral("建立備份排程捷徑"));
  setWindowIcon(ProgramIcon());
  setModal(true);
  lblJobs = new QLabel(QStringLiteral("備份排程清單："), this);
  lstJobs = new QListWidget(this);
  lstJobs->setMinimumSize(320, 240);
  btnSave = new QPushButton(QStringLiteral("建立捷徑"), this);
  btnClose = new QPushButton(QStringLiteral("取 消"), this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblJobs);
  layout->addWidget(lstJobs, 1);
  layout->addLayout(buttons);

  ChooseLinkPath = DefaultChooseLinkPath;
  WriteLink = [](const QString& path, const DesktopLink& link) {
    return WriteDesktopLink(path, link);
  };
  connect(lstJobs, &QListWidget::itemChanged, this, [this] { UpdateSaveButton(); });
  connect(btnSave, &QPushButton::clicked, this, &FrmShortcut::btnSave_Click);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  Form_Load();
}

// Signals are blocked because setting up each item would otherwise raise itemChanged and recheck
// the whole list; the button is updated once at the end instead.
void FrmShortcut::Form_Load() {
  QSignalBlocker block(lstJobs);
  lstJobs->clear();
  LoadJobSettings(JobTable, JobTableFile);
  for (size_t i = 0; i < JobTable.size(); ++i) {
    const BackupJob& job = JobTable[i];
    if (job.Deleted) continue;
    auto* item = new QListWidgetItem(JobRowIcon(), job.Name, lstJobs);
    // Deleted jobs are skipped, so a row can differ from its table index: with job 1 of 0, 1, 2
    // deleted, row 1 holds 2.
    item->setData(Qt::UserRole, static_cast<int>(i));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // An item shows no tick box until it has a check state, so unticked must be set too.
    item->setCheckState(Qt::Unchecked);
  }
  if (lstJobs->count() > 0) lstJobs->setCurrentRow(0);
  UpdateSaveButton();
}

QStringList FrmShortcut::TickedNames() const {
  QStringList names;
  for (int r = 0; r < lstJobs->count(); ++r)
    if (lstJobs->item(r)->checkState() == Qt::Checked) names << lstJobs->item(r)->text();
  return names;
}

void FrmShortcut::UpdateSaveButton() { btnSave->setEnabled(!TickedNames().isEmpty()); }

// Enabling ends with UpdateSaveButton, so the save button doesn't come back when no job is ticked.
void FrmShortcut::EnableControls(bool enabled) {
  btnSave->setEnabled(enabled);
  lblJobs->setEnabled(enabled);
  lstJobs->setEnabled(enabled);
  setEnabled(enabled);
  if (enabled) UpdateSaveButton();
}

// The window is disabled first, so that a second click can't start another save while the path
// dialog runs its own event loop. Every way out has to enable it again.
void FrmShortcut::btnSave_Click() {
  EnableControls(false);
  const QStringList names = TickedNames();
  DesktopLink link;
  link.target = ProgramPath();
  link.arguments = ShortcutNames(names);
  link.workingFolder = AbsoluteParent(link.target) + QLatin1Char('/');
  link.description = QStringLiteral("資料備份排程捷徑");
  // The shortcut must reach the same jobs: a data folder chosen by QUORVANE_HOME goes with it.
  if (!qEnvironmentVariableIsEmpty("QUORVANE_HOME")) link.dataFolder = DataFolder();

  // The length is checked before a path is asked for. A target of 20 characters with 239 of
  // arguments makes 260 and passes; with 240 it makes 261 and is refused with a beep alone.
  if ((link.target + QLatin1Char(' ') + ShortcutArguments(link.arguments)).size() >=
      kShortcutCommandLimit) {
    MsgBeep(kBeepInformation);
    EnableControls(true);
    return;
  }
  const QString proposed =
      GetSpecialFolder(SpecialFolder::Desktop) + QStringLiteral("資料備份排程捷徑") + kLinkSuffix;
  QString path = ChooseLinkPath ? ChooseLinkPath(this, proposed) : QString();
  if (!path.isEmpty()) {
    // The dialog adds its suffix only to names that have none, so a.b arrives unchanged and
    // becomes a.b.desktop here. The comparison is case-sensitive.
    if (!path.endsWith(kLinkSuffix)) path += kLinkSuffix;
    // Made only after a path is chosen, so cancelling leaves no picture behind.
    link.iconPath = ShortcutIconPath();
    if (WriteLink) WriteLink(path, link);
    // Success and failure sound alike; no message either way.
    MsgBeep(kBeepInformation);
  }
  EnableControls(true);
}

}  // namespace qv::ui
