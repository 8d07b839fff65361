/*
 * Turns a job into the display strings of its list row, and such a row into a tool tip.
 * JobRowTexts() gathers the cells with the help of the smaller functions, and JobInfoTip() then
 * labels them purely by position. The order of cells and labels must therefore change together. No
 * state is kept between calls.
 */
#include "ui/job_list_text.h"

#include "model/backup_job.h"
#include "util/locale_text.h"

namespace qv::ui {
namespace {

QString OnOff(bool on) { return on ? QStringLiteral("啟動") : QStringLiteral("關閉"); }

}  // namespace

QString JobDateCell(DateValue value) { return value == 0 ? QString() : GeneralDateText(value); }

QString RefusedDaysText(const BackupJob& job) {
  // Day d is bit 2^d with Sunday = 1, as the scheduler reads it, so the names shown are the
  // days the scheduler actually refuses whatever the user's first day of the week.
  QStringList names;
  // Bit 0 is never read. A value of 130 is 2 + 128, so d = 1 and d = 7 match and Sunday and
  // Saturday are listed.
  for (int d = 1; d <= 7; ++d)
    if (job.RefusedDays & (1 << d)) names << DayName(d, true);
  return names.isEmpty() ? QStringLiteral("不指定") : names.join(QStringLiteral(", "));
}

QString IntervalText(const BackupJob& job) {
  struct Part {
    qint32 count;
    const char16_t* unit;
  };
  // The order here is the order in the text, smallest unit first: 30 minutes and 2 hours give "每
  // 30 分2 個小時備份一次". Counts of zero or below are skipped, and if none is left the result is "每
  // 備份一次".
  const Part parts[] = {{job.EveryMinutes, u" 分"},
                        {job.EveryHours, u" 個小時"},
                        {job.EveryDays, u" 天"},
                        {job.EveryWeeks, u" 個星期"},
                        {job.EveryMonths, u" 個月"}};
  QString text = QStringLiteral("每 ");
  for (const Part& p : parts)
    if (p.count > 0) text += QString::number(p.count) + QString::fromUtf16(p.unit);
  return text + QStringLiteral("備份一次");
}

QStringList JobRowTexts(const BackupJob& job) {
  // The compiler doesn't compare this list with kJobColumnCount, so a new cell also needs a higher
  // count and a label at the same position in JobInfoTip().
  return {job.Name,
          job.Source.Path,
          job.Destination.Path,
          JobDateCell(job.LastRun),
          JobDateCell(job.NextRun),
          OnOff(job.Compressed),
          job.Encrypt ? QStringLiteral("加密") : QStringLiteral("不加密"),
          OnOff(job.Mirror),
          OnOff(job.RecycleDeleted),
          OnOff(job.SubFolders),
          job.LimitSize ? QStringLiteral("限制 ( ") + QString::number(job.SizeLimitKB) +
                              QStringLiteral(" ) KB")
                        : QStringLiteral("不限制大小"),
          IntervalText(job),
          RefusedDaysText(job),
          job.FileTypes};
}

QString JobInfoTip(const QStringList& cells) {
  // Too many labels fail to compile, but too few leave null pointers at the end and so lines
  // without a label.
  static const char16_t* const kLabels[kJobColumnCount] = {
      u"備份排程名稱：", u"來源資料夾　：", u"目標資料夾　：", u"最後備份時間：", u"下次備份時間：",
      u"檔案壓縮備份：", u"壓縮檔案加密：", u"檔案同步備份：", u"回收筒存放　：", u"備份子目錄　：",
      u"限制檔案大小：", u"備份時間間隔：", u"拒絕備份日期：", u"檔案類型　　："};
  QStringList lines;
  for (int c = 0; c < kJobColumnCount; ++c)
    lines << QString::fromUtf16(kLabels[c]) + cells.value(c);
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace qv::ui
