#include "app/launch_mode.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include "app/terminal_progress.h"
#include "model/command_line.h"
#include "platform/program_files.h"
#include "support/test_env.h"

namespace qv {
namespace {

// What the program reads back from argv is exactly the list of arguments.
TEST(LaunchModeTest, QuotedArgumentsReadBackThroughTheCommandLineParser) {
  // Spaces, quotes at the edges and in the middle, doubled quotes, Chinese text and a tab are the
  // cases where quoting could lose something.
  const QStringList cases[] = {
      {"Job A"},
      {"Job A", "Job B", "plain"},
      {"He said \"hi\"", "\"quoted\"", "a\"\"b"},
      {"每日備份", "tab\there"},
  };
  for (const QStringList& arguments : cases)
    EXPECT_EQ(ParseCommandLine(QuotedCommandLine(arguments)), arguments)
        << QuotedCommandLine(arguments).toStdString();
  // Every argument is put in quotes and a quote inside is doubled: a "b" becomes "a ""b""".
  EXPECT_EQ(QuotedCommandLine({"a \"b\"", "c"}), QStringLiteral("\"a \"\"b\"\"\" \"c\""));
}

// "--" ends the options: the arguments after it are names, whatever they look like, and the
// first "--" itself is none. The names reach the window as its command line unchanged.
TEST(LaunchModeTest, ADoubleDashEndsTheOptions) {
  const struct {
    QStringList arguments;
    QStringList names;
  } cases[] = {
      {{"--", "--service"}, {"--service"}},
      {{"--"}, {}},
      {{"--", "--"}, {"--"}},
      {{"a", "--", "b", "--"}, {"a", "b", "--"}},
      {{"Job"}, {"Job"}},
      {{"-x", "Job"}, {"-x", "Job"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JobNames(c.arguments), c.names) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(ParseCommandLine(QuotedCommandLine(JobNames(c.arguments))),
              c.names.isEmpty() ? QStringList{QString()} : c.names);
  }
  EXPECT_FALSE(IsServiceRequest({"--", "--service"}));
  EXPECT_FALSE(IsHelpRequest({"--", "--help"}));
  EXPECT_TRUE(IsServiceRequest({"--service"}));
}

// A word beginning with "-" before any "--" is an option: an unknown one, or a known one out
// of its place, is an error and never a job name; "--quiet" goes with job names only.
TEST(LaunchModeTest, UnknownOrMisplacedOptionsAreErrors) {
  const struct {
    QStringList arguments;
    bool error;
  } cases[] = {
      {{}, false},
      {{"Job"}, false},
      {{"-x"}, true},
      {{"-"}, true},
      {{"Job", "-x"}, true},
      {{"--", "-x"}, false},
      {{"Job", "--", "--help"}, false},
      {{"--quiet", "Job"}, false},
      {{"Job", "--quiet"}, false},
      {{"--help"}, false},
      {{"--help", "Job"}, true},
      {{"Job", "--help"}, true},
      {{"--version"}, false},
      {{"--list"}, false},
      {{"--list", "Job"}, true},
      {{"Job", "--dry-run"}, true},
      {{"--dry-run", "Job"}, false},
      {{"--dry-run", "-x"}, true},
      {{"--dry-run", "--quiet", "Job"}, true},
      {{"--verify", "--", "-x"}, false},
      {{"--service"}, false},  // the service program reads the rest itself
  };
  for (const auto& c : cases) {
    const QString error = ArgumentError(c.arguments);
    EXPECT_EQ(!error.isEmpty(), c.error) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(error.contains(QStringLiteral("--help")), c.error) << error.toStdString();
  }
  EXPECT_EQ(JobNames({"--quiet", "Job", "--", "--quiet"}), QStringList({"Job", "--quiet"}));
  EXPECT_TRUE(IsQuietRequest({"Job", "--quiet"}));
  EXPECT_FALSE(IsQuietRequest({"--", "--quiet"}));
  EXPECT_TRUE(IsVersionRequest({"--version"}));
  EXPECT_TRUE(IsListRequest({"--list"}));
  EXPECT_FALSE(IsListRequest({"--", "--list"}));
}

// Either display variable is enough, but the offscreen platform overrides them; xcb does not.
TEST(LaunchModeTest, DisplayIsDecidedFromTheEnvironment) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool hasDisplay;
  };
  const Case cases[] = {
      {"", "", "", false},         {":0", "", "", true},
      {"", "wayland-0", "", true}, {":0", "", "offscreen", false},
      {":0", "", "xcb", true},
  };
  // The variables belong to the whole test process, so they are put back after the loop. The loop
  // uses EXPECT, not ASSERT, so a failing case cannot skip that.
  const QByteArray saved[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                              qgetenv("QT_QPA_PLATFORM")};
  for (const Case& c : cases) {
    qputenv("DISPLAY", c.display);
    qputenv("WAYLAND_DISPLAY", c.wayland);
    qputenv("QT_QPA_PLATFORM", c.platform);
    EXPECT_EQ(HasDisplay(), c.hasDisplay) << c.display << "|" << c.wayland << "|" << c.platform;
  }
  qputenv("DISPLAY", saved[0]);
  qputenv("WAYLAND_DISPLAY", saved[1]);
  qputenv("QT_QPA_PLATFORM", saved[2]);
}

TEST(LaunchModeTest, HelpOnlyAsTheSoleArgument) {
  EXPECT_TRUE(IsHelpRequest({"--help"}));
  EXPECT_TRUE(IsHelpRequest({"-h"}));
  // With a job name beside it, --help is no longer a request for help.
  EXPECT_FALSE(IsHelpRequest({"--help", "Job"}));
  EXPECT_FALSE(IsHelpRequest({}));
}

// The program without a display needs Qt Core only; with one it becomes the windowed
// program beside it (for --service the service program), and says so when that is missing
// instead of running headless.
TEST(LaunchModeTest, WithADisplayTheProgramBecomesTheWindowedOneBesideIt) {
  const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane");
  QProcess ldd;
  // ldd also lists libraries pulled in by other libraries, so an indirect link to Qt Gui would be
  // found too.
  ldd.start(QStringLiteral("ldd"), {built});
  ASSERT_TRUE(ldd.waitForFinished());
  const QByteArray libraries = ldd.readAllStandardOutput();
  EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.constData();
  EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.constData();
  EXPECT_FALSE(libraries.contains("libQt6Widgets")) << libraries.constData();
  EXPECT_FALSE(libraries.contains("libQt6DBus")) << libraries.constData();

  // The copy stands alone in its folder, so the programs it looks for beside itself are missing.
  QTemporaryDir dir;
  const QString alone = dir.filePath(QStringLiteral("quorvane"));
  ASSERT_TRUE(QFile::copy(built, alone));
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A display is named and no platform overrides it, so the windowed way is taken; nothing
  // connects to :97, as the start fails before that.
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("QUORVANE_HOME"), dir.filePath(QStringLiteral("home")));
  run.setProcessEnvironment(env);
  run.start(alone, {QStringLiteral("job")});
  ASSERT_TRUE(run.waitForFinished(20000));
  EXPECT_EQ(run.exitCode(), 1);
  // The message must give the full path at which the windowed program was expected.
  EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardError())
                  .contains(dir.filePath(QString::fromLatin1(kWindowProgramName))));
  // The service is a program of its own as well; it takes no further arguments.
  run.start(built, {QStringLiteral("--service"), QStringLiteral("job")});
  ASSERT_TRUE(run.waitForFinished(20000));
  EXPECT_EQ(run.exitCode(), 2);
  EXPECT_TRUE(run.readAllStandardError().contains("--service"));
  run.start(alone, {QStringLiteral("--service")});
  ASSERT_TRUE(run.waitForFinished(20000));
  EXPECT_EQ(run.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardError())
                  .contains(dir.filePath(QString::fromLatin1(kServiceProgramName))));
  // None of these starts got as far as creating the data folder.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("home"))));
}

