// Later starts of the program talk to the running window: the bytes on the socket, and what
// the window does with a request.
#include "ui/instance_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <QToolBar>
#include <future>
#include <thread>

#include "main_window_fixture.h"
#include "platform/peer_credentials.h"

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
  std::optional<QStringList> Ask(const QStringList& names, const PeerUserReader& peerUser = {}) {
    auto answer = std::async(std::launch::async, [this, names, peerUser] {
      return AskRunningInstance(socket_, names, 5000, peerUser);
    });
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
  EXPECT_TRUE(Probe().SchedulerTimer()->isActive());  // the scheduler goes on
  EXPECT_TRUE(Probe().Find<QToolBar>("picToolbar")->isEnabled());

  // While the editor is open the names wait for it to close.
  QWidget* editor = nullptr;
  Probe().OpenEditorHook() = [&](FrmMain*, int, int) { return editor = new QWidget; };
  window->OpenJobEditor(-1);
  EXPECT_EQ(Ask({QStringLiteral("A")}), QStringList());
  QTest::qWait(100);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out/A/a.txt"))));
  delete editor;
  QTRY_COMPARE(ReadFile(QStringLiteral("out/A/a.txt")), QByteArray("alpha"));
}

// Either end talks only to a process of its own user: a server gives a stranger no answer and
// runs nothing, a later start sends a stranger's socket no names. A peer the system cannot
// tell is a stranger.
TEST_F(InstanceServerTest, EitherEndTalksOnlyToItsOwnUser) {
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  WriteJobs({Job(QStringLiteral("A"))});
  Load();
  window->hide();
  Serve();
  const PeerUserReader stranger = [](qintptr) { return std::optional<uint>(OwnUserId() + 1); };
  const PeerUserReader unknown = [](qintptr) { return std::optional<uint>(); };
  for (const PeerUserReader& reader : {stranger, unknown}) {
    server_->SetPeerUserReader(reader);
    EXPECT_EQ(Ask({QStringLiteral("A")}), std::nullopt);
    EXPECT_EQ(Ask({}), std::nullopt);
    server_->SetPeerUserReader({});
    EXPECT_EQ(Ask({QStringLiteral("A")}, reader), std::nullopt);
  }
  QTest::qWait(100);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out/A/a.txt"))));
  EXPECT_FALSE(window->isVisible());
  // The system's answer on a real connection is this user.
  std::optional<uint> seen;
  server_->SetPeerUserReader([&seen](qintptr descriptor) { return seen = PeerUserId(descriptor); });
  EXPECT_EQ(Ask({}), QStringList());
  EXPECT_EQ(seen, OwnUserId());
  EXPECT_TRUE(window->isVisible());
}

// A runtime folder whose path is too long for a socket: the socket lies in the user's own
// folder of the temporary folder, which is refused when it is no real folder of this user
// closed to others. A link planted at its name is never followed.
class InstanceSocketPathTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    long_ = Path(QStringLiteral("run/") + QString(120, QLatin1Char('r')));
    QDir().mkpath(long_);
    ::chmod(QFile::encodeName(long_).constData(), 0700);
    env_.Set("XDG_RUNTIME_DIR", QFile::encodeName(long_));
    QDir().mkpath(Path(QStringLiteral("tmp")));
    env_.Set("TMPDIR", QFile::encodeName(Path(QStringLiteral("tmp"))));
  }
  void TearDown() override {
    env_.Restore();
    DataFolderTest::TearDown();
  }
  QString Own() const { return Path(QStringLiteral("tmp/quorvane-%1").arg(::geteuid())); }
  static mode_t ModeOf(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
  }
  test::EnvironmentOverride env_;
  QString long_;
};

TEST_F(InstanceSocketPathTest, TheFallbackIsAFolderOfTheUsersOwn) {
  const QString path = InstanceSocketPath();
  EXPECT_EQ(QFileInfo(path).absolutePath(), Own()) << path.toStdString();
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("quorvane-")));
  EXPECT_TRUE(S_ISDIR(ModeOf(Own())));
  EXPECT_EQ(ModeOf(Own()) & 07777, 0700u);
  InstanceServer server({}, {});
  EXPECT_TRUE(server.Listen(path));
  EXPECT_EQ(ModeOf(Own()) & 07777, 0700u);
}

TEST_F(InstanceSocketPathTest, AFallbackFolderHeldOtherwiseIsRefused) {
  QDir().mkpath(Path(QStringLiteral("elsewhere")));
  ::chmod(QFile::encodeName(Path(QStringLiteral("elsewhere"))).constData(), 0700);
  for (const mode_t mode : {0755, 0770, 0707}) {
    QDir().mkpath(Own());
    ::chmod(QFile::encodeName(Own()).constData(), mode);
    EXPECT_EQ(InstanceSocketPath(), QString()) << std::oct << mode;
    EXPECT_EQ(ModeOf(Own()) & 07777, mode);
    QDir(Own()).removeRecursively();
  }
  ASSERT_EQ(::symlink(QFile::encodeName(Path(QStringLiteral("elsewhere"))).constData(),
                      QFile::encodeName(Own()).constData()),
            0);
  EXPECT_EQ(InstanceSocketPath(), QString());
  InstanceServer server({}, {});
  EXPECT_FALSE(server.Listen(InstanceSocketPath()));
  EXPECT_EQ(AskRunningInstance(InstanceSocketPath(), {QStringLiteral("A")}, 1000), std::nullopt);
  EXPECT_TRUE(QDir(Path(QStringLiteral("elsewhere"))).isEmpty());
  EXPECT_TRUE(S_ISLNK(ModeOf(Own())));
}

TEST_F(InstanceServerTest, NoWindowNoAnswer) {
  EXPECT_EQ(AskRunningInstance(socket_, {QStringLiteral("A")}, 2000), std::nullopt);
}

}  // namespace
}  // namespace qv::ui
