// Later starts of the program talk to the running window: the bytes on the socket, and what
// the window does with a request.
#include "ui/instance_channel.h"

#include <QTest>
#include <QToolBar>
#include <future>
#include <thread>

#include "main_window_fixture.h"

namespace qv::ui {
namespace {

TEST(InstanceMessageTest, RequestsAndAnswersReadBackWhole) {
  const QStringList cases[] = {
      {},
      {QStringLiteral("Daily")},
      {QStringLiteral("備份 \"文件\""), QStringLiteral("a b"), QStringLiteral("x'$y\\z")},
  };
  for (const QStringList& names : cases) {
    bool broken = true;
    EXPECT_EQ(DecodeRequest(EncodeRequest(names), &broken), names);
    EXPECT_FALSE(broken);
    EXPECT_EQ(DecodeAnswer(EncodeAnswer(names), &broken), names);
    // Every shorter part of a message waits for more; nothing reads as the other kind.
    const QByteArray bytes = EncodeRequest(names);
    for (qsizetype n = 0; n < bytes.size(); ++n) {
      EXPECT_FALSE(DecodeRequest(bytes.left(n), &broken).has_value());
      EXPECT_FALSE(broken) << n;
    }
    EXPECT_FALSE(DecodeAnswer(bytes, &broken).has_value());
    EXPECT_TRUE(broken);
  }
  bool broken = false;
  EXPECT_EQ(DecodeRequest(EncodeRequest({QString(), QStringLiteral("A"), QString()}), &broken),
            QStringList{QStringLiteral("A")});  // empty names name nothing
}

TEST(InstanceMessageTest, MessagesThatCanNeverBeWholeAreBroken) {
  const QByteArray cases[] = {
      "X",
      "QVRX",
      "QVA1\0\0\0\0",
      QByteArray("QVR1\x7F\xFF\xFF\xFF", 8),  // far longer than any command line
      QByteArray("QVR1\x00\x10\x00\x01", 8),
  };
  for (const QByteArray& bytes : cases) {
    bool broken = false;
    EXPECT_FALSE(DecodeRequest(bytes, &broken).has_value());
    EXPECT_TRUE(broken) << bytes.toHex().constData();
  }
}

class InstanceServerTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    socket_ = Path(QStringLiteral("s"));
  }
  // Starts the server for the loaded window.
  void Serve() {
    server_ = std::make_unique<InstanceServer>(
        [this] { window->BringToFront(); },
        [this](const QStringList& names) { return window->AcceptHandedJobs(names); });
    ASSERT_TRUE(server_->Listen(socket_));
  }
  // A later start, on a thread of its own while this one answers.
  std::optional<QStringList> Ask(const QStringList& names) {
    auto answer = std::async(std::launch::async,
                             [this, names] { return AskRunningInstance(socket_, names, 5000); });
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QTest::qWait(5);
    return answer.get();
  }
  QString socket_;
  std::unique_ptr<InstanceServer> server_;
};

TEST_F(InstanceServerTest, AStartWithoutNamesBringsTheWindowBack) {
  WriteJobs({Job(QStringLiteral("A"))});
  Load();
  window->hide();
  Serve();
  EXPECT_EQ(Ask({}), QStringList());
  EXPECT_TRUE(window->isVisible());
  window->showMinimized();  // where there is no tray to hide in
  EXPECT_EQ(Ask({}), QStringList());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(ran.empty());
  // What a killed window left at the socket's path is taken over by the next one.
  server_.reset();
  WriteFile(QStringLiteral("s"), "left over");
  Serve();
  EXPECT_EQ(Ask({}), QStringList());
}

TEST_F(InstanceServerTest, NamesHandedOverRunWhenTheWindowIsFree) {
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  WriteJobs({Job(QStringLiteral("A")), Job(QStringLiteral("B"))});
  Load();
  Serve();
  // Matched without regard to case, as the command line is; unknown names come back.
  EXPECT_EQ(Ask({QStringLiteral("b"), QStringLiteral("Nope")}), QStringList{"Nope"});
  QTRY_COMPARE(ReadFile(QStringLiteral("out/B/a.txt")), QByteArray("alpha"));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out/A/a.txt"))));
  EXPECT_GT(data.JobTable[1].LastRun, 0);
  EXPECT_TRUE(window->TimerMin->isActive());  // the scheduler goes on
  EXPECT_TRUE(window->picToolbar->isEnabled());

  // While the editor is open the names wait for it to close.
  QWidget* editor = nullptr;
  window->OpenEditorHook = [&](FrmMain*, int, int) { return editor = new QWidget; };
  window->OpenJobEditor(-1);
  EXPECT_EQ(Ask({QStringLiteral("A")}), QStringList());
  QTest::qWait(100);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out/A/a.txt"))));
  delete editor;
  QTRY_COMPARE(ReadFile(QStringLiteral("out/A/a.txt")), QByteArray("alpha"));
}

TEST_F(InstanceServerTest, NoWindowNoAnswer) {
  EXPECT_EQ(AskRunningInstance(socket_, {QStringLiteral("A")}, 2000), std::nullopt);
}

}  // namespace
}  // namespace qv::ui
