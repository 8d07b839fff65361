// Any bytes as Backup.rtm: no crash, no hang, and what is written reads back to the same
// file once names and dates have settled.
#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/job_settings.h"
#include "util/clock.h"
#include "util/prompter.h"
#include "util/run_control.h"

namespace {

// Answers every overdue prompt, in turn "later", "now" and "timed out".
class AnsweringPrompter : public qv::HeadlessPrompter {
 public:
  void ShowMessage(const QString&, qv::MsgIcon) override {}
  qv::OverdueAnswer AskOverdue(const QString&, const QString&) override {
    const int n = count_++ % 3;
    return {n == 0, n == 2};
  }

 private:
  int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AnsweringPrompter prompter;
  static const bool ready = [] {
    qputenv("QUORVANE_HOME", "/nonexistent-quorvane-fuzz");
    qputenv("XDG_CONFIG_HOME", "/nonexistent-quorvane-fuzz");
    qv::SetPrompter(&prompter);
    qv::SetClock([] { return QDateTime(QDate(2024, 3, 9), QTime(9, 0)); });
    return true;
  }();
  (void)ready;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  std::vector<qv::BackupJob> table;
  qv::ReadJobTable(bytes, table, false);

  // The round trips below leave dates alone.
  std::vector<qv::BackupJob> second, third;
  qv::ReadJobTable(qv::WriteJobTable(table), second, true);
  const QByteArray settled = qv::WriteJobTable(second);
  qv::ReadJobTable(settled, third, true);
  if (qv::WriteJobTable(third) != settled || third.size() != second.size()) std::abort();
  return 0;
}
