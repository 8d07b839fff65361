/*
 * Checks how the program's options are stored and read back, along with the autostart entry, the
 * default number of run workers and the process priority. The option tests share one real INI
 * file: setters write it, Ini shows its raw bytes, and WriteIni replaces it by hand with a new
 * modification time so that the getters read it again. Many tests go round this path twice, since
 * a value must mean the same before and after the store rewrites the file. Tests that need another
 * CPU mask or priority use a separate thread or child process, which leaves the test process as it
 * was.
 */
#include "model/options.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>

#include "model/autostart.h"
#include "platform/atomic_file.h"
#include "platform/cpu_count.h"
#include "platform/process_priority.h"
#include "platform/program_files.h"
#include "support/one_cpu.h"
#include "support/test_env.h"

namespace qv {
namespace {

// The settings file and the autostart entry outlive a fixture object, so both are removed before
// and after each test; otherwise one test's options would show up in the next.
class OptionsTest : public test::DataFolderTest {
 protected:
  // The base class is set up first and torn down last, so the two paths are asked for while its
  // environment is in place.
  void SetUp() override {
    DataFolderTest::SetUp();
    QFile::remove(OptionsFilePath());
    QFile::remove(AutostartEntryPath());
  }
  void TearDown() override {
    QFile::remove(OptionsFilePath());
    QFile::remove(AutostartEntryPath());
    DataFolderTest::TearDown();
  }
  // Writes the settings file by hand, with a modification time of its own so that the
  // store cannot take it for the file it read before.
  void WriteIni(const QByteArray& text) {
    // Static, so the count goes on across tests and no two writes in one process get the same
    // time.
    static int serial = 0;
    // The folder may not exist before the first write, and opening the file would not create it.
    QDir().mkpath(QFileInfo(OptionsFilePath()).absolutePath());
    QFile f(OptionsFilePath());
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    // Braced initialisers are evaluated from left to right, so the access time takes the raised
    // count and the modification time the same one: 946684801 for both on the first call,
    // 946684802 on the second.
    const struct timespec times[2] = {{946684800 + ++serial, 0}, {946684800 + serial, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(OptionsFilePath()).constData(), times, 0);
  }
  // Reads past the store, straight from disk. A missing file and an empty one both give an empty
  // array.
  QByteArray Ini() const {
    QFile f(OptionsFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Returns 0 when the file cannot be examined, which no check for 0600 accepts.
  static unsigned Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }
};

// With no settings file at all, the flags read as off and the three menu indices as 3. Later tests
// expect the same values for texts that cannot be used.
TEST_F(OptionsTest, AbsentKeysReadAsDefaults) {
  EXPECT_FALSE(StartWithSystemOption());
  EXPECT_FALSE(StartMinimizedOption());
  EXPECT_FALSE(ExclusionsEnabledOption());
  EXPECT_EQ(ProcessPriorityOption(), 3);
  EXPECT_EQ(LogRestrictionsOption(), 3);
  EXPECT_EQ(JobListViewOption(), 3);
  EXPECT_FALSE(GridLinesOption());
  for (int i = 0; i < kOptionalColumnCount; ++i) EXPECT_FALSE(OptionalColumnOption(i));
  EXPECT_EQ(DefaultArchivePassword(), QStringLiteral("80962"));
  EXPECT_FALSE(QFile::exists(OptionsFilePath()));  // reading writes nothing
  EXPECT_TRUE(OptionsFilePath().endsWith(QStringLiteral("/.config/Velmora.ini")));
}

// Without a setting, a run takes one worker per usable CPU up to 8, and 16 when it writes
// to a remote path or a network or FUSE file system, whatever the CPUs.
TEST(RunWorkersDefault, ByCpusAndDestination) {
  // Counts of zero or below still give one worker, so that a run can proceed. At 15 CPUs the cap
  // of 8 applies, and a slow destination gets 16 even with a single CPU.
  const struct {
    int cpus;
    bool slow;
    int workers;
  } byCpus[] = {{1, false, 1}, {2, false, 2},  {7, false, 7}, {8, false, 8}, {15, false, 8},
                {0, false, 1}, {-3, false, 1}, {1, true, 16}, {2, true, 16}, {64, true, 16}};
  for (const auto& c : byCpus)
    EXPECT_EQ(DefaultRunWorkers(c.cpus, c.slow), c.workers) << c.cpus << " " << c.slow;

  // The type numbers by which Linux reports these file systems.
  constexpr quint32 kExt4 = 0xEF53, kTmpfs = 0x01021994, kNfs = 0x6969, kFuse = 0x65735546,
                    kSmb2 = 0xFE534D42;
  // The form of the path is decisive where it names a remote place: an FTP address is slow even
  // with a local kind beside it, in capitals too. A plain path is judged by its kind, and an
  // unknown kind counts as fast.
  const struct {
    const char* destination;
    quint32 fsKind;
    bool slow;
  } byDestination[] = {
      {"/home/u/Backup/", kExt4, false}, {"/tmp/x/", kTmpfs, false},
      {"/mnt/nas/", kNfs, true},         {"/home/u/sshfs/", kFuse, true},
      {"/mnt/share/", kSmb2, true},      {"//server/share/", 0, true},
      {"ftp://host/backup/", 0, true},   {"FTP://host/backup/", kExt4, true},
      {"/home/u/Backup/", 0, false},  // no kind read
  };
  for (const auto& c : byDestination)
    EXPECT_EQ(IsSlowDestination(QString::fromUtf8(c.destination), c.fsKind), c.slow)
        << c.destination;
}

TEST_F(OptionsTest, RunWorkersFollowTheSettingElseTheDestination) {
  const QString local = Home();
  const QString remote = QStringLiteral("ftp://host/backup/");
  EXPECT_EQ(DefaultRunWorkers(local), DefaultRunWorkers());  // a local folder is not slow
  // A destination that has yet to be created must not pass for slow just because nothing is there
  // to examine.
  EXPECT_EQ(DefaultRunWorkers(local + QStringLiteral("/not/yet/there/")), DefaultRunWorkers());
  EXPECT_EQ(DefaultRunWorkers(), std::clamp(UsableCpuCount(), 1, kMaxCpuRunWorkers));
  EXPECT_EQ(RunWorkersOption(remote), kSlowDestinationRunWorkers);
  EXPECT_EQ(RunWorkersOption(local), DefaultRunWorkers());
  // A stored number overrides both defaults, for fast and slow destinations alike; 1 and 64 are
  // the ends of the accepted range.
  for (const int stored : {1, 2, 64}) {
    SetRunWorkersOption(stored);
    EXPECT_EQ(RunWorkersOption(remote), stored);
    EXPECT_EQ(RunWorkersOption(local), stored);
    EXPECT_EQ(RunWorkersOption(), stored);
  }
  // One above the limit. The value is dropped, not cut to 64, so the remote path gets its own
  // default again.
  WriteIni("[Settings]\nRunWorkers=65\n");  // out of range: the default
  EXPECT_EQ(RunWorkersOption(remote), kSlowDestinationRunWorkers);
}

// A process limited to one CPU (here a thread of its own, which keeps the others' mask as
// it was) runs one worker, however many processors the machine has.
TEST_F(OptionsTest, RunWorkersFollowTheCpusTheProcessMayUse) {
  // No worker count can be -1, so the checks below also fail if the function given to OnOneCpu
  // never runs.
  int workers = -1;
  int localWorkers = -1;
  test::OnOneCpu([&] {
    workers = RunWorkersOption();
    localWorkers = RunWorkersOption(Home());
  });
  EXPECT_EQ(workers, 1);
  EXPECT_EQ(localWorkers, 1);
}

TEST_F(OptionsTest, WrittenFormsReadBackAndStayPrivate) {
  SetStartWithSystemOption(true);
  SetStartMinimizedOption(false);
  // This flag is stored in another form than the rest: -1 for on and 0 for off, where the others
  // use True and False.
  SetExclusionsEnabledOption(true);
  SetProcessPriorityOption(5);
  SetLogRestrictionsOption(0);
  SetJobListViewOption(1);
  SetGridLinesOption(true);
  SetOptionalColumnOption(10, true);
  SetOptionalColumnOption(0, false);
  // The comma and the quotes have a meaning in INI files, so this text comes back intact only if
  // it is quoted and escaped on writing.
  SetDefaultArchivePassword(QStringLiteral("s3cr,et \"x\""));
  const QByteArray ini = Ini();
  // The spellings in the file are part of what is tested, since a getter and a setter that were
  // wrong in the same way would still agree with each other.
  for (const char* line : {"[Settings]", "Ostrevo=True", "StartMin=False", "ExcEnabled=-1",
                           "ProcessPriority=5", "LogRestrictions=0", "ProtIcon=1",
                           "ProtGlidLine=True", "OutWidth10=True", "OutWidth0=False"})
    EXPECT_TRUE(ini.contains(line)) << line << "\n" << ini.constData();
  EXPECT_EQ(Mode(OptionsFilePath()), 0600u);
  EXPECT_TRUE(StartWithSystemOption());
  EXPECT_FALSE(StartMinimizedOption());
  EXPECT_TRUE(ExclusionsEnabledOption());
  EXPECT_EQ(ProcessPriorityOption(), 5);
  EXPECT_EQ(LogRestrictionsOption(), 0);
  EXPECT_EQ(JobListViewOption(), 1);
  EXPECT_TRUE(GridLinesOption());
  EXPECT_TRUE(OptionalColumnOption(10));
  EXPECT_FALSE(OptionalColumnOption(0));
  EXPECT_EQ(DefaultArchivePassword(), QStringLiteral("s3cr,et \"x\""));
  SetExclusionsEnabledOption(false);
  EXPECT_TRUE(Ini().contains("ExcEnabled=0"));

  // Values outside a menu's range are not written.
  const QByteArray before = Ini();
  // Each value lies just outside its range, for instance 6 where the priorities run from 0 to 5.
  // Comparing the whole file shows that none was clamped and stored instead.
  SetProcessPriorityOption(6);
  SetLogRestrictionsOption(-1);
  SetJobListViewOption(4);
  SetOptionalColumnOption(11, true);
  EXPECT_EQ(Ini(), before);
}

TEST_F(OptionsTest, TheFileIsReplacedWholeThroughATemporaryFileOfItsOwn) {
  // This first save creates the folder and the file before the hook is set, so the hook sees only
  // a replacement of an existing file.
  SetStartMinimizedOption(false);
  const QDir folder = QFileInfo(OptionsFilePath()).absoluteDir();
  QStringList seen;
  // Looks into the folder while a save is under way. Hidden files must be listed because the
  // temporary name begins with a dot, and a name is noted once even if the hook runs several
  // times.
  SetSaveHook([&] {
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
      if (name.endsWith(QStringLiteral(".tmp")) && !seen.contains(name)) seen << name;
  });
  SetStartMinimizedOption(true);
  // The hook refers to local variables of this test, so it must be gone before they are.
  SetSaveHook({});
  // The name that start-up cleanups know, ".Velmora.ini.<8 hex digits>.tmp".
  ASSERT_EQ(seen.size(), 1) << seen.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.Velmora\\.ini\\.[0-9a-f]{8}\\.tmp$"))
                  .match(seen.front())
                  .hasMatch())
      << seen.front().toStdString();
  EXPECT_TRUE(StartMinimizedOption());
  EXPECT_EQ(Mode(OptionsFilePath()), 0600u);
}

TEST_F(OptionsTest, AFileOthersCouldReadIsMadePrivateOnWrite) {
  // Stands for a file that already holds a password; the test then opens it to group and others
  // before the next save.
  WriteIni("[Settings]\nDefaultArchivePassword=old\n");
  ::chmod(QFile::encodeName(OptionsFilePath()).constData(), 0644);
  SetDefaultArchivePassword(QStringLiteral("new"));
  EXPECT_EQ(Mode(OptionsFilePath()), 0600u);
  EXPECT_EQ(DefaultArchivePassword(), QStringLiteral("new"));
}

TEST_F(OptionsTest, APipeStandingAsTheSettingsFileIsNeitherReadNorWritten) {
  // The file the store itself would use (asked while there is none, so nothing is read).
  const QString path = OptionsFilePath();
  // Pins the path to the one the platform's settings class would choose for itself, so the pipe
  // stands exactly where a read or write would go.
  EXPECT_EQ(
      path,
      QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora")).fileName());
  // Opening a pipe that has nobody at its other end blocks. The accesses therefore run under a
  // helper that reports whether they got stuck, instead of stopping the whole test run.
  const bool hung = test::HangsOnFifo(path, [&] {
    EXPECT_FALSE(StartMinimizedOption());
    EXPECT_EQ(ProcessPriorityOption(), kNormalPriorityIndex);
    EXPECT_EQ(DefaultArchivePassword(), QStringLiteral("80962"));
    SetStartMinimizedOption(true);
    SetDefaultArchivePassword(QStringLiteral("new"));
    // The setter before had no effect and reported nothing: the option still reads as its default.
    EXPECT_FALSE(StartMinimizedOption());
    struct stat st {};
    // Asks about the path itself without following a link, so a link put in place of the pipe
    // would be noticed.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // never replaced
  });
  EXPECT_FALSE(hung);
}

TEST_F(OptionsTest, StoredTextsConvertLikeThePlatform) {
  // One text is read both as a flag and as a menu index. As a flag, a nonzero number or the word
  // true in either case is on, even a number too large for an int. As an index it must be a whole
  // number from 0 to 5, or 3 takes its place: 6, -2 and True all give 3, while 4 with blanks
  // around it gives 4.
  const struct {
    const char* value;
    bool flag;
    int index;  // ProcessPriority read from the same text
  } cases[] = {
      {"True", true, 3}, {"true", true, 3},   {"-1", true, 3},          {"1", true, 1},
      {"0", false, 0},   {"False", false, 3}, {"garbage", false, 3},    {"2", true, 2},
      {" 4 ", true, 4},  {"6", true, 3},      {"-2", true, 3},          {"", false, 3},
      {"3.0", true, 3},  {"5", true, 5},      {"99999999999", true, 3},
  };
  for (const auto& c : cases) {
    const QByteArray v(c.value);
    // Puts the same text under three flags and one index, so that their getters are held to one
    // conversion.
    WriteIni("[Settings]\nOstrevo=" + v + "\nExcEnabled=" + v + "\nProcessPriority=" + v +
             "\nOutWidth3=" + v + "\n");
    EXPECT_EQ(StartWithSystemOption(), c.flag) << c.value;
    EXPECT_EQ(ExclusionsEnabledOption(), c.flag) << c.value;
    EXPECT_EQ(OptionalColumnOption(3), c.flag) << c.value;
    EXPECT_EQ(ProcessPriorityOption(), c.index) << c.value;
  }
  // Ranges of the other menus, a list where one value was expected, an empty password.
  WriteIni(
      "[Settings]\nLogRestrictions=5\nProtIcon=2\nProtGlidLine=a,b\nDefaultArchivePassword=\n");
  // 5 is one past the last restriction level, so the default returns; the valid 2 beside it is
  // kept. A list is no flag, and an empty password counts as none set.
  EXPECT_EQ(LogRestrictionsOption(), 3);
  EXPECT_EQ(JobListViewOption(), 2);
  EXPECT_FALSE(GridLinesOption());
  EXPECT_EQ(DefaultArchivePassword(), QStringLiteral("80962"));
  // Here 4 is still in range for the restrictions. The unquoted comma makes a list in INI terms,
  // yet the password must come back as the full text with its comma.
  WriteIni("[Settings]\nLogRestrictions=4\nProtIcon=-1\nDefaultArchivePassword=a,b\n");
  EXPECT_EQ(LogRestrictionsOption(), 4);
  EXPECT_EQ(JobListViewOption(), 3);
  EXPECT_EQ(DefaultArchivePassword(), QStringLiteral("a,b"));
}

// Texts of every kind the store may have to hold: the platform's own INI files and the
// program's writes read back the same.
const QString kTrickyTexts[] = {
    QStringLiteral("plain"),
    QStringLiteral(" lead"),
    QStringLiteral("trail "),
    QStringLiteral("  "),
    QStringLiteral("a,b"),
    QStringLiteral("semi;colon"),
    QStringLiteral("eq=ual"),
    QStringLiteral("quo\"te"),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("@at"),
    QStringLiteral("@@two"),
    QStringLiteral("@Variant(x)"),
    QStringLiteral("@String(x)"),
    QStringLiteral("tab\tnew\nline\r\a\b\f\v"),
    QString(QLatin1String("nul\0"
                          "1f after",
                          12)),
    QStringLiteral("\x01"
                   "a\x1f"
                   "9"),
    QStringLiteral("中文密碼"),
    QString::fromUtf8("emoji \xF0\x9F\x98\x80 \x7F"),
    QStringLiteral("[Section]"),
    QStringLiteral("x ; y \" z"),
    QStringLiteral("\uFEFF"
                   "bom"),
    QStringLiteral("\\\uFEFF"),
};

TEST_F(OptionsTest, TextsReadBackFromPlatformFilesAndOwnWrites) {
  for (const QString& text : kTrickyTexts) {
    // Written by the platform's own INI store.
    {
      // Lives in a block of its own because the destructor writes the pending values to disk, and
      // the file is read right after it.
      QSettings stock(OptionsFilePath(), QSettings::IniFormat);
      stock.setValue(QStringLiteral("Settings/DefaultArchivePassword"), text);
      // A plain neighbour shows whether a badly ended text swallows the key beside it.
      stock.setValue(QStringLiteral("Settings/ProtIcon"), QStringLiteral("1"));
    }
    // The argument is read in full before WriteIni truncates the file, so the content survives and
    // only the time changes.
    WriteIni(Ini());  // a new time, so that the file is read again
    EXPECT_EQ(DefaultArchivePassword(), text) << Ini().constData();
    EXPECT_EQ(JobListViewOption(), 1);

    // Written by the program: read back by the program and by the platform's store.
    SetDefaultArchivePassword(text);
    // A second save of another key makes the store write out the password again, which must not
    // add a further layer of escapes.
    SetGridLinesOption(true);
    WriteIni(Ini());
    EXPECT_EQ(DefaultArchivePassword(), text) << Ini().constData();
    EXPECT_TRUE(GridLinesOption());
    EXPECT_EQ(JobListViewOption(), 1);
    // The other direction: the platform's reader has to understand what the program wrote.
    QSettings stock(OptionsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(stock.value(QStringLiteral("Settings/DefaultArchivePassword")).toString(), text)
        << Ini().constData();
    // The next text starts without a file, so nothing left by this one can help it pass.
    QFile::remove(OptionsFilePath());
  }
}

TEST_F(OptionsTest, EncodedPayloadsAreNeverDecoded) {
  // A stream that would ask for 44 GB when decoded.
  WriteIni(
      "[Settings]\nExcEnabled=@Variant(\\0\\0\\0\\\xff"
      "1\\xo" +
      QByteArray(9, '\0') + "1)\nProtIcon=2\n");
  // The stream reads as absent, so the flag is off. The line also holds nine raw NUL bytes, and
  // the key after it must still be found.
  EXPECT_FALSE(ExclusionsEnabledOption());
  EXPECT_EQ(JobListViewOption(), 2);

  // A stream that holds the text "2", streams of a list and a number, bytes, a rectangle:
  // each reads as absent, and a write keeps them as they were.
  const QByteArray payloads[] = {
      "ProtIcon=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x2\\0\\x32)",
      "LogRestrictions=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)",
      "DefaultArchivePassword=@ByteArray(secret)",
      "ProcessPriority=@Rect(1 2 3 4)",
      "OutWidth1=@Variant(\\0\\0\\0\\x1\\x1), True",
  };
  QByteArray text = "[Settings]\n";
  for (const QByteArray& line : payloads) text += line + "\n";
  WriteIni(text);
  // Decoding the stream would give 2, a valid view. The default of 3 shows that it was left alone.
  EXPECT_EQ(JobListViewOption(), 3);
  EXPECT_EQ(LogRestrictionsOption(), 3);
  EXPECT_EQ(DefaultArchivePassword(), QStringLiteral("80962"));
  EXPECT_EQ(ProcessPriorityOption(), 3);
  EXPECT_FALSE(OptionalColumnOption(1));

  // Setting an unrelated key makes the store save the file, which puts the lines it could not use
  // to the test.
  SetGridLinesOption(true);
  const QByteArray written = Ini();
  // The line breaks on both sides demand a match of the whole line, so an added quote or escape
  // would be caught.
  for (const QByteArray& line : payloads)
    EXPECT_TRUE(written.contains("\n" + line + "\n")) << line.constData() << "\n"
                                                      << written.constData();
  WriteIni(written);
  EXPECT_TRUE(GridLinesOption());
  EXPECT_EQ(JobListViewOption(), 3);
}

TEST_F(OptionsTest, KeysWithStraySlashesReadTheSameBeforeAndAfterAWrite) {
  // The slashes and backslashes at the edges of the section and key names do not count: these
  // three lines have to be found as Settings/Ostrevo, Settings/ProtIcon and Settings/StartMin.
  WriteIni("[/Settings]\nOstrevo=True\n[Settings]\n\\ProtIcon=1\nStartMin\\\\=True\n");
  // The first pass reads the text as typed above, the second what the store made of it when saving
  // the grid line option.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(StartWithSystemOption()) << pass;
    EXPECT_EQ(JobListViewOption(), 1) << pass;
    EXPECT_TRUE(StartMinimizedOption()) << pass;
    SetGridLinesOption(true);
    WriteIni(Ini());
  }
}

TEST_F(OptionsTest, StartWithSystemTwiceLeavesNoEntry) {
  // One call changes two things, the entry in the autostart folder and the stored option, and the
  // test follows both through on and off.
  ApplyStartWithSystem(true);
  ASSERT_TRUE(QFile::exists(AutostartEntryPath()));
  EXPECT_TRUE(AutostartEntryPath().endsWith(QStringLiteral("/.config/autostart/Ostrevo.desktop")));
  QFile entry(AutostartEntryPath());
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QByteArray text = entry.readAll();
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n")) << text.constData();
  // The program is named by its absolute path, in quotes.
  EXPECT_TRUE(text.contains("\nExec=\"/")) << text.constData();
  EXPECT_TRUE(StartWithSystemOption());
  ApplyStartWithSystem(false);
  EXPECT_FALSE(QFile::exists(AutostartEntryPath()));
  // Switching off stores False; the key is not removed.
  EXPECT_TRUE(Ini().contains("Ostrevo=False"));
  EXPECT_FALSE(StartWithSystemOption());
}

TEST_F(OptionsTest, AnEntryForAnotherProgramIsTold) {
  EXPECT_FALSE(AutostartNamesOtherProgram());  // no entry
  ApplyStartWithSystem(true);
  EXPECT_FALSE(AutostartNamesOtherProgram());
  EXPECT_EQ(AutostartEntryProgram(), QFileInfo(ProgramPath()).absoluteFilePath());

  // A build folder's program, and paths the entry quotes and escapes, read back as written.
  for (const char* other : {"/work/build/quorvane", "/home/u/my apps/q", "/a\"b/$HOME/`x`/100%/q",
                            "/back\\slash/q", "/new\nline/q"}) {
    // Goes through the same text builder that is tested below, so reading must undo each quote and
    // escape it adds.
    ASSERT_EQ(WriteFileAtomically(AutostartEntryPath(), AutostartEntryText(other).toUtf8()), 0);
    EXPECT_EQ(AutostartEntryProgram(), QString::fromUtf8(other));
    EXPECT_TRUE(AutostartNamesOtherProgram()) << other;
  }
  // An entry of no known form starts no program this one is.
  for (const QByteArray& bytes :
       {QByteArray("[Desktop Entry]\n"), QByteArray("Exec=\"\\"), QByteArray("\xff\xfe")}) {
    // No Exec line, an Exec line that breaks off inside its quotes, and bytes that are not UTF-8:
    // each counts as another program, not as no entry.
    ASSERT_EQ(WriteFileAtomically(AutostartEntryPath(), bytes), 0);
    EXPECT_TRUE(AutostartNamesOtherProgram());
  }
}

TEST(AutostartTest, ExecQuotesAndEscapesThePath) {
  const struct {
    const char* path;
    // Escaping happens in two layers. Inside the quotes, a quote, dollar sign, backtick or
    // backslash gets a backslash; then the desktop file's own string rule doubles every backslash.
    // One backslash in the path thus becomes four, and a quote gets two before it. A percent sign
    // is doubled because it would otherwise begin a field code.
    const char* exec;
  } cases[] = {
      {"/opt/quorvane/quorvane", "Exec=\"/opt/quorvane/quorvane\"\n"},
      {"/home/u/my apps/q", "Exec=\"/home/u/my apps/q\"\n"},
      {"/a\"b/$HOME/`x`/100%/q", "Exec=\"/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`/100%%/q\"\n"},
      {"/back\\slash/q", "Exec=\"/back\\\\\\\\slash/q\"\n"},
      {"/new\nline/q", "Exec=\"/new\\nline/q\"\n"},
  };
  for (const auto& c : cases) {
    const QString text = AutostartEntryText(QString::fromUtf8(c.path));
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.exec))) << c.path << "\n" << text.toStdString();
    // The count stays at five for the path with a line break too, so a path cannot add a line of
    // its own to the entry.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 5) << c.path;  // no line break gets through
  }
}

TEST(PriorityTest, IndicesMapToNiceValues) {
  // A higher index means a higher nice value and so a lower priority; index 3 is the normal 0.
  const int expected[] = {-20, -10, -5, 0, 10, 19};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(NiceValueForPriority(i), expected[i]);
  // Indices on either side of the range give no value instead of the nearest one.
  EXPECT_FALSE(NiceValueForPriority(-1).has_value());
  EXPECT_FALSE(NiceValueForPriority(6).has_value());
}

TEST(PriorityTest, ApplySetsTheOwnPriorityAndIgnoresOtherIndices) {
  // In a child process, so that this one keeps its priority.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports by exit code, because a failed expectation in it would not reach the
  // parent's results. The codes 1 to 3 tell which step went wrong, and _exit leaves without
  // running the clean-up handlers copied from the parent.
  if (child == 0) {
    ApplyBackupPriority(4);
    if (getpriority(PRIO_PROCESS, 0) != 10) _exit(1);
    // An index outside the table must leave the nice value of 10 from the step before.
    ApplyBackupPriority(9);
    if (getpriority(PRIO_PROCESS, 0) != 10) _exit(2);
    // The checked steps only go from 10 up to 19, since lowering a nice value may need a special
    // right.
    ApplyBackupPriority(5);
    if (getpriority(PRIO_PROCESS, 0) != 19) _exit(3);
    ApplyBackupPriority(3);  // may be refused without the right to raise it again: ignored
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended by itself and not through a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qv
