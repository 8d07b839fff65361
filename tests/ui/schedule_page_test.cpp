/*
 * Checks how the schedule page shows a job's timetable and writes it back. ShowSchedule fills the
 * controls from a BackupJob, the test changes them as a user would, and ApplyTimetable then stores
 * them in the job, or reports a problem through the prompter and returns false. A kind of interval
 * is an index from 0 to 4 shared by ComTime, the sentence labels and the count boxes, and just one
 * sentence shows at a time. Weekdays run from 1 for Sunday to 7 for Saturday.
 */
#include "ui/schedule_page.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>

#include "model/backup_job.h"
#include "model/editor_schedule.h"
#include "support/test_env.h"
#include "ui/editor_test_util.h"
#include "util/locale_text.h"

namespace qv {
namespace {

using ::testing::NiceMock;
using ui::SchedulePage;

class SchedulePageTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    // The clock stands at 09:30, some four hours before the job's NextRun at 13:45:10 on the same
    // day.
    clock.emplace(QDateTime(QDate(2007, 5, 3), QTime(9, 30)));
    prompter = std::make_unique<NiceMock<test::MockPrompter>>();
    page = std::make_unique<SchedulePage>();
    page->resize(600, 400);
    test::ShowWindow(page.get());
    job.EveryMinutes = 10;
    // Bit d refuses weekday d, so bits 1 and 7 refuse Sunday and Saturday. Bit 0 is left clear.
    job.RefusedDays = (1 << 1) | (1 << 7);
    job.NextRun = ToDateValue(QDate(2007, 5, 3), QTime(13, 45, 10));
  }
  void TearDown() override {
    // Torn down in the reverse of SetUp, so the page does not outlive the prompter and the clock
    // it was made under.
    page.reset();
    prompter.reset();
    clock.reset();
    test::DataFolderTest::TearDown();
  }
  // Returns the kind whose sentence is visible, or -1 when none is. It also checks that the count
  // box of that kind shows with it.
  int VisibleSentence() const {
    int visible = -1;
    for (int k = 0; k < kIntervalKindCount; ++k)
      if (page->Lb[k]->isVisible()) {
        EXPECT_EQ(visible, -1) << "two sentences shown";
        EXPECT_TRUE(page->CountBox[k]->isVisible());
        visible = k;
      }
    return visible;
  }

  std::optional<test::FakeClock> clock;
  std::unique_ptr<NiceMock<test::MockPrompter>> prompter;
  std::unique_ptr<SchedulePage> page;
  BackupJob job;
};

TEST_F(SchedulePageTest, EmptyUntilAJobIsShown) {
  // The calendar's week runs Sunday to Saturday, as the refused-day boxes do.
  EXPECT_EQ(page->picDate->calendarWidget()->firstDayOfWeek(), Qt::Sunday);
  EXPECT_EQ(page->ComTime->count(), 5);
  EXPECT_EQ(page->ComTime->currentIndex(), -1);
  EXPECT_EQ(page->CountBox[0]->count(), 0);
  EXPECT_EQ(VisibleSentence(), -1);
}

TEST_F(SchedulePageTest, ShowsTheJob) {
  page->ShowSchedule(job);
  // Each list starts at 0 and its item data equals the index, so 61 entries hold the counts 0 to
  // 60 and the last item of a list holds its size less one.
  const int sizes[] = {61, 25, 8, 6, 13};
  for (int k = 0; k < kIntervalKindCount; ++k) {
    EXPECT_EQ(page->CountBox[k]->count(), sizes[k]);
    EXPECT_EQ(page->CountBox[k]->itemData(sizes[k] - 1).toInt(), sizes[k] - 1);
  }
  EXPECT_EQ(page->ComTime->currentIndex(), 0);
  EXPECT_EQ(page->CountBox[0]->currentText(), QStringLiteral("10"));
  EXPECT_EQ(VisibleSentence(), 0);
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(page->chkDOW[d]->isChecked(), d == 1 || d == 7) << d;
  EXPECT_EQ(page->chkDOW[1]->text(), QStringLiteral("星期日"));
  EXPECT_EQ(page->picDate->date(), QDate(2007, 5, 3));
  EXPECT_EQ(page->picTime->time(), QTime(13, 45, 10));
  EXPECT_TRUE(page->isEnabled());
  // Long date format with a calendar; the time with up and down arrows.
  EXPECT_EQ(page->picDate->displayFormat(), UserLocale().dateFormat(QLocale::LongFormat));
  EXPECT_TRUE(page->picDate->calendarPopup());
  EXPECT_EQ(page->picTime->buttonSymbols(), QAbstractSpinBox::UpDownArrows);

  // The count box lies over the gap of its sentence.
  for (int k = 0; k < kIntervalKindCount; ++k) {
    // Each kind has to be chosen first, as its label and box are visible only while it is the
    // current one.
    page->ComTime->setCurrentIndex(k);
    ASSERT_EQ(VisibleSentence(), k);
    const QRect label = page->Lb[k]->geometry();
    const QRect box = page->CountBox[k]->geometry();
    const QFontMetrics fm(page->Lb[k]->font());
    EXPECT_EQ(box.left(), label.left() + fm.horizontalAdvance(QStringLiteral("我要在每")));
    EXPECT_LT(box.right(), label.right());
    EXPECT_GE(box.width(), fm.horizontalAdvance(QStringLiteral("60")));
  }
}

