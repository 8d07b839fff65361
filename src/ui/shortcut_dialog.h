#pragma once
// The job shortcut window "建立備份排程捷徑": ticked jobs are saved as a desktop entry that
// starts the program with their names, so that they run at once and the program ends.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "model/job_settings.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace qv {
struct BackupJob;
}

namespace qv::ui {

struct DesktopLink;

// The arguments of a shortcut that runs names: "--" first when a name begins with "-".
QStringList ShortcutNames(const QStringList& names);
// The command-line arguments: each name in double quotes, single spaces between.
QString ShortcutArguments(const QStringList& names);
// Target + " " + arguments must stay below this many characters.
constexpr int kShortcutCommandLimit = 261;

class FrmShortcut : public QDialog {
  Q_OBJECT
 public:
  // jobTable is the owner's, which outlives the window.
  FrmShortcut(std::vector<BackupJob>& jobTable, JobFile& jobFile, QWidget* owner = nullptr);

  // The program's jobs, reloaded from Backup.rtm as the window opens; the list shows them.
  std::vector<BackupJob>& JobTable;
  // What its loads and saves of Backup.rtm know beyond the table.
  JobFile& JobTableFile;

  // Asks for the path of the new entry; empty when cancelled. The default shows the
  // save-file dialog.
  std::function<QString(QWidget* owner, const QString& proposedPath)> ChooseLinkPath;
  // Writes the entry; the default is WriteDesktopLink.
  std::function<bool(const QString& path, const DesktopLink& link)> WriteLink;

  QLabel* lblJobs = nullptr;
  QListWidget* lstJobs = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnClose = nullptr;

  // The handlers.
  void Form_Load();
  void btnSave_Click();

  // The ticked job names in list order.
  QStringList TickedNames() const;

 private:
  void EnableControls(bool enabled);
  void UpdateSaveButton();
};

}  // namespace qv::ui
