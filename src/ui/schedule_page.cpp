/*
 * Builds the timetable page and moves its values between the widgets and a job. ShowSchedule fills
 * the count boxes and sets every control from the job, and has to run before the boxes offer any
 * counts; ApplyTimetable reads the controls back and leaves the checking and storing to the model.
 * A change of the interval kind goes through ComTime_Click, which swaps the visible sentence and
 * lays the sentences out again. Successful storing disables the page, and the next ShowSchedule
 * enables it.
 */
#include "ui/schedule_page.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "model/backup_job.h"
#include "model/editor_schedule.h"
#include "util/date_value.h"
#include "util/locale_text.h"
#include "util/prompter.h"

namespace qv::ui {

SchedulePage::SchedulePage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);

  auto* kindRow = new QHBoxLayout;
  LblTime = new QLabel(QStringLiteral("排程類型"), this);
  ComTime = new QComboBox(this);
  for (int k = 0; k < kIntervalKindCount; ++k) ComTime->addItem(IntervalKindText(k));
  // Adding the first item selects it, so the choice is cleared again: the page starts with no kind
  // and no sentence. The handler is connected only at the end and doesn't run for this.
  ComTime->setCurrentIndex(-1);
  kindRow->addWidget(LblTime);
  kindRow->addWidget(ComTime, 1);
  layout->addLayout(kindRow);

  // One sentence at a time, with its count box lying over the gap of full-width spaces.
  sentenceHost_ = new QWidget(this);
  for (int k = 0; k < kIntervalKindCount; ++k) {
    Lb[k] = new QLabel(IntervalSentence(k), sentenceHost_);
    Lb[k]->hide();
    CountBox[k] = new QComboBox(sentenceHost_);
    CountBox[k]->hide();
  }
  // The host has no layout to give it a height, so it takes that of a count box plus 8 pixels, 4
  // above and 4 below once centred.
  sentenceHost_->setMinimumHeight(CountBox[0]->sizeHint().height() + 8);
  layout->addWidget(sentenceHost_);

  Label21 = new QLabel(QStringLiteral("正常備份日期 ( 指定您所希望自動備份的時間 )"), this);
  layout->addWidget(Label21);
  auto* start = new QGridLayout;
  Label5 = new QLabel(QStringLiteral("開始備份日期："), this);
  picDate = new QDateEdit(this);
  picDate->setLocale(UserLocale());
  picDate->setDisplayFormat(UserLocale().dateFormat(QLocale::LongFormat));
  // Must come before calendarWidget() below, which returns null while the popup is off.
  picDate->setCalendarPopup(true);
  // The week starts on Sunday, as the refused-day boxes below run Sunday to Saturday.
  picDate->calendarWidget()->setFirstDayOfWeek(Qt::Sunday);
  Label6 = new QLabel(QStringLiteral("開始備份時間："), this);
  picTime = new QTimeEdit(this);
  picTime->setLocale(UserLocale());
  picTime->setDisplayFormat(LongTimeFormat());
  start->addWidget(Label5, 0, 0);
  start->addWidget(picDate, 0, 1);
  start->addWidget(Label6, 1, 0);
  start->addWidget(picTime, 1, 1);
  start->setColumnStretch(2, 1);
  layout->addLayout(start);

  Frame1 = new QGroupBox(QStringLiteral("排除備份日期"), this);
  auto* days = new QGridLayout(Frame1);
  // Four boxes to a row: days 1 to 4 fill row 0, and day 5 gives 4 / 4 = 1 and 4 % 4 = 0, the
  // start of row 1.
  for (int d = 1; d <= 7; ++d) {
    chkDOW[d] = new QCheckBox(WeekDayCaption(d), Frame1);
    days->addWidget(chkDOW[d], (d - 1) / 4, (d - 1) % 4);
  }
  layout->addWidget(Frame1);
  layout->addStretch(1);

  connect(ComTime, &QComboBox::currentIndexChanged, this, [this] { ComTime_Click(); });
}

