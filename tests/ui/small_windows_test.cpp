// The overdue prompt, the archive picker, the shortcut window and its desktop entries.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "model/backup_job.h"
#include "model/job_settings.h"
#include "support/test_env.h"
#include "ui/archive_picker.h"
#include "ui/desktop_link.h"
#include "ui/overdue_prompt.h"
#include "ui/shortcut_dialog.h"

namespace qv::ui {
namespace {

using ::testing::NiceMock;

// Drives the small windows without a user: the overdue prompt, the archive picker and the shortcut
// window, along with the text functions behind desktop entries. Countdown ticks are called by
// hand. Modal windows are answered by a zero timer queued before the blocking call, which fires
// inside the window's own event loop. The shortcut window reads its jobs from a table file written
// by the fixture, and callbacks stand in for its path dialog and, in one test, its writer.
TEST(FrmPastDueTest, CountsDownInTheTitleAndTheWindowAndChoosesNowByItself) {
  FrmPastDue prompt;
  prompt.ActionText = QStringLiteral("立刻備份");
  prompt.show();
  EXPECT_TRUE(prompt.CountdownRunning());
  EXPECT_TRUE(prompt.btnNow->isDefault());
  prompt.timDelay_Timer();
  EXPECT_EQ(prompt.windowTitle(), kMessageTitle);  // the first second changes nothing
  QStringList titles;
  for (int tick = 2; tick <= 19; ++tick) {
    prompt.timDelay_Timer();
    titles << prompt.windowTitle();
    EXPECT_EQ(prompt.lblCountdown->text(), prompt.windowTitle());
  }
  EXPECT_EQ(titles.first(), QStringLiteral("Quorvane將於 18 秒後將會立即執行【立刻備份】"));
  EXPECT_EQ(titles.last(), QStringLiteral("Quorvane將於 1 秒後將會立即執行【立刻備份】"));
  EXPECT_TRUE(prompt.isVisible());
  prompt.timDelay_Timer();
  EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Quorvane將於 0 秒後將會立即執行【立刻備份】"));
  EXPECT_TRUE(prompt.TimedOut);
  EXPECT_FALSE(prompt.ChoseLater);
  EXPECT_FALSE(prompt.isVisible());
  EXPECT_FALSE(prompt.CountdownRunning());
}

TEST(FrmPastDueTest, BackgroundClickStopsTheCountdownAndTheCloseBoxIsIgnored) {
  FrmPastDue prompt;
  prompt.show();
  // Once the click has stopped the countdown, the prompt can no longer answer by itself, so the
  // checks below show what the close box, Esc and the button do.
  QTest::mouseClick(prompt.lblMsg, Qt::LeftButton);  // the message is background too
  EXPECT_FALSE(prompt.CountdownRunning());
  // Neither close() nor Esc gives an answer, so the prompt has to stay visible until a button is
  // clicked.
  prompt.close();
  QTest::keyClick(&prompt, Qt::Key_Escape);
  EXPECT_TRUE(prompt.isVisible());
  prompt.btnLater->click();
  EXPECT_TRUE(prompt.ChoseLater);
  EXPECT_FALSE(prompt.TimedOut);
  EXPECT_FALSE(prompt.isVisible());
}

TEST(FrmPastDueTest, ModalPromptReturnsTheAnswer) {
  // Must be queued before ShowOverduePrompt, which returns only once the prompt is answered.
  QTimer::singleShot(0, [] {
    auto* prompt = qobject_cast<FrmPastDue*>(QApplication::activeModalWidget());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->lblMsg->text(),
              QStringLiteral("Quorvane發現到【A】在【x】時間內並未做備份，您要："));
    prompt->btnNow->click();
  });
  const OverduePromptResult r = ShowOverduePrompt(
      nullptr, QStringLiteral("Quorvane發現到【A】在【x】時間內並未做備份，您要："),
      QStringLiteral("立刻備份"));
  EXPECT_FALSE(r.choseLater);
  EXPECT_FALSE(r.timedOut);
}

TEST(FrmZipListTest, ChoosesALineOrNothing) {
  const QStringList paths{QStringLiteral("/b/2024年05月10日09時.7z"),
                          QStringLiteral("/b/2024年05月11日09時.7z")};
  // Each act ends the picker in its own way, and expected is the path ChooseArchive then returns,
  // empty when nothing was chosen.
  struct Case {
    std::function<void(FrmZipList*)> act;
    QString expected;
  } cases[] = {
      {[](FrmZipList* f) { f->cmdOK->click(); }, paths[0]},  // the first line starts selected
      {[](FrmZipList* f) {
         f->lstDiscs->setCurrentRow(1);
         f->cmdOK->click();
       },
       paths[1]},
      {[](FrmZipList* f) { f->cmdCancel->click(); }, QString()},
      {[](FrmZipList* f) { f->reject(); }, QString()},  // closed by its frame
      {[](FrmZipList* f) { Q_EMIT f->lstDiscs->itemDoubleClicked(f->lstDiscs->item(1)); },
       paths[1]},
  };
  for (const Case& c : cases) {
    // Capturing c by reference is sound because ChooseArchive returns within the same pass of the
    // loop, after the timer has fired.
    QTimer::singleShot(0, [&] {
      auto* picker = qobject_cast<FrmZipList*>(QApplication::activeModalWidget());
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->windowTitle(), QStringLiteral("請選擇已存在的壓縮備份檔"));
      EXPECT_EQ(picker->lstDiscs->count(), 2);
      c.act(picker);
    });
    EXPECT_EQ(ChooseArchive(nullptr, QString(), paths), c.expected);
  }
}

