/*
 * Builds the form that edits a job's JobOptions and converts between the two. Show fills the
 * controls without announcing a change, a change by the user is announced through edited, and
 * Value reads the controls back into a new JobOptions. The values live in the widgets alone, so
 * there is no second copy to keep in step.
 */
#include "ui/job_options_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace qv::ui {

namespace {

QLabel* Explanation(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setIndent(16);
  return label;
}

}  // namespace

JobOptionsPage::JobOptionsPage(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  // Counts the grid rows as they are filled: row++ stands in the last call that uses a row. Rows 0
  // to 5 get content, which leaves 6 for the empty row that takes the spare height at the end.
  int row = 0;

  auto* keepLabel = new QLabel(QStringLiteral("保留最近的備份份數："), this);
  spnKeepRuns = new QSpinBox(this);
  spnKeepRuns->setRange(0, 9999);
  // The special text replaces the number at the minimum, so 0 reads as "keep all" here and as "no
  // check" in the percentage box.
  spnKeepRuns->setSpecialValueText(QStringLiteral("全部保留"));
  grid->addWidget(keepLabel, row, 0);
  grid->addWidget(spnKeepRuns, row++, 1);
  grid->addWidget(
      Explanation(QStringLiteral("目標資料夾含有日期標籤（每次備份一個資料夾）或壓縮備份時，"
                                 "每次備份成功後只保留最新的幾份；較舊而由本排程建立的資料夾"
                                 "或壓縮檔會被刪除（勾選資源回收筒時移到資源回收筒），"
                                 "其他項目一律不動。"),
                  this),
      row++, 0, 1, 3);

  chkLinkUnchanged = new QCheckBox(QStringLiteral("未變更的檔案與上一次的備份共用"), this);
  grid->addWidget(chkLinkUnchanged, row++, 0, 1, 3);
  grid->addWidget(
      Explanation(QStringLiteral("目標資料夾含有日期標籤時，與上一次備份相同的檔案不再複製，"
                                 "而是以硬連結指向上一次資料夾裡的檔案：每個資料夾都是完整的"
                                 "備份，未變更的檔案卻不再多佔空間。"),
                  this),
      row++, 0, 1, 3);

  auto* guardLabel = new QLabel(QStringLiteral("同步刪除的上限："), this);
  spnMaxDelete = new QSpinBox(this);
  spnMaxDelete->setRange(0, 100);
  spnMaxDelete->setSuffix(QStringLiteral(" %"));
  spnMaxDelete->setSpecialValueText(QStringLiteral("不檢查"));
  lblMaxDeleteOff = new QLabel(QStringLiteral("（0 表示不檢查，可輸入 0–100）"), this);
  grid->addWidget(guardLabel, row, 0);
  grid->addWidget(spnMaxDelete, row, 1);
  grid->addWidget(lblMaxDeleteOff, row++, 2);
  grid->addWidget(
      Explanation(QStringLiteral("同步備份要刪除的檔案超過目標檔案的這個比例時，先詢問是否"
                                 "繼續；沒有視窗時不刪除任何項目，並以失敗結束。"),
                  this),
      row++, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);

  // The explanations are not in the list, so SetControlsEnabled leaves them readable while it
  // greys the rest.
  controls_ = {keepLabel, spnKeepRuns, chkLinkUnchanged, guardLabel, spnMaxDelete, lblMaxDeleteOff};
  // valueChanged fires for a setValue made by code too, while the check box's clicked comes from
  // the user only. Show therefore has to block the spin boxes.
  connect(spnKeepRuns, &QSpinBox::valueChanged, this, [this] { Q_EMIT edited(); });
  connect(spnMaxDelete, &QSpinBox::valueChanged, this, [this] { Q_EMIT edited(); });
  connect(chkLinkUnchanged, &QCheckBox::clicked, this, [this] { Q_EMIT edited(); });
}

// The spin boxes clamp to their ranges: a maxDeletePercent of 150 is shown as 100, and Value then
// returns 100.
void JobOptionsPage::Show(const JobOptions& options) {
  const QSignalBlocker a(spnKeepRuns), b(spnMaxDelete), c(chkLinkUnchanged);
  spnKeepRuns->setValue(options.keepRuns);
  chkLinkUnchanged->setChecked(options.linkUnchanged);
  spnMaxDelete->setValue(options.maxDeletePercent);
}

JobOptions JobOptionsPage::Value() const {
  JobOptions o;
  o.keepRuns = spnKeepRuns->value();
  o.linkUnchanged = chkLinkUnchanged->isChecked();
  o.maxDeletePercent = spnMaxDelete->value();
  return o;
}

void JobOptionsPage::SetControlsEnabled(bool enabled) {
  for (QWidget* w : controls_) w->setEnabled(enabled);
}

}  // namespace qv::ui
