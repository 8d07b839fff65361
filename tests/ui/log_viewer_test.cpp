// Opening a run log: the desktop's application when it has one, else the program's viewer.
#include "ui/log_viewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "logs/run_log.h"
#include "support/test_env.h"

namespace qv::ui {
namespace {

using ::testing::StrictMock;

// Narrows PATH to a folder of its own, so the only desktop helpers the program can find are the
// scripts a test has put there. This makes the outcome independent of the machine's installed
// applications.
class LogViewerTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    savedPath_ = qgetenv("PATH");
    bin_ = Path(QStringLiteral("bin"));
    QDir().mkpath(bin_);
    qputenv("PATH", QFile::encodeName(bin_));
    // A name with blanks and quotes reaches the opener as one argument, unchanged.
    log_ = WriteFile(QStringLiteral("Log/run \"1\" $x.txt"),
                     "\xFF\xFE" + RunLog::Encode(QStringLiteral("備份檔案 a.txt")) +
                         RunLog::Encode(QStringLiteral("備份完成")));
  }
  void TearDown() override {
    // Viewers() hands back a list of its own, so deleting the windows while walking it is fine.
    // They go before the data folder with their log does.
    for (LogViewer* v : Viewers()) delete v;
    qputenv("PATH", savedPath_);
    DataFolderTest::TearDown();
  }
  void Script(const char* name, const QByteArray& body) {
    const QString path = bin_ + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Counts visible windows only, so a viewer that was closed but not yet destroyed is left out.
  static QList<LogViewer*> Viewers() {
    QList<LogViewer*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<LogViewer*>(w); v && v->isVisible()) found << v;
    return found;
  }
  // Waits until the request has ended: a viewer is shown, or the opener ran.
  void Open() {
    OpenRunLog(nullptr, log_);
    // OpenRunLog may return before the outcome is known, so either sign of an end is awaited, for
    // ten seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(!Viewers().isEmpty() || QFile::exists(Path("opened")), 10000);
    QTest::qWait(50);  // a viewer shown after a failing opener has its moment
  }
  QByteArray savedPath_;
  QString bin_;
  QString log_;
};

TEST_F(LogViewerTest, TheDesktopsApplicationOpensTheLogWhenItNamesOne) {
  Script("xdg-mime", "echo org.example.Editor.desktop\n");
  // printf with %s writes the argument without a line break, so the file holds exactly the bytes
  // the opener received and can be compared with the whole path.
  Script("xdg-open", "printf '%s' \"$1\" >\"" + QFile::encodeName(Path("opened")) + "\"\n");
  Open();
  EXPECT_TRUE(Viewers().isEmpty());
  EXPECT_EQ(ReadFile(QStringLiteral("opened")), QFile::encodeName(log_));
}

TEST_F(LogViewerTest, TheProgramShowsTheLogItselfWhenTheDesktopCannot) {
  const QByteArray opened = QFile::encodeName(Path("opened"));
  // Each case breaks the chain at another point, from asking for the application to running the
  // opener, and each must end in the program's own viewer.
  struct Case {
    const char* what;
    QByteArray mime;  // the body of xdg-mime; empty: there is none
    QByteArray open;  // the body of xdg-open; empty: there is none
  } cases[] = {
      {"no desktop helpers at all", "", ""},
      {"no application for text", "exit 0\n", "touch \"" + opened + "\"\n"},
      {"xdg-mime fails", "exit 5\n", "touch \"" + opened + "\"\n"},
      {"the opener fails", "echo org.example.Editor.desktop\n", "exit 4\n"},
      {"an application named but no opener", "echo org.example.Editor.desktop\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Scripts of the case before are removed, because an empty body means that the helper is
    // absent and writes nothing over the old one.
    QFile::remove(bin_ + QStringLiteral("/xdg-mime"));
    QFile::remove(bin_ + QStringLiteral("/xdg-open"));
    if (!c.mime.isEmpty()) Script("xdg-mime", c.mime);
    if (!c.open.isEmpty()) Script("xdg-open", c.open);
    Open();
    ASSERT_EQ(Viewers().size(), 1);
    LogViewer* viewer = Viewers().first();
    // The byte order mark does not show up in the text, and each encoded entry ends in a line
    // break.
    EXPECT_EQ(viewer->txtLog->toPlainText(), QStringLiteral("備份檔案 a.txt\n備份完成\n"));
    EXPECT_TRUE(viewer->txtLog->isReadOnly());
    EXPECT_EQ(viewer->lblNote->text(), log_);
    EXPECT_FALSE(QFile::exists(Path("opened")));
    viewer->close();
    // The next case expects exactly one viewer, so this one has to be gone first.
    QTRY_VERIFY(Viewers().isEmpty());
  }
}

TEST_F(LogViewerTest, ALogThatCannotBeReadIsSaidSo) {
  // With a StrictMock a second or different prompt fails the test.
  StrictMock<test::MockPrompter> prompter;
  EXPECT_CALL(prompter, ShowMessage(testing::Truly([](const QString& text) {
                                      return text.startsWith(QStringLiteral("無法開啟日誌檔")) &&
                                             text.contains(QStringLiteral("gone.txt"));
                                    }),
                                    MsgIcon::Exclamation));
  // Called directly and not through Open(), which would wait for a viewer or an opener that never
  // comes here.
  OpenRunLog(nullptr, Path(QStringLiteral("Log/gone.txt")));
  EXPECT_TRUE(Viewers().isEmpty());
}

}  // namespace
}  // namespace qv::ui