TEST(TerminalProgressTest, LinesFitTheTerminal) {
  EXPECT_EQ(FitToColumns(QStringLiteral("abc"), 3), QStringLiteral("abc"));
  // The end of the text is kept: the ellipsis takes one column and "def" the other three.
  EXPECT_EQ(FitToColumns(QStringLiteral("abcdef"), 4), QStringLiteral("…def"));
  // Each character is two columns wide, so the ellipsis and two of them take five; a third would
  // need seven.
  EXPECT_EQ(FitToColumns(QStringLiteral("備份資料夾"), 6), QStringLiteral("…料夾"));  // wide cells
  EXPECT_EQ(FitToColumns(QStringLiteral("abc"), 0), QString());

  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  // The width is given and the output goes to a temporary file, so no real terminal is needed.
  TerminalProgress progress(30, sink);
  progress.SetJobName(QStringLiteral("Job"));
  progress.DrawStrip(ProgressSink::Strip::Source, QStringLiteral("來源目錄：/a/very/long/path"));
  progress.DrawStrip(ProgressSink::Strip::FileName, QStringLiteral("檔案名稱：\nname.txt"));
  progress.FileCopyProgress(200, 100, 1, 200, 100, 100);
  const QString line = progress.LineText();
  // The labels are dropped, and the line break in the file name shows as "?", so the progress
  // stays on one line.
  EXPECT_TRUE(line.endsWith(QStringLiteral("path/?name.txt"))) << line.toStdString();
  // One less than the 30 columns given.
  EXPECT_LE(line.size(), 29);
  // Comes before fclose, while the sink can still be written to.
  progress.ClearLine();
  std::fclose(sink);
}

