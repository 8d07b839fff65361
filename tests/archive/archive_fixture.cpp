/*
 * Builds archives with the real 7-Zip program inside the data folder of a test and looks at what
 * came of them. Put writes the sources, Pack hands them to Run7z with paths resolved below that
 * folder, and FilesBelow lists results. Two helpers stand apart: ChildCommandLines reads child
 * processes from /proc, and NoSevenZip hides the program while it lives.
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
#include "util/pump.h"

namespace qv::test {

void ArchiveTest::SetUp() {
  DataFolderTest::SetUp();
  if (!SevenZipAvailable()) GTEST_SKIP() << "no 7-Zip program";
}

void ArchiveTest::TearDown() {
  // A hook set by a test may refer to its locals, so it must not outlive the test.
  SetPumpHook({});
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
  // End of input: a program that asks for a password gets no answer instead of waiting for one.
  p.closeWriteChannel();
  p.waitForFinished(120000);
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString ArchiveTest::Put(const QString& relative, const QByteArray& bytes,
                         const QDateTime& modified) {
  const QString path = WriteFile(relative, bytes);
  if (modified.isValid()) {
    // Opened without truncating, and after the write, which would have set the time anew.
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
  EXPECT_EQ(
      Run7z(QStringList{QStringLiteral("a")} + switches + QStringList{path} + names, Path(base)), 0)
      << archive.toStdString();
  return path;
}

QStringList ArchiveTest::FilesBelow(const QString& folder) const {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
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
    // The name in parentheses may itself hold blanks or brackets, so the split starts after the
    // last one: 12 (a b) S 77 gives S, then the parent 77.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[1] != self.toLatin1()) continue;
    QFile cmd("/proc/" + pid + "/cmdline");
    if (!cmd.open(QIODevice::ReadOnly)) continue;
    lines << QString::fromUtf8(cmd.readAll()).replace(QChar(u'\0'), QChar(u' '));
    QFile env("/proc/" + pid + "/environ");
    // May add fewer entries than lines has, as an unreadable environ is skipped.
    if (environments && env.open(QIODevice::ReadOnly)) environments->append(env.readAll());
  }
  return lines;
}

// Takes away both the search path and the configured location. The destructor puts back PATH
// alone.
NoSevenZip::NoSevenZip() : path_(qgetenv("PATH")) {
  qputenv("PATH", "/nonexistent");
  QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  s.remove(QStringLiteral("Settings/SevenZipPath"));
}

NoSevenZip::~NoSevenZip() { qputenv("PATH", path_); }

}  // namespace qv::test
