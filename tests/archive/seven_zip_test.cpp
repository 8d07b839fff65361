/*
 * Runs child processes directly and 7-Zip through them, checking arguments, canceling, lookup of
 * the program, packing, listing, passwords and extraction. The ClsArc tests mostly go through
 * Command, which sets the parts and calls DoCommand; the output is then in ResultBuffer.
 * ExtractTest adds an encrypted archive and a mock prompter that answers password questions in
 * place of a user. A hook set with SetPumpHook is called while a child is being waited for, which
 * lets a test cancel or watch a run midway.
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

#include "archive/archive_commands.h"
#include "archive/archive_fixture.h"
#include "archive/seven_zip_locator.h"
#include "platform/process_runner.h"
#include "util/pump.h"
#include "util/run_control.h"

namespace qv {
namespace {

using test::ArchiveTest;
using test::ChildCommandLines;
using test::MockPrompter;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::Return;

// The same seed gives the same bytes. Just n / 4 whole words are filled, so n must be a multiple
// of 4 or the last one to three bytes stay uninitialized; 300000 gives 75000 words.
QByteArray RandomBytes(qsizetype n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator rng(seed);
  rng.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
  return b;
}

TEST(RunProcess, ArgumentsInputOutputAndFolder) {
  ProcessRequest req;
  req.program = "/bin/cat";
  // cat ends at end of input, so getting a result at all also shows that the input is closed once
  // it is written.
  req.standardInput = "secret\n";
  ProcessResult r = RunProcess(req);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, "secret\n");

  req = ProcessRequest();
  req.program = "/bin/echo";
  req.arguments = {"a b", "$HOME", "`id`;|"};  // handed over as they are, no shell
  // echo joins its arguments with spaces, and the first six bytes of that are "a b $H"; the rest
  // is dropped.
  req.outputLimit = 6;
  r = RunProcess(req);
  EXPECT_EQ(r.output, "a b $H");

  req = ProcessRequest();
  req.program = "/bin/pwd";
  req.workingFolder = QDir::tempPath();
  EXPECT_EQ(RunProcess(req).output.trimmed(), QFile::encodeName(QDir::tempPath()));

  // The program is still /bin/pwd, so the missing folder alone must keep it from starting.
  req.workingFolder = "/nonexistent/folder";
  EXPECT_FALSE(RunProcess(req).started);
  req = ProcessRequest();
  req.program = "/nonexistent/program";
  EXPECT_FALSE(RunProcess(req).ok());
  req.program = "/bin/false";
  EXPECT_EQ(RunProcess(req).exitCode, 1);
}

TEST(RunProcess, PumpsAndStopsOnCancel) {
  RunControl runs;
  int pumps = 0;
  // The third pump raises the flag that req.cancel points to. The sleep would last 30 seconds, so
  // ending within 10 proves that the child was stopped and not waited for.
  SetPumpHook([&] {
    if (++pumps == 3) runs.CancelBackup = true;
  });
  ProcessRequest req;
  req.program = "/bin/sleep";
  req.arguments = {"30"};
  req.cancel = &runs.CancelBackup;
  QElapsedTimer t;
  t.start();
  const ProcessResult r = RunProcess(req);
  // The hook refers to locals of this test, so it is cleared before they go out of scope.
  SetPumpHook({});
  EXPECT_TRUE(r.canceled);
  EXPECT_FALSE(r.ok());
  EXPECT_GE(pumps, 3);
  EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(ArchiveTest, TheSettingNamesTheProgramWhenTheSearchPathHasNone) {
  // Looked up before NoSevenZip hides the program, because the last step expects the setting to
  // lead back to this same path.
  const QString real = SevenZipProgram();
  test::NoSevenZip none;
  EXPECT_EQ(SevenZipProgram(), "");
  QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  // A bare name, a file that cannot be run and a folder are each refused, and the result is empty
  // as if nothing were set.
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

class SevenZipTest : public ArchiveTest {
 protected:
  // The main window's way: parts, then DoCommand.
  int Command(ClsArc& arc, const QString& cmd, const QString& sw, const QString& p1,
              const QString& p2, const QString& p3, int mode = kArcZip) {
    // All five parts are set on each call, so nothing from an earlier command on the same object
    // carries over.
    arc.SetCommand(cmd);
    arc.SetSwitch(sw);
    arc.Setparam1(p1);
    arc.Setparam2(p2);
    arc.SetParam3(p3);
    return arc.DoCommand(mode);
  }
  // Each name ends in CR LF, the last one too. The returned path goes to 7-Zip behind an "@";
  // names with spaces or commas are quoted by the caller.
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
  ClsArc arc;
  const QString archive = Path(QString::fromUtf8("bak/2007年05月03日14時.7z"));
  QDir().mkpath(Path("bak"));
  // With -r 7-Zip would by itself match top.txt in subfolders as well; the list of names checked
  // below shows that src/x/top.txt stays out.
  EXPECT_EQ(Command(arc, "a", "-t7z -m0=Deflate -r", archive, Path("src") + "/", "@" + list), 0)
      << arc.ResultBuffer().toStdString();
  EXPECT_LE(arc.ResultBuffer().size(), 255);
  EXPECT_TRUE(arc.ResultBuffer().startsWith("\n7-Zip")) << arc.ResultBuffer().toStdString();

  EXPECT_EQ(arc.OpenArchive(archive), kArc7z);
  QStringList names;
  // ArrayCount is the highest index and not the number of entries, hence <=: three files give 2.
  for (int i = 0; i <= arc.ArrayCount(); ++i) names << arc.FileName(i);
  names.sort();
  EXPECT_EQ(names, (QStringList{"top.txt", "x/a b.txt", QString::fromUtf8("x/中文,逗號.txt")}));

  // A missing base folder or an empty list fails.
  EXPECT_NE(Command(arc, "a", "-t7z -r", Path("bak/2.7z"), Path("gone") + "/", "@" + list), 0);
  EXPECT_NE(Command(arc, "a", "-t7z -r", Path("bak/3.7z"), Path("src") + "/", "@"), 0);
  EXPECT_FALSE(QFile::exists(Path("bak/2.7z")));
}

TEST_F(SevenZipTest, OutputBufferIsCutToItsSize) {
  const QString archive = Pack("t.7z", ".", {});  // nothing: an empty archive is fine here
  QByteArray buffer;
  const QByteArray line = "l " + QFile::encodeName(Path("t.7z"));
  // The size counts the closing NUL, so 16 leaves 15 bytes of text, and the 10 set on ClsArc below
  // leaves 9.
  SevenZip(0, line, buffer, 16);
  ASSERT_EQ(buffer.size(), 16);
  EXPECT_EQ(buffer[15], '\0');
  EXPECT_TRUE(buffer.startsWith("\n7-Zip"));
  ClsArc arc;
  arc.SetBufferSize(10);
  Command(arc, "l", "", Path("t.7z"), "", "");
  EXPECT_EQ(arc.ResultBuffer().size(), 9);
  // A line without a command runs nothing (the program would show its help and succeed).
  EXPECT_NE(SevenZip(0, "   ", buffer, 16), 0);
  (void)archive;
}

TEST_F(SevenZipTest, PasswordTravelsThroughStandardInputOnly) {
  const QString password = QString::fromUtf8("Pa55,密碼");
  Put("src/big.bin", QByteArray(96 << 20, '\0'));  // keeps the program busy for a moment
  Put("src/small.txt", "hello");
  const QString list = ListFile({"big.bin", "small.txt"});
  QStringList seen;
  QByteArrayList environments;
  // Each pump records the command lines and environments of the children alive at that moment.
  SetPumpHook([&] { seen << ChildCommandLines(&environments); });
  ClsArc arc;
  EXPECT_EQ(
      Command(arc, "a", "-t7z -m0=Copy -p" + password, Path("e.7z"), Path("src") + "/", "@" + list),
      0);
  SetPumpHook({});
  EXPECT_THAT(arc.DebugCommand().toStdString(), HasSubstr("-p***"));
  EXPECT_FALSE(arc.DebugCommand().contains(password));
  EXPECT_FALSE(arc.ResultBuffer().contains(password));
  // Without a single sighting the loops below would check nothing and still pass.
  ASSERT_FALSE(seen.isEmpty()) << "the program ended before it could be seen";
  for (const QString& cmd : seen) {
    // Just the ASCII part is searched for, so a different encoding of the other characters cannot
    // hide a match.
    EXPECT_FALSE(cmd.contains(QStringLiteral("Pa55"))) << cmd.toStdString();
    if (cmd.contains(" a ")) {
      // A bare -p makes 7-Zip ask for the password, which it then reads from standard input.
      EXPECT_THAT(cmd.toStdString(), HasSubstr(" -p "));
    }
  }
  for (const QByteArray& env : environments) EXPECT_FALSE(env.contains("Pa55"));

  // The archive is encrypted with exactly that password.
  EXPECT_EQ(Run7z({"t", "-p" + password, Path("e.7z")}), 0);
  EXPECT_NE(Run7z({"t", "-pwrong", Path("e.7z")}), 0);
  // Failing with an empty password shows that the bare -p was not itself taken as the password.
  EXPECT_NE(Run7z({"t", "-p", Path("e.7z")}), 0);
}

class ExtractTest : public SevenZipTest {
 protected:
  void SetUp() override {
    SevenZipTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be checked here
    // before Pack needs the program.
    if (IsSkipped()) return;
    Put("src/docs/a.txt", "alpha");
    Put("src/docs/b c.bin", RandomBytes(300000, 1));
    archive_ = Pack("bak/e.7z", "src", {"docs"}, {"-m0=Copy", "-pright"});
    SetPrompter(&prompter_);
  }
  // Reads archive_ at the time of the call, so a test can point it at another archive first.
  // CheckFile supplies the kind that DoCommand is given.
  int Extract(const QString& target) {
    ClsArc arc;
    QDir().mkpath(target);
    return Command(arc, "x", "-r -y", archive_, target, "", arc.CheckFile(archive_));
  }
  QString archive_;
  MockPrompter prompter_;
};

TEST_F(ExtractTest, AsksForThePasswordAndExtracts) {
  auto namesTheArchive = [](const QString& prompt) { return prompt.contains("e.7z"); };
  EXPECT_CALL(prompter_, AskPassword(::testing::Truly(namesTheArchive)))
      .WillOnce(Return(QString("right")));
  QStringList seen;
  SetPumpHook([&] { seen << ChildCommandLines(); });
  EXPECT_EQ(Extract(Path("out")), 0);
  SetPumpHook({});
  for (const QString& cmd : seen) EXPECT_FALSE(cmd.contains("right")) << cmd.toStdString();
  EXPECT_EQ(FilesBelow(Path("out")), (QStringList{"docs/a.txt", "docs/b c.bin"}));
  EXPECT_EQ(ReadFile("out/docs/b c.bin"), ReadFile("src/docs/b c.bin"));
}

TEST_F(ExtractTest, CancellingExtractsNothing) {
  // No value means the question was dismissed; WillOnce also fails the test if it is asked again.
  EXPECT_CALL(prompter_, AskPassword(_)).WillOnce(Return(std::nullopt));
  EXPECT_NE(Extract(Path("out")), 0);
  EXPECT_TRUE(FilesBelow(Path("out")).isEmpty());
}

TEST_F(ExtractTest, AWrongPasswordNeverOverwritesFiles) {
  // Extract passes -y, under which 7-Zip overwrites without asking, so this file survives only if
  // the wrong password is noticed before anything replaces it.
  Put("out/docs/b c.bin", "the user's own file");
  EXPECT_CALL(prompter_, AskPassword(_))
      .WillOnce(Return(QString("wrong")))
      .WillOnce(Return(std::nullopt));
  EXPECT_NE(Extract(Path("out")), 0);
  EXPECT_EQ(ReadFile("out/docs/b c.bin"), "the user's own file");
  EXPECT_FALSE(QFile::exists(Path("out/docs/a.txt")));
}

TEST_F(ExtractTest, SecondTryAndEncryptedHeaders) {
  Put("src/h.txt", "hidden names");
  // -mhe=on encrypts the file names too, so even listing needs the password, yet CheckFile must
  // recognise the kind without asking.
  archive_ = Pack("bak/h.7z", "src", {"h.txt"}, {"-mhe=on", "-pright"});
  ClsArc arc;
  EXPECT_EQ(arc.CheckFile(archive_), kArc7z);
  EXPECT_CALL(prompter_, AskPassword(_))
      .WillOnce(Return(QString("wrong")))
      .WillOnce(Return(QString("right")));
  EXPECT_EQ(Extract(Path("out")), 0);
  EXPECT_EQ(ReadFile("out/h.txt"), "hidden names");
}

TEST_F(ExtractTest, PlainArchivesAskNothing) {
  archive_ = Pack("bak/p.7z", "src", {"docs"});
  EXPECT_CALL(prompter_, AskPassword(_)).Times(0);
  EXPECT_EQ(Extract(Path("out")), 0);
  EXPECT_EQ(FilesBelow(Path("out")), (QStringList{"docs/a.txt", "docs/b c.bin"}));
  // Unrecognised kinds extract nothing.
  ClsArc arc;
  // Calls Command directly because Extract would create the target folder, whose absence is
  // checked next.
  EXPECT_EQ(Command(arc, "x", "-r -y", archive_, Path("out2"), "", kArcNone), 0);
  EXPECT_FALSE(QDir(Path("out2")).exists());
}

TEST_F(SevenZipTest, CancelStopsCompressingAndLeavesNoArchive) {
  // Random data does not shrink, and d25 means a 32 MiB dictionary (2^25 bytes), so the
  // compression is slow enough to be caught at the fifth pump.
  Put("src/noise.bin", RandomBytes(48 << 20, 9));
  const QString list = ListFile({"noise.bin"});
  int pumps = 0;
  SetPumpHook([&] {
    if (++pumps == 5) runs.CancelBackup = true;
  });
  ClsArc arc;
  arc.SetCancel(&runs.CancelBackup);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(
      Command(arc, "a", "-t7z -m0=LZMA:d25 -mx9 -r", Path("c.7z"), Path("src") + "/", "@" + list),
      kSevenZipStopped);
  EXPECT_LT(t.elapsed(), 15000);
  EXPECT_FALSE(QFile::exists(Path("c.7z")));
}

}  // namespace
}  // namespace qv
