/*
 * Checks what is handed to the desktop's opener and where the user's folders are looked for. The
 * opener tests put a hook in place of the real one, which records the text it gets and answers
 * with a flag the test can change, so nothing is started. The folder tests compare results with
 * the environment, and one points HOME at a temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/shell_open.h"
#include "platform/special_folders.h"
#include "support/test_env.h"
#include "util/error_text.h"

namespace qv {
namespace {

class ShellAndTempTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    SetShellOpenHook([this](const QString& text) {
      opened << text;
      return accept;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it must be taken out before the fixture is destroyed.
    SetShellOpenHook({});
    test::DataFolderTest::TearDown();
  }
  QStringList opened;
  bool accept = true;
};

TEST_F(ShellAndTempTest, ShellOpenHandsOverAbsolutePaths) {
  WriteFile("log.txt", "x");
  // Starts at 99 so that the code 0 checked below can only have come from ShellOpen.
  SysError error = SysError::Of(99);
  EXPECT_TRUE(
      (error = ShellOpen(QStringLiteral("log.txt"))).ok());  // relative to the current folder
  EXPECT_EQ(error.code(), 0);
  EXPECT_TRUE(ShellOpen(Home()).ok());
  EXPECT_EQ(opened, (QStringList{Path("log.txt"), Home()}));

  EXPECT_FALSE((error = ShellOpen(Path("missing.txt"))).ok());
  EXPECT_EQ(error.code(), ENOENT);
  EXPECT_FALSE(ShellOpen(QString()).ok());
  // Still the two entries from above: the missing file and the empty path were refused before the
  // hook was asked.
  EXPECT_EQ(opened.size(), 2);

  EXPECT_TRUE(ShellOpenUrl(QStringLiteral("mailto:someone@example.com")).ok());
  EXPECT_EQ(opened.last(), QStringLiteral("mailto:someone@example.com"));
  accept = false;
  // With errno at 0 the hook's refusal has no system error to report, and the code is -1.
  errno = 0;
  EXPECT_FALSE((error = ShellOpenUrl(QStringLiteral("https://example.com/"))).ok());
  EXPECT_EQ(error.code(), -1);
}

TEST(SpecialFoldersTest, MapToTheUserFolders) {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(config.isEmpty());
  EXPECT_EQ(GetShellFolderPath(SpecialFolder::AppData), config);
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData), config + QLatin1Char('/'));
  EXPECT_EQ(GetShellFolderPath(SpecialFolder::Profile), QDir::homePath());
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::Favorites),
            QDir::homePath() + QStringLiteral("/Favorites/"));
  for (SpecialFolder id : {SpecialFolder::Desktop, SpecialFolder::Documents, SpecialFolder::Fonts,
                           SpecialFolder::Cookies}) {
    const QString p = GetShellFolderPath(id);
    EXPECT_TRUE(p.startsWith(QLatin1Char('/'))) << p.toStdString();
    EXPECT_FALSE(p.endsWith(QLatin1Char('/')));
    EXPECT_EQ(GetSpecialFolder(id), p + QLatin1Char('/'));
  }
}

// The export dialog starts on the desktop when there is one, else at home; the import dialog
// at home: never in the data folder, which holds the live job table.
TEST(SpecialFoldersTest, TheSettingsDialogsStartOnTheDesktopOrAtHome) {
  QTemporaryDir home;
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  // The new home has no Desktop yet, so the export dialog falls back to the home itself.
  EXPECT_EQ(ExportStartFolder(), home.path() + QLatin1Char('/'));
  EXPECT_EQ(ImportStartFolder(), home.path() + QLatin1Char('/'));
  ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Desktop")));
  EXPECT_EQ(ExportStartFolder(), home.path() + QStringLiteral("/Desktop/"));
  EXPECT_EQ(ImportStartFolder(), home.path() + QLatin1Char('/'));
  qputenv("HOME", savedHome);
}

}  // namespace
}  // namespace qv
