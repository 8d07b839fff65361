/*
 * Gives tests a throwaway data folder and replacements for the program's clock, prompter and
 * progress sink. QuorvaneEnvironment points the home and XDG variables into a temporary folder;
 * DataFolderTest then lays a fresh folder over QUORVANE_HOME for one test and puts the earlier
 * value back. FakeClock, MockPrompter and RecordingSink register themselves in their constructors
 * and reset the registration in their destructors, so their lifetime is the span in which the
 * program uses them.
 */
#include "support/test_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "util/clock.h"
#include "util/locale_text.h"
#include "util/run_control.h"

namespace qv::test {

void QuorvaneEnvironment::SetUp() {
  home_ = std::make_unique<QTemporaryDir>();
  qputenv("QUORVANE_HOME", QFile::encodeName(home_->path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_->path() + QStringLiteral("/.config")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home_->path() + QStringLiteral("/.local/share")));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home_->path() + QStringLiteral("/.run")));
  QDir().mkpath(home_->path() + QStringLiteral("/.run"));
  // Qt expects an XDG_RUNTIME_DIR that only its owner can enter, and warns about wider
  // permissions.
  QFile::setPermissions(home_->path() + QStringLiteral("/.run"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

// An unset, non-numeric, zero or negative QV_TEST_WORKERS gives 1; "4" gives 4.
int TestWorkers() {
  const int workers = qEnvironmentVariableIntValue("QV_TEST_WORKERS");
  return workers > 0 ? workers : 1;
}

void QuorvaneEnvironment::TearDown() { home_.reset(); }

void DataFolderTest::SetUp() {
  previousHome_ = qgetenv("QUORVANE_HOME");
  dir_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(dir_->isValid());
  qputenv("QUORVANE_HOME", QFile::encodeName(dir_->path()));
  QDir::setCurrent(dir_->path());
  runs.Workers = TestWorkers();
  // The clock, prompter and sink are left as the fixture's members set them; TearDown
  // restores the defaults for the next test.
}

void DataFolderTest::TearDown() {
  SetClock({});
  SetPrompter(nullptr);
  SetProgressSink(nullptr);
  // SetUp made the data folder the current directory; step out of it before it is deleted.
  QDir::setCurrent(QDir::tempPath());
  // Make everything removable again (tests may leave read-only files behind).
  const QString root = dir_->path();
  std::function<void(const QString&)> unlock = [&](const QString& p) {
    // Rights come first: a folder without read and search permission could not be listed below.
    // Links to folders are not descended into.
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFileInfo fi(p);
    if (fi.isDir() && !fi.isSymLink())
      for (const QString& n :
           QDir(p).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        unlock(p + QLatin1Char('/') + n);
  };
  unlock(root);
  dir_.reset();
  qputenv("QUORVANE_HOME", previousHome_);
}

QString DataFolderTest::Home() const { return dir_->path(); }
QString DataFolderTest::Path(const QString& relative) const {
  return dir_->path() + QLatin1Char('/') + relative;
}

QString DataFolderTest::WriteFile(const QString& relative, const QByteArray& bytes) const {
  const QString p = Path(relative);
  QDir().mkpath(QFileInfo(p).absolutePath());
  QFile f(p);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
  f.write(bytes);
  return p;
}

QByteArray DataFolderTest::ReadFile(const QString& relative) const {
  QFile f(Path(relative));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The byte-order mark is cut off and the rest read as 16-bit units in host order. "A" CR LF splits
// into "A" and "", and the empty tail after the last line end is dropped, leaving one line; blank
// lines in between stay.
QStringList ReadRunLogLines(const QString& path) {
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = f.readAll();
  if (!bytes.startsWith("\xFF\xFE")) return {};
  bytes.remove(0, 2);
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Runs fn on the calling thread while a watchdog waits up to 20 seconds for done. If fn returns in
// time, released stays false; otherwise the watchdog plays both ends of the FIFO every 20 ms until
// fn comes back.
bool HangsOnFifo(const QString& path, const std::function<void()>& fn) {
  const QByteArray name = QFile::encodeName(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
  ::unlink(name.constData());
  EXPECT_EQ(::mkfifo(name.constData(), 0600), 0) << path.toStdString();
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::atomic<bool> released{false};
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (finished.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) return;
    released = true;
    // A reader stays open (and is drained) until fn returns, so that a blocked writer goes
    // on; a writer opened and closed again and again gives a blocked reader its end of file.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char sink[4096];
    do {
      if (reader >= 0)
        while (::read(reader, sink, sizeof sink) > 0) {
        }
      // Opened without blocking, this end succeeds while a reader exists, and closing it at once
      // is what ends a blocked read.
      const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    } while (!finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }));
    if (reader >= 0) ::close(reader);
  });
  fn();
  {
    // done changes under the mutex so that the watchdog cannot miss the notification between
    // testing it and going to sleep.
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_all();
  // The watchdog uses this function's locals by reference, so it must end before they do.
  watchdog.join();
  ::unlink(name.constData());
  return released;
}

FakeClock::FakeClock(const QDateTime& start) : now_(start) {
  // The installed clock reads now_ through this, so Set and Advance show at once and the object
  // must stay where it is.
  SetClock([this] { return now_; });
}
FakeClock::~FakeClock() { SetClock({}); }

MockPrompter::MockPrompter() { SetPrompter(this); }
MockPrompter::~MockPrompter() { SetPrompter(nullptr); }

RecordingSink::RecordingSink() { SetProgressSink(this); }
RecordingSink::~RecordingSink() { SetProgressSink(nullptr); }

int RecordingSink::FileCopyProgress(qint64 total, qint64 done, qint32, qint64, qint64, qint64) {
  reports.push_back({total, done});
  if (onProgress) onProgress();
  return 0;
}

void RecordingSink::DrawStrip(Strip strip, const QString& text) {
  strips[static_cast<int>(strip)] = text;
}

// Panels count from 1, so slot 0 stays unused and other numbers are ignored.
void RecordingSink::SetStatusText(int panel, const QString& text) {
  if (panel >= 1 && panel <= 2) status[panel] = text;
}

// Records a variable's first value only: after Set("X", "1") and Set("X", "2"), Restore still
// brings back what X held before both.
void EnvironmentOverride::Keep(const char* name) {
  for (const auto& kept : saved_)
    if (kept.first == name) return;
  saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                ? std::optional<QByteArray>(qgetenv(name))
                                : std::nullopt);
}

void EnvironmentOverride::Set(const char* name, const QByteArray& value) {
  Keep(name);
  qputenv(name, value);
}

void EnvironmentOverride::Unset(const char* name) {
  Keep(name);
  qunsetenv(name);
}

void EnvironmentOverride::Restore() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second)
      qputenv(it->first.constData(), *it->second);
    else
      qunsetenv(it->first.constData());
  }
  saved_.clear();
}

}  // namespace qv::test
