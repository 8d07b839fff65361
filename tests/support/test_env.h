#pragma once
// Test helpers shared by every test program.
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run/program_data.h"
#include "util/progress_sink.h"
#include "util/prompter.h"
#include "util/run_control.h"

namespace qv::test {

// Gives the whole test program a data folder of its own and the Taiwan locale.
class QuorvaneEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::unique_ptr<QTemporaryDir> home_;
};

// The workers of the tests' runs: QV_TEST_WORKERS, or 1. The suite runs once with each (see
// tests/CMakeLists.txt).
int TestWorkers();

// A fresh data folder (QUORVANE_HOME) for one test, removed afterwards; the clock, the
// prompter, the progress sink and the run flags are reset around each test.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString Home() const;                         // the data folder, no trailing separator
  QString Path(const QString& relative) const;  // Home() + "/" + relative
  // Writes bytes to a file below the data folder (folders created); returns its path.
  QString WriteFile(const QString& relative, const QByteArray& bytes) const;
  QByteArray ReadFile(const QString& relative) const;

  // The program's data of the test (a new one for every test) and the state of its runs.
  ProgramData data;
  RunControl& runs = data.runs;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray previousHome_;
};

// Sets or unsets environment variables for a while: each goes back to what it was (unset
// again when it was unset) at Restore() or at the end.
class EnvironmentOverride {
 public:
  EnvironmentOverride() = default;
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
  ~EnvironmentOverride() { Restore(); }
  void Set(const char* name, const QByteArray& value);
  void Unset(const char* name);
  void Restore();

 private:
  void Keep(const char* name);
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// The lines of a run log (UTF-16LE with a byte-order mark, CR LF); empty when the file is
// missing or not such a file.
QStringList ReadRunLogLines(const QString& path);

// Runs fn while a FIFO stands at path (made here, folders created; removed afterwards).
// An open or a read of the FIFO that blocks in fn is released, after a wait far longer than
// any call needs, by opening the other end. True when that was needed: fn hung on the FIFO.
bool HangsOnFifo(const QString& path, const std::function<void()>& fn);

// A clock that stands still until moved.
class FakeClock {
 public:
  explicit FakeClock(const QDateTime& start);
  ~FakeClock();
  void Set(const QDateTime& t) { now_ = t; }
  void Advance(qint64 seconds) { now_ = now_.addSecs(seconds); }
  QDateTime Get() const { return now_; }

 private:
  QDateTime now_;
};

class MockPrompter : public Prompter {
 public:
  MockPrompter();
  ~MockPrompter() override;
  MOCK_METHOD(void, ShowMessage, (const QString& text, MsgIcon icon), (override));
  MOCK_METHOD(bool, AskYesNo, (const QString& text, MsgIcon icon), (override));
  MOCK_METHOD(void, Beep, (int type), (override));
  MOCK_METHOD(OverdueAnswer, AskOverdue, (const QString& message, const QString& actionText),
              (override));
  MOCK_METHOD(QString, ChoosePath, (const QString& title, const QStringList& paths), (override));
  MOCK_METHOD(std::optional<QString>, AskPassword, (const QString& prompt), (override));
};

// Records what a run showed.
class RecordingSink : public ProgressSink {
 public:
  RecordingSink();
  ~RecordingSink() override;
  int FileCopyProgress(qint64 total, qint64 done, qint32 stream, qint64 streamSize,
                       qint64 streamDone, qint64 chunk) override;
  void ClearStrips() override {
    ++clears;
    if (onClear) onClear();
  }
  void DrawStrip(Strip strip, const QString& text) override;
  void SetStatusText(int panel, const QString& text) override;
  void ShowProgressPanel(bool visible) override {
    panelShown = visible;
    if (onPanel) onPanel(visible);
  }
  void FileProgressToMaximum() override { ++toMaximum; }

  struct Report {
    qint64 total;
    qint64 done;
  };
  std::vector<Report> reports;
  QString strips[3];
  QString status[3];
  int clears = 0;
  int toMaximum = 0;
  bool panelShown = false;
  std::function<void()> onProgress;   // runs inside every report (e.g. to press cancel)
  std::function<void(bool)> onPanel;  // runs when the progress panel is shown or hidden
  std::function<void()> onClear;      // runs when the strips are cleared: a file is taken up
};

}  // namespace qv::test
