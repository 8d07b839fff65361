/*
 * Runs real child processes and checks each layer on top of the other: RunProcess() alone, then
 * RunSevenZip() packing and listing, then ExtractArchive() as a restore calls it. The tests build
 * their files in the fixture's folders, pack them, and read the result back through the listing,
 * the extracted files or a separate 7-Zip run. Cancelling works through the CancelBackup flag,
 * which a hook sets while the child is being waited for. Passwords come from a mock prompter, and
 * a watch on the children shows what their command lines reveal.
 */
#include "archive/seven_zip.h"

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>

#include <gmock/gmock.h>

#include "archive/archive_fixture.h"
#include "archive/seven_zip_locator.h"
#include "archive/seven_zip_runner.h"
#include "engine/run_context.h"
#include "platform/process_runner.h"
#include "run/restore_archive.h"
#include "util/run_control.h"

namespace qv {
namespace {

using test::ArchiveTest;
using test::ChildCommandLines;
using test::MockPrompter;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::Return;

// n has to be a multiple of 4: the buffer starts uninitialised and is filled in whole 32-bit
// words, so bytes past the last word would stay undefined. The same seed gives the same bytes.
QByteArray RandomBytes(qsizetype n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator rng(seed);
  rng.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
  return b;
}

TEST(RunProcess, ArgumentsInputOutputAndFolder) {
  ProcessRequest req;
  req.program = "/bin/cat";
  // cat copies its input until end of file, so this run ends only if the child's standard input is
  // closed after the text is written.
  req.standardInput = "secret\n";
  ProcessResult r = RunProcess(req);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, "secret\n");

  req = ProcessRequest();
  req.program = "/bin/echo";
  req.arguments = {"a b", "$HOME", "`id`;|"};  // handed over as they are, no shell
  // Cuts "a b $HOME ..." after its sixth byte, which leaves "a b $H".
  req.outputLimit = 6;
  r = RunProcess(req);
  EXPECT_EQ(r.output, "a b $H");

  req = ProcessRequest();
  req.program = "/bin/pwd";
  req.workingFolder = QDir::tempPath();
  EXPECT_EQ(RunProcess(req).output.trimmed(), QFile::encodeName(QDir::tempPath()));