TEST(DesktopLinkTest, ExecArgumentsAreQuotedAndEscaped) {
  // Quotes appear only where needed: a blank, a quote, a dollar sign or a backslash brings them,
  // Chinese characters don't. An empty argument becomes a bare pair of quotes, or it would vanish
  // from the command line.
  struct Case {
    const char16_t* argument;
    const char16_t* quoted;
  } cases[] = {
      {u"Docs", u"Docs"},
      {u"My Docs", u"\"My Docs\""},
      {u"a\"b", u"\"a\\\"b\""},
      {u"cost$1", u"\"cost\\$1\""},
      {u"back\\slash", u"\"back\\\\slash\""},
      {u"", u"\"\""},
      {u"相片", u"相片"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuoteExecArgument(QString::fromUtf16(c.argument)), QString::fromUtf16(c.quoted));

  DesktopLink link;
  link.target = QStringLiteral("/opt/q/quorvane");
  // The last argument passes two stages: quoting turns its one backslash into two, and writing it
  // as a file value turns those into four. 100% gets its second percent sign but no quotes.
  link.arguments = {QStringLiteral("A"), QStringLiteral("B b"), QStringLiteral("100%"),
                    QStringLiteral("x\\y")};
  // In the file a backslash is written twice more and a percent sign twice.
  EXPECT_EQ(ExecLineValue(link), QStringLiteral("/opt/q/quorvane A \"B b\" 100%% \"x\\\\\\\\y\""));
  // With no data folder set, the line above began with the program itself; setting one puts env
  // and the variable in front.
  link.dataFolder = QStringLiteral("/data/q");
  EXPECT_TRUE(ExecLineValue(link).startsWith(QStringLiteral("env QUORVANE_HOME=/data/q /opt/")));
}

// Writes a table of three jobs to the data folder before each test, so that a window made in the
// test finds them.
class FrmShortcutTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    std::vector<BackupJob> jobs(3);
    const char* names[] = {"Docs", "My Photos", "Mail"};
    for (int i = 0; i < 3; ++i) {
      jobs[static_cast<size_t>(i)].Name = QString::fromLatin1(names[i]);
      jobs[static_cast<size_t>(i)].EveryDays = 1;
      jobs[static_cast<size_t>(i)].NextRun = 1e6;
    }
    WriteFile(QStringLiteral("Backup.rtm"), WriteJobTable(jobs));
  }

  // Handed to the window empty: the three rows the tests find come from the file, not from here.
  std::vector<BackupJob> table;
};

