#pragma once
// The job editor "新增 / 編輯備份專案".
#include <QWidget>

namespace qv::ui {

class FrmSet : public QWidget {
  Q_OBJECT
 public:
  explicit FrmSet(QWidget* owner = nullptr);
  ~FrmSet() override;
  // Selects row index of the job list (lstJobs) when it exists.
  void SelectJob(int index);
  // Opens the job at index for editing.
  void BeginEdit(int index);

 Q_SIGNALS:
  // Emitted once as the editor closes, whichever way; the owner then calls SetDone.
  void closed();
};

}  // namespace qv::ui