QString WrittenText(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  QByteArray bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, static_cast<qsizetype>(n));
  return QString::fromLocal8Bit(bytes);
}

// Without a terminal a line of its own at most once a second, whatever the run reports in
// between: the files and bytes done and the rate.
TEST(TerminalProgressTest, WithoutATerminalALineASecondAtMost) {
  const QDateTime start(QDate(2026, 5, 1), QTime(10, 0));
  test::FakeClock clock(start);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TerminalProgress progress(80, out, /*inPlace=*/false);
  progress.SetJobName(QStringLiteral("Job"));
  qint64 files = 0;
  for (qint64 ms = 0; ms <= 3500; ms += 100) {
    clock.Set(start.addMSecs(ms));
    ++files;
    progress.ShowRunTotals({files + 10, files, files * 1024 * 1024});
  }
  progress.ClearLine();
  const QStringList lines = WrittenText(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  std::fclose(out);
  ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
  // At 1 s: 11 files, 11 MB in that second.
  EXPECT_EQ(lines[0],
            QStringLiteral("「Job」進度：已處理 11 個檔案（目前已知 21 個），已複製 11.00 MB，"
                           "每秒 11.00 MB"));
  EXPECT_TRUE(lines[2].contains(QStringLiteral("已處理 31 個檔案"))) << lines[2].toStdString();
  EXPECT_FALSE(lines.join(QString()).contains(QLatin1Char('\r')));
}

// On a terminal: one line with the totals known so far, the bytes, the rate and the time left
// at the pace of the files done.
TEST(TerminalProgressTest, OnATerminalTotalsRateAndTimeLeft) {
  const QDateTime start(QDate(2026, 5, 1), QTime(10, 0));
  test::FakeClock clock(start);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TerminalProgress progress(200, out);
  progress.SetJobName(QStringLiteral("Job"));
  EXPECT_TRUE(progress.LineText().contains(QStringLiteral("準備中")));
  clock.Set(start.addSecs(10));
  progress.ShowRunTotals({400, 100, 100 * 1024 * 1024});
  progress.DrawStrip(ProgressSink::Strip::Source, QStringLiteral("來源目錄：/src"));
  progress.DrawStrip(ProgressSink::Strip::FileName, QStringLiteral("檔案名稱：big.bin"));
  progress.FileCopyProgress(20 * 1024 * 1024, 10 * 1024 * 1024, 1, 0, 0, 0);
  // 110 MB in 10 s; the file's 10 MB left at 11 MB a second, the 299 other files at 10
  // files a second.
  EXPECT_EQ(progress.LineText(), QStringLiteral("「Job」 檔案 100/400 110.00 MB 11.00 MB/秒 "
                                                "剩餘約 0:31  50% /src/big.bin"));
  // A narrow terminal cuts the path from its front, never the job and its totals.
  TerminalProgress narrow(40, out);
  narrow.SetJobName(QStringLiteral("Job"));
  narrow.DrawStrip(ProgressSink::Strip::Source, QStringLiteral("來源目錄：/a/long/folder/name"));
  narrow.DrawStrip(ProgressSink::Strip::FileName, QStringLiteral("檔案名稱：file.txt"));
  const QString cut = narrow.LineText();
  EXPECT_TRUE(cut.startsWith(QStringLiteral("「Job」 檔案 0/0"))) << cut.toStdString();
  EXPECT_TRUE(cut.contains(QStringLiteral("0% …")) && cut.endsWith(QStringLiteral("/file.txt")))
      << cut.toStdString();
  progress.ClearLine();
  const QString written = WrittenText(out);
  std::fclose(out);
  EXPECT_TRUE(written.contains(QStringLiteral("\r\x1b[K「Job」 檔案 100/400")))
      << written.toStdString();
  EXPECT_TRUE(written.endsWith(QStringLiteral("\r\x1b[K")));
  EXPECT_EQ(TimeLeftText(0), QStringLiteral("0:00"));
  EXPECT_EQ(TimeLeftText(65001), QStringLiteral("1:06"));
  EXPECT_EQ(TimeLeftText((2 * 3600 + 3 * 60 + 5) * 1000), QStringLiteral("2:03:05"));
}

}  // namespace
}  // namespace qv