// A job can carry several intervals at once: here minutes, days and months are all set, and
// months, the highest index, decides the kind. The month list ends at 12, so 40 has no entry and
// the box falls back to 0. Applying a count of 0 is refused and the job keeps its 40.
TEST_F(SchedulePageTest, LastKindWinsAndOversizedCountsShowZero) {
  page->ComTime->setCurrentIndex(3);
  // A job without any interval has no kind to offer, so the choice made before stays.
  BackupJob none;
  page->ShowSchedule(none);
  EXPECT_EQ(page->ComTime->currentIndex(), 3);  // kept
  job.EveryDays = 2;
  job.EveryMonths = 40;
  page->ShowSchedule(job);
  EXPECT_EQ(page->ComTime->currentIndex(), 4);
  EXPECT_EQ(page->CountBox[4]->currentIndex(), 0);
  EXPECT_EQ(page->CountBox[2]->currentIndex(), 2);
  EXPECT_CALL(*prompter,
              ShowMessage(QStringLiteral("請選擇一個您所要備份的時間！"), MsgIcon::Information));
  EXPECT_FALSE(page->ApplyTimetable(job));
  EXPECT_EQ(job.EveryMonths, 40);
}

TEST_F(SchedulePageTest, AppliesTheShownKindOnly) {
  page->ShowSchedule(job);
  page->ComTime->setCurrentIndex(3);
  page->CountBox[3]->setCurrentIndex(2);
  page->chkDOW[7]->setChecked(false);
  page->picDate->setDate(QDate(2007, 5, 4));
  page->picTime->setTime(QTime(23, 59));
  ASSERT_TRUE(page->ApplyTimetable(job));
  EXPECT_EQ(job.EveryWeeks, 2);
  EXPECT_EQ(job.EveryMinutes, 0);  // whatever the hidden box still shows
  EXPECT_EQ(page->CountBox[0]->currentText(), QStringLiteral("10"));
  // Unticking Saturday drops bit 7, which leaves Sunday's bit alone: 130 becomes 2.
  EXPECT_EQ(job.RefusedDays, 1 << 1);
  EXPECT_EQ(FromDateValue(job.NextRun), QDateTime(QDate(2007, 5, 4), QTime(23, 59)));
  // A timetable that was accepted locks the page; a refused one leaves it open for correction.
  EXPECT_FALSE(page->isEnabled());
}

TEST_F(SchedulePageTest, RefusedWeekdayAndAllDays) {
  page->ShowSchedule(job);
  page->ComTime->setCurrentIndex(2);
  // Seven days on from a Thursday is a Thursday again, so with Thursday refused no run could ever
  // take place. Six days move the weekday each time, which is why the same refusal passes further
  // down.
  page->CountBox[2]->setCurrentIndex(7);
  page->chkDOW[5]->setChecked(true);  // 3 May 2007 is a Thursday
  EXPECT_CALL(*prompter, ShowMessage(QStringLiteral("您的指定的 ") + DayName(5, false) +
                                         QStringLiteral(" 時間並無法讓備份排程正常進行！"),
                                     MsgIcon::Information));
  EXPECT_FALSE(page->ApplyTimetable(job));
  EXPECT_TRUE(page->isEnabled());
  page->CountBox[2]->setCurrentIndex(6);
  EXPECT_TRUE(page->ApplyTimetable(job));
  EXPECT_EQ(job.EveryDays, 6);

  // With every weekday refused the count no longer matters: the 6 that was accepted just before
  // now fails.
  for (int d = 1; d <= 7; ++d) page->chkDOW[d]->setChecked(true);
  EXPECT_CALL(*prompter,
              ShowMessage(QStringLiteral("您所指定的星期無法辨識，備份排程將會無法正常進行！"),
                          MsgIcon::Information));
  EXPECT_FALSE(page->ApplyTimetable(job));
}

TEST_F(SchedulePageTest, ControlsFollowTheEditor) {
  page->ShowSchedule(job);
  page->SetControlsEnabled(false);
  EXPECT_FALSE(page->ComTime->isEnabled());
  EXPECT_FALSE(page->chkDOW[3]->isEnabled());
  EXPECT_FALSE(page->picTime->isEnabled());
  page->SetControlsEnabled(true);
  EXPECT_TRUE(page->CountBox[4]->isEnabled());
}

}  // namespace
}  // namespace qv