TEST_F(FrmShortcutTest, SavesTheTickedJobsAsADesktopEntry) {
  NiceMock<test::MockPrompter> prompter;
  FrmShortcut window(table, data.jobFile);
  ASSERT_EQ(window.lstJobs->count(), 3);
  EXPECT_EQ(window.lstJobs->currentRow(), 0);
  EXPECT_FALSE(window.btnSave->isEnabled());
  // Ticked from the bottom up on purpose: the entry below still names My Photos before Mail, so
  // the order is that of the rows, not of the ticks.
  window.lstJobs->item(2)->setCheckState(Qt::Checked);
  window.lstJobs->item(1)->setCheckState(Qt::Checked);
  EXPECT_TRUE(window.btnSave->isEnabled());

  QString proposed;
  // Stands in for the file dialog and keeps the path the window proposes.
  window.ChooseLinkPath = [&](QWidget*, const QString& p) {
    proposed = p;
    return Path(QStringLiteral("links/backup"));  // no extension: one is added
  };
  QDir().mkpath(Path(QStringLiteral("links")));
  EXPECT_CALL(prompter, Beep(kBeepInformation));
  window.btnSave->click();

  EXPECT_TRUE(proposed.endsWith(QStringLiteral("/資料備份排程捷徑.desktop")));
  const QByteArray entry = ReadFile(QStringLiteral("links/backup.desktop"));
  const QString text = QString::fromUtf8(entry);
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
  EXPECT_TRUE(text.contains(QStringLiteral(" \"My Photos\" Mail\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Comment=資料備份排程捷徑\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("env QUORVANE_HOME=")));  // the same data folder
  // Many desktops start an entry lying in an ordinary folder only if the file is executable.
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("links/backup.desktop"))).isExecutable());
  EXPECT_TRUE(window.btnSave->isEnabled() && window.lstJobs->isEnabled());  // stays open
}

TEST_F(FrmShortcutTest, CancelOrTooLongWritesNothing) {
  NiceMock<test::MockPrompter> prompter;
  FrmShortcut window(table, data.jobFile);
  int writes = 0;
  // Counts the calls and reports success without writing a file; the count runs through both
  // halves of the test.
  window.WriteLink = [&](const QString&, const DesktopLink&) { return ++writes > 0; };
  // An empty path is how the dialog reports a cancel.
  window.ChooseLinkPath = [](QWidget*, const QString&) { return QString(); };
  window.lstJobs->item(0)->setCheckState(Qt::Checked);
  // Verified and cleared before the second half, which expects one beep of its own.
  EXPECT_CALL(prompter, Beep(::testing::_)).Times(0);
  window.btnSave->click();
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(window.btnSave->isEnabled() && window.isEnabled());
  ::testing::Mock::VerifyAndClearExpectations(&prompter);

  // Names too long for one command line: a beep and no dialog.
  table.clear();
  std::vector<BackupJob> jobs(2);
  // Both jobs get ticked, so the names alone come to 300 characters.
  jobs[0].Name = QString(150, QLatin1Char('x'));
  jobs[1].Name = QString(150, QLatin1Char('y'));
  for (BackupJob& j : jobs) j.NextRun = 1e6;
  WriteFile(QStringLiteral("Backup.rtm"), WriteJobTable(jobs));
  // Loads the list again from the rewritten file, so rows 0 and 1 are now the two long names.
  window.Form_Load();
  for (int r = 0; r < 2; ++r) window.lstJobs->item(r)->setCheckState(Qt::Checked);
  // Stays false only if the length is checked before a path is asked for.
  bool asked = false;
  window.ChooseLinkPath = [&](QWidget*, const QString&) {
    asked = true;
    return Path(QStringLiteral("x.desktop"));
  };
  EXPECT_CALL(prompter, Beep(kBeepInformation));
  window.btnSave->click();
  EXPECT_FALSE(asked);
  EXPECT_EQ(writes, 0);
}

// Unlike QuoteExecArgument, which leaves Docs bare, this puts quotes round every name, even a
// plain A.
TEST(ShortcutArgumentsTest, NamesInQuotesSeparatedByBlanks) {
  EXPECT_EQ(ShortcutArguments({QStringLiteral("A"), QStringLiteral("B b")}),
            QStringLiteral("\"A\" \"B b\""));
  EXPECT_EQ(ShortcutArguments({}), QString());
}

// A job named like an option runs as that job, never as the option.
TEST(ShortcutArgumentsTest, ANameLikeAnOptionComesAfterTheEndOfOptions) {
  // The hyphen in a-b is not at the start, so the list comes back unchanged.
  const QStringList plain{QStringLiteral("A"), QStringLiteral("a-b")};
  EXPECT_EQ(ShortcutNames(plain), plain);
  // One name with leading dashes is enough: a single -- goes ahead of the whole list, A included,
  // and the names keep their order.
  EXPECT_EQ(ShortcutNames({QStringLiteral("A"), QStringLiteral("--service")}),
            (QStringList{QStringLiteral("--"), QStringLiteral("A"), QStringLiteral("--service")}));
}

}  // namespace
}  // namespace qv::ui
