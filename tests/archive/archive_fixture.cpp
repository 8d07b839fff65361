/*
 * Gives tests real archives to work on, and ways to watch, record or prevent runs of the 7-Zip
 * program. The fixture writes files below the data folder and packs them by running the program
 * directly. Two helpers steer where the program is found, through PATH and a settings key, which
 * is state the whole process shares; another polls /proc for child processes on its own thread.
 */
#include "archive/archive_fixture.h"

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include "archive/seven_zip_locator.h"
#include "platform/process_runner.h"

namespace qv::test {

void ArchiveTest::SetUp() {
  DataFolderTest::SetUp();
  if (!SevenZipAvailable()) GTEST_SKIP() << "no 7-Zip program";
}

void ArchiveTest::TearDown() {
  SetWaitSliceHook({});  // a test that stopped early leaves none behind
  DataFolderTest::TearDown();
}

int ArchiveTest::Run7z(const QStringList& args, const QString& folder, const QByteArray& input) {
  QProcess p;
  p.setProgram(SevenZipProgram());
  p.setArguments(args);
  p.setWorkingDirectory(folder.isEmpty() ? Home() : folder);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  if (!p.waitForStarted()) return -1;
  p.write(input);
  // Ends the input, so a program that asks for more reads end of file instead of waiting for an
  // answer.
  p.closeWriteChannel();
  p.waitForFinished(120000);
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString ArchiveTest::Put(const QString& relative, const QByteArray& bytes,
                         const QDateTime& modified) {
  const QString path = WriteFile(relative, bytes);
  if (modified.isValid()) {
    // setFileTime needs an open file, and ReadWrite opens it without cutting off the bytes just
    // written.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  return path;
}

QString ArchiveTest::Pack(const QString& archive, const QString& base, const QStringList& names,
                          const QStringList& switches) {
  const QString path = Path(archive);
  QDir().mkpath(QFileInfo(path).absolutePath());
  // The program runs in base, so stored names are relative to it: base "src" with "docs" stores
  // docs/a.txt. The "a" command adds to an archive already at that path.
  EXPECT_EQ(
      Run7z(QStringList{QStringLiteral("a")} + switches + QStringList{path} + names, Path(base)), 0)
      << archive.toStdString();
  return path;
}

QStringList ArchiveTest::FilesBelow(const QString& folder) const {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  // The iterator promises no order; sorting makes the list comparable.
  files.sort();
  return files;
}

QStringList ChildCommandLines(QByteArrayList* environments) {
  QStringList lines;
  const QString self = QString::number(::getpid());
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray s = stat.readAll();
    // The name in parentheses may itself hold blanks and parentheses, so the split starts after
    // the last one: "42 (a) b) S 7 0" leaves "S 7 0", and fields[1] is the parent, 7.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[1] != self.toLatin1()) continue;
    QFile cmd("/proc/" + pid + "/cmdline");
    if (!cmd.open(QIODevice::ReadOnly)) continue;
    lines << QString::fromUtf8(cmd.readAll()).replace(QChar(u'\0'), QChar(u' '));
    QFile env("/proc/" + pid + "/environ");
    if (environments && env.open(QIODevice::ReadOnly)) environments->append(env.readAll());
  }
  return lines;
}

NoSevenZip::NoSevenZip() : path_(qgetenv("PATH")) {
  qputenv("PATH", "/nonexistent");
  QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  s.remove(QStringLiteral("Settings/SevenZipPath"));
}

NoSevenZip::~NoSevenZip() { qputenv("PATH", path_); }

// Polls without a pause, so a child that runs for a while is listed many times. thread_ is
// declared last, so the members it uses exist before it starts.
ChildWatch::ChildWatch()
    : thread_([this] {
        while (!stop_.load()) lines_ << ChildCommandLines(&environments_);
      }) {}

ChildWatch::~ChildWatch() { Stop(); }

QStringList ChildWatch::Stop(QByteArrayList* environments) {
  stop_ = true;
  // The lists have no lock; they may be read here because the thread has ended. A second call
  // skips the join.
  if (thread_.joinable()) thread_.join();
  if (environments) *environments = environments_;
  return lines_;
}

RecordingSevenZip::RecordingSevenZip(const QString& folder) {
  // Looked up first, because NoSevenZip below hides the program.
  const QString real = SevenZipProgram();
  QDir().mkpath(folder);
  log_ = folder + "/calls.log";
  const QString script = folder + "/7z-recording";
  QFile f(script);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  // Each argument ends with a NUL, each call with a line feed.
  f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done >> '" +
          QFile::encodeName(log_) + "'\necho >> '" + QFile::encodeName(log_) + "'\nexec '" +
          QFile::encodeName(real) + "' \"$@\"\n");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  none_ = std::make_unique<NoSevenZip>();
  // Set after NoSevenZip is made, as its constructor removes this same key.
  QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  s.setValue(QStringLiteral("Settings/SevenZipPath"), script);
  s.sync();
}

// PATH comes back after this body, when none_ is destroyed.
RecordingSevenZip::~RecordingSevenZip() {
  QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  s.remove(QStringLiteral("Settings/SevenZipPath"));
}

std::vector<QStringList> RecordingSevenZip::Calls() const {
  QFile f(log_);
  std::vector<QStringList> calls;
  if (!f.open(QIODevice::ReadOnly)) return calls;
  for (const QByteArray& call : f.readAll().split('\n')) {
    if (call.isEmpty()) continue;
    QStringList args;
    for (const QByteArray& a : call.split('\0')) args << QString::fromUtf8(a);
    // Splitting "a\0t.7z\0" gives "a", "t.7z" and an empty piece, which is dropped.
    args.removeLast();  // after the last NUL
    calls.push_back(args);
  }
  return calls;
}

}  // namespace qv::test
