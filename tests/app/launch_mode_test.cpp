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
  const QStringList cases[] = {
      {"Job A"},
      {"Job A", "Job B", "plain"},
      {"He said \"hi\"", "\"quoted\"", "a\"\"b"},
      {"每日備份", "tab\there"},
  };
  for (const QStringList& arguments : cases)
    EXPECT_EQ(ParseCommandLine(QuotedCommandLine(arguments)), arguments)
        << QuotedCommandLine(arguments).toStdString();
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
  EXPECT_FALSE(IsHelpRequest({"--help", "Job"}));
  EXPECT_FALSE(IsHelpRequest({}));
}

// The program without a display needs Qt Core only; with one it becomes the windowed
// program beside it (for --service the service program), and says so when that is missing
// instead of running headless.
TEST(LaunchModeTest, WithADisplayTheProgramBecomesTheWindowedOneBesideIt) {
  const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../quorvane");
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {built});
  ASSERT_TRUE(ldd.waitForFinished());
  const QByteArray libraries = ldd.readAllStandardOutput();
  EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.constData();
  EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.constData();
  EXPECT_FALSE(libraries.contains("libQt6Widgets")) << libraries.constData();
  EXPECT_FALSE(libraries.contains("libQt6DBus")) << libraries.constData();

  QTemporaryDir dir;
  const QString alone = dir.filePath(QStringLiteral("quorvane"));
  ASSERT_TRUE(QFile::copy(built, alone));
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("QUORVANE_HOME"), dir.filePath(QStringLiteral("home")));
  run.setProcessEnvironment(env);
  run.start(alone, {QStringLiteral("job")});
  ASSERT_TRUE(run.waitForFinished(20000));
  EXPECT_EQ(run.exitCode(), 1);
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
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("home"))));
}

TEST(TerminalProgressTest, LinesFitTheTerminal) {
  EXPECT_EQ(FitToColumns(QStringLiteral("abc"), 3), QStringLiteral("abc"));
  EXPECT_EQ(FitToColumns(QStringLiteral("abcdef"), 4), QStringLiteral("…def"));
  EXPECT_EQ(FitToColumns(QStringLiteral("備份資料夾"), 6), QStringLiteral("…料夾"));  // wide cells
  EXPECT_EQ(FitToColumns(QStringLiteral("abc"), 0), QString());

  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  TerminalProgress progress(30, sink);
  progress.SetJobName(QStringLiteral("Job"));
  progress.DrawStrip(ProgressSink::Strip::Source, QStringLiteral("來源目錄：/a/very/long/path"));
  progress.DrawStrip(ProgressSink::Strip::FileName, QStringLiteral("檔案名稱：\nname.txt"));
  progress.FileCopyProgress(200, 100, 1, 200, 100, 100);
  const QString line = progress.LineText();
  EXPECT_TRUE(line.endsWith(QStringLiteral("path/?name.txt"))) << line.toStdString();
  EXPECT_LE(line.size(), 29);
  progress.ClearLine();
  std::fclose(sink);
}

}  // namespace
}  // namespace qv