// With no kind chosen the index is -1, which matches no k, so every sentence and box is hidden.
void SchedulePage::ComTime_Click() {
  const int kind = ComTime->currentIndex();
  for (int k = 0; k < kIntervalKindCount; ++k) {
    Lb[k]->setVisible(k == kind);
    CountBox[k]->setVisible(k == kind);
  }
  PlaceSentences();
}

// Measures the text before the gap in the label's own font; that width is the box's left edge, and
// the gap's width is the box's width. Hidden sentences are placed too, so they are ready when
// shown.
void SchedulePage::PlaceSentences() {
  for (int k = 0; k < kIntervalKindCount; ++k) {
    const QFontMetrics fm(Lb[k]->font());
    const QString prefix = Lb[k]->text().left(Lb[k]->text().indexOf(IntervalSentenceGap()));
    const int hostHeight = sentenceHost_->height();
    const QSize label = Lb[k]->sizeHint();
    Lb[k]->setGeometry(0, (hostHeight - label.height()) / 2, label.width(), label.height());
    const int boxHeight = CountBox[k]->sizeHint().height();
    CountBox[k]->setGeometry(fm.horizontalAdvance(prefix), (hostHeight - boxHeight) / 2,
                             fm.horizontalAdvance(IntervalSentenceGap()), boxHeight);
  }
}

void SchedulePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceSentences();
}

void SchedulePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceSentences();
}

// Item n sits at index n in each count box, 0 included, so a count can be used directly as an
// index.
void SchedulePage::ShowSchedule(const BackupJob& job) {
  for (int k = 0; k < kIntervalKindCount; ++k) {
    CountBox[k]->clear();
    for (int n = 0; n <= IntervalMaximum(k); ++n) CountBox[k]->addItem(QString::number(n), n);
    CountBox[k]->setCurrentIndex(0);
  }
  for (int k = 0; k < kIntervalKindCount; ++k) {
    CountBox[k]->setCurrentIndex(ShownIntervalCount(job, k));
    // If several kinds have a count, the last one wins. The index change shows its sentence
    // through ComTime_Click.
    if (IntervalCount(job, k) > 0) ComTime->setCurrentIndex(k);
  }
  // Day d is bit d and bit 0 stays unused: Sunday and Saturday refused give 2 + 128 = 130.
  for (int d = 1; d <= 7; ++d) chkDOW[d]->setChecked(job.RefusedDays & (1 << d));
  picDate->setDate(DatePart(job.NextRun));
  picTime->setTime(TimePart(job.NextRun));
  SetPanelEnabled(true);
}

bool SchedulePage::ApplyTimetable(BackupJob& job) {
  TimetableInput in;
  in.kind = ComTime->currentIndex();
  // A kind of -1 would index outside CountBox; it is passed on as it is for the model to judge. A
  // box that has no items yet counts as 0.
  if (in.kind >= 0 && in.kind < kIntervalKindCount)
    in.count =
        CountBox[in.kind]->currentIndex() >= 0 ? CountBox[in.kind]->currentData().toInt() : 0;
  in.startDate = picDate->date();
  in.startTime = picTime->time();
  for (int d = 1; d <= 7; ++d)
    if (chkDOW[d]->isChecked()) in.refusedDays |= 1 << d;
  // The qualifier is needed: inside the class the plain name means this method.
  if (!qv::ApplyTimetable(job, in)) {
    Prompts().ShowMessage(TimetableError(in), MsgIcon::Information);
    return false;
  }
  SetPanelEnabled(false);
  return true;
}

// Sets each control's own state, apart from the page's. A control disabled here stays so when
// SetPanelEnabled(true) enables the page, and one enabled here can't be used while the page is
// disabled.
void SchedulePage::SetControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{LblTime, ComTime, Label21, Label5, picDate,
                                                    Label6, picTime, Frame1})
    w->setEnabled(enabled);
  for (int k = 0; k < kIntervalKindCount; ++k) {
    Lb[k]->setEnabled(enabled);
    CountBox[k]->setEnabled(enabled);
  }
  for (int d = 1; d <= 7; ++d) chkDOW[d]->setEnabled(enabled);
}

}  // namespace qv::ui