  req.workingFolder = "/nonexistent/folder";
  EXPECT_FALSE(RunProcess(req).started);
  req = ProcessRequest();
  req.program = "/nonexistent/program";
  EXPECT_FALSE(RunProcess(req).ok());
  req.program = "/bin/false";
  EXPECT_EQ(RunProcess(req).exitCode, 1);
}

TEST(RunProcess, StopsOnACancelWhileItWaits) {
  RunControl runs;
  int slices = 0;
  // Cancels from inside the wait itself, at its third slice, so no second thread is needed. The
  // hook refers to local variables and is therefore removed right after the run.
  SetWaitSliceHook([&] {
    if (++slices == 3) runs.CancelBackup = true;
  });
  ProcessRequest req;
  req.program = "/bin/sleep";
  req.arguments = {"30"};
  req.cancel = &runs.CancelBackup;
  QElapsedTimer t;
  t.start();
  const ProcessResult r = RunProcess(req);
  SetWaitSliceHook({});
  EXPECT_TRUE(r.canceled);
  EXPECT_FALSE(r.ok());
  EXPECT_GE(slices, 3);
  // Far below the 30 seconds of the sleep, so the child was ended and not waited out.
  EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(ArchiveTest, TheSettingNamesTheProgramWhenTheSearchPathHasNone) {
  const QString real = SevenZipProgram();
  test::NoSevenZip none;
  EXPECT_EQ(SevenZipProgram(), "");
  QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  // A bare name, a file that cannot be run and the home folder are each refused, and the result
  // stays empty.
  for (const QString& bad : {QStringLiteral("7zz"), Put("not-runnable", "x"), Home()}) {
    s.setValue(QStringLiteral("Settings/SevenZipPath"), bad);
    s.sync();
    EXPECT_EQ(SevenZipProgram(), "") << bad.toStdString();
  }
  s.setValue(QStringLiteral("Settings/SevenZipPath"), real);
  s.sync();
  EXPECT_EQ(SevenZipProgram(), real);
  s.remove(QStringLiteral("Settings/SevenZipPath"));
}

// Add() hands the fixture's CancelBackup flag to each run, so a test stops the packing by setting
// that flag.
class SevenZipTest : public ArchiveTest {
 protected:
  // Packs the names of the list file, relative to base, into archive.
  SevenZipResult Add(const QString& archive, const QString& base, const QString& list,
                     const QStringList& switches = {"-t7z", "-m0=Deflate"},
                     const std::optional<QString>& password = std::nullopt) {
    SevenZipOptions o;
    o.operation = SevenZipOperation::Add;
    o.archive = archive;
    o.workingFolder = base;
    o.listFile = list;
    o.switches = switches;
    o.password = password;
    o.cancel = &runs.CancelBackup;
    return RunSevenZip(o);
  }
  QString ListFile(const QStringList& lines) {
    return WriteFile("list/~complist.lst", lines.join("\r\n").toUtf8() + "\r\n");
  }
};

TEST_F(SevenZipTest, AddStoresTheListedNamesRelativeToTheBaseFolder) {
  Put("src/top.txt", "t");
  Put("src/x/a b.txt", "ab");
  Put(QString::fromUtf8("src/x/中文,逗號.txt"), "zh");
  Put("src/x/top.txt", "not listed");  // same name as a listed file, in a subfolder
  const QString list =
      ListFile({"top.txt", "\"x/a b.txt\"", QString::fromUtf8("\"x/中文,逗號.txt\"")});
  const QString archive = Path(QString::fromUtf8("bak/2007年05月03日14時.7z"));
  QDir().mkpath(Path("bak"));
  const SevenZipResult r = Add(archive, Path("src"), list);
  EXPECT_EQ(r.status, SevenZipStatus::Done) << r.output.toStdString();
  EXPECT_TRUE(r.output.startsWith("\n7-Zip")) << r.output.toStdString();

  EXPECT_EQ(CheckArchive(archive), ArchiveKind::SevenZip);
  QStringList names;
  for (const SevenZipEntry& e : SharedArchiveListing(archive)->entries) names << e.fileName;
  // Sorted because the order inside the archive need not be that of the list. The comparison also
  // shows that no entry for the folder x was added.
  names.sort();
  EXPECT_EQ(names, (QStringList{"top.txt", "x/a b.txt", QString::fromUtf8("x/中文,逗號.txt")}));

  // A missing base folder or an empty list fails.
  EXPECT_EQ(Add(Path("bak/2.7z"), Path("gone"), list).status, SevenZipStatus::Failed);
  // An empty list file leaves a bare "-i@", which the program refuses.
  EXPECT_EQ(Add(Path("bak/3.7z"), Path("src"), "").status, SevenZipStatus::Failed);
  EXPECT_FALSE(QFile::exists(Path("bak/2.7z")));
}

TEST_F(SevenZipTest, OutputIsCutToItsLimit) {
  const QString archive = Pack("t.7z", ".", {});  // nothing: an empty archive is fine here
  SevenZipOptions o;
  // The operation is left at its default, which lists the archive.
  o.archive = archive;
  o.outputLimit = 15;
  const SevenZipResult r = RunSevenZip(o);
  EXPECT_EQ(r.status, SevenZipStatus::Done);
  EXPECT_EQ(r.output.size(), 15);
  EXPECT_TRUE(r.output.startsWith("\n7-Zip"));
}

TEST_F(SevenZipTest, PasswordTravelsThroughStandardInputOnly) {
  const QString password = QString::fromUtf8("Pa55,密碼");
  Put("src/big.bin", QByteArray(96 << 20, '\0'));  // keeps the program busy for a moment
  Put("src/small.txt", "hello");
  const QString list = ListFile({"big.bin", "small.txt"});
  QByteArrayList environments;
  test::ChildWatch watch;
  const SevenZipResult r = Add(Path("e.7z"), Path("src"), list, {"-t7z", "-m0=Copy"}, password);
  const QStringList seen = watch.Stop(&environments);
  EXPECT_EQ(r.status, SevenZipStatus::Done);
  EXPECT_FALSE(r.output.contains(password.toUtf8()));
  // With nothing seen, the loops below would pass without checking a single command line.
  ASSERT_FALSE(seen.isEmpty()) << "the program ended before it could be seen";
  for (const QString& cmd : seen) {
    EXPECT_FALSE(cmd.contains(QStringLiteral("Pa55"))) << cmd.toStdString();
    // Picks out the packing command. The space after "-p" shows that no password is attached to
    // it.
    if (cmd.contains(" a ")) {
      EXPECT_THAT(cmd.toStdString(), HasSubstr(" -p "));
    }
  }
  for (const QByteArray& env : environments) EXPECT_FALSE(env.contains("Pa55"));

  // The archive is encrypted with exactly that password.
  EXPECT_EQ(Run7z({"t", "-p" + password, Path("e.7z")}), 0);
  EXPECT_NE(Run7z({"t", "-pwrong", Path("e.7z")}), 0);
  EXPECT_NE(Run7z({"t", "-p", Path("e.7z")}), 0);
}

// Extraction as the restore does it: the password asked through the prompter.
class ExtractTest : public SevenZipTest {
 protected:
  void SetUp() override {
    SevenZipTest::SetUp();
    // A skip in the base SetUp() only returns from that function, so without this check the
    // packing below would still run.
    if (IsSkipped()) return;
    Put("src/docs/a.txt", "alpha");
    Put("src/docs/b c.bin", RandomBytes(300000, 1));
    // Without -mhe=on only the contents are encrypted, and the names stay readable without a
    // password.
    archive_ = Pack("bak/e.7z", "src", {"docs"}, {"-m0=Copy", "-pright"});
    SetPrompter(&prompter_);
  }
  void Extract(const QString& target) {
    QDir().mkpath(target);
    ExtractArchive(run_, archive_, target);
  }
  QString archive_;
  RunContext run_;
  MockPrompter prompter_;
};

TEST_F(ExtractTest, AsksForThePasswordAndExtracts) {
  auto namesTheArchive = [](const QString& prompt) { return prompt.contains("e.7z"); };
  EXPECT_CALL(prompter_, AskPassword(::testing::Truly(namesTheArchive)))
      .WillOnce(Return(QString("right")));
  test::ChildWatch watch;
  Extract(Path("out"));
  for (const QString& cmd : watch.Stop()) EXPECT_FALSE(cmd.contains("right")) << cmd.toStdString();
  EXPECT_EQ(FilesBelow(Path("out")), (QStringList{"docs/a.txt", "docs/b c.bin"}));
  EXPECT_EQ(ReadFile("out/docs/b c.bin"), ReadFile("src/docs/b c.bin"));
}

TEST_F(ExtractTest, CancellingExtractsNothing) {
  EXPECT_CALL(prompter_, AskPassword(_)).WillOnce(Return(std::nullopt));
  Extract(Path("out"));
  EXPECT_TRUE(FilesBelow(Path("out")).isEmpty());
}

TEST_F(ExtractTest, AWrongPasswordNeverOverwritesFiles) {
  // Stored data decrypted with a wrong password is garbage that only its checksum gives away, so
  // the password has to be proven before a file in the target is replaced.
  Put("out/docs/b c.bin", "the user's own file");
  EXPECT_CALL(prompter_, AskPassword(_))
      .WillOnce(Return(QString("wrong")))
      .WillOnce(Return(std::nullopt));
  Extract(Path("out"));
  EXPECT_EQ(ReadFile("out/docs/b c.bin"), "the user's own file");
  EXPECT_FALSE(QFile::exists(Path("out/docs/a.txt")));
}

TEST_F(ExtractTest, SecondTryAndEncryptedHeaders) {
  Put("src/h.txt", "hidden names");
  archive_ = Pack("bak/h.7z", "src", {"h.txt"}, {"-mhe=on", "-pright"});
  // The kind is still recognised with encrypted headers, before any password is known.
  EXPECT_EQ(CheckArchive(archive_), ArchiveKind::SevenZip);
  EXPECT_CALL(prompter_, AskPassword(_))
      .WillOnce(Return(QString("wrong")))
      .WillOnce(Return(QString("right")));
  Extract(Path("out"));
  EXPECT_EQ(ReadFile("out/h.txt"), "hidden names");
}

TEST_F(ExtractTest, PlainArchivesAskNothing) {
  archive_ = Pack("bak/p.7z", "src", {"docs"});
  EXPECT_CALL(prompter_, AskPassword(_)).Times(0);
  Extract(Path("out"));
  EXPECT_EQ(FilesBelow(Path("out")), (QStringList{"docs/a.txt", "docs/b c.bin"}));
  // Unrecognised kinds extract nothing.
  archive_ = Put("bak/fake.7z", QByteArray("7z\xBC\xAF\x27\x1C\x00", 7) + "rubbish");
  // The file starts with the 7z signature but holds no archive. The expectation of no prompt still
  // applies here.
  Extract(Path("out2"));
  EXPECT_TRUE(FilesBelow(Path("out2")).isEmpty());
}

TEST_F(SevenZipTest, CancelStopsCompressingAndLeavesNoArchive) {
  // Random bytes hardly compress, which keeps the program busy past the fifth wait slice.
  Put("src/noise.bin", RandomBytes(48 << 20, 9));
  const QString list = ListFile({"noise.bin"});
  int slices = 0;
  SetWaitSliceHook([&] {
    if (++slices == 5) runs.CancelBackup = true;
  });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(Add(Path("c.7z"), Path("src"), list, {"-t7z", "-m0=LZMA:d25", "-mx9"}).status,
            SevenZipStatus::Stopped);
  EXPECT_LT(t.elapsed(), 15000);
  // The unfinished archive must be gone, or it could be taken for a complete backup.
  EXPECT_FALSE(QFile::exists(Path("c.7z")));
}

}  // namespace
}  // namespace qv
