#include "platform/service_unit.h"

#include <QFile>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/program_files.h"
#include "support/test_env.h"

namespace qv {
namespace {

// Each value comes back from systemd's unquoting exactly (as systemd 252 reads them): C
// escapes inside double quotes, "%%" for "%", "$$" for "$" in an argument; the program's own
// path expands no "$" and may hold no quote or backslash.
TEST(ServiceUnitTest, ValuesAreQuotedAsSystemdReadsThem) {
  const struct {
    const char* value;
    const char* executable;  // nullptr: refused
    const char* argument;
    const char* assignment;
  } cases[] = {
      {"/usr/bin/quorvane", "\"/usr/bin/quorvane\"", "\"/usr/bin/quorvane\"",
       "\"/usr/bin/quorvane\""},
      {"/home/u/my apps/q", "\"/home/u/my apps/q\"", "\"/home/u/my apps/q\"",
       "\"/home/u/my apps/q\""},
      {"/100%/%h/q", "\"/100%%/%%h/q\"", "\"/100%%/%%h/q\"", "\"/100%%/%%h/q\""},
      {"/$HOME/${X}/q", "\"/$HOME/${X}/q\"", "\"/$$HOME/$${X}/q\"", "\"/$HOME/${X}/q\""},
      {"/a\"b/'c'/q", nullptr, "\"/a\\\"b/'c'/q\"", "\"/a\\\"b/'c'/q\""},
      {"/back\\slash/q\\", nullptr, "\"/back\\\\slash/q\\\\\"", "\"/back\\\\slash/q\\\\\""},
      {"/資料/備份 😀/q", "\"/資料/備份 😀/q\"", "\"/資料/備份 😀/q\"", "\"/資料/備份 😀/q\""},
      {"/new\nline", nullptr, nullptr, nullptr},
      {"/tab\there", nullptr, nullptr, nullptr},
      {"/del\x7f", nullptr, nullptr, nullptr},
  };
  const QString refused = QStringLiteral("(refused)");
  const auto expected = [&](const char* text) { return text ? QString::fromUtf8(text) : refused; };
  for (const auto& c : cases) {
    const QString value = QString::fromUtf8(c.value);
    for (const auto& [kind, quoted] : {std::pair{UnitValue::Executable, c.executable},
                                       std::pair{UnitValue::Argument, c.argument},
                                       std::pair{UnitValue::Assignment, c.assignment}})
      EXPECT_EQ(QuoteUnitValue(value, kind).value_or(refused), expected(quoted))
          << c.value << " as kind " << static_cast<int>(kind);
  }
  // A name byte that is not text (a lone surrogate) cannot be written into a unit file.
  EXPECT_FALSE(QuoteUnitValue(QStringLiteral("/q") + QChar(0xDC80), UnitValue::Argument));
}

TEST(ServiceUnitTest, TheUnitRunsTheServiceWithItsDataFolder) {
  const std::optional<QString> text =
      ServiceUnitText(QStringLiteral("/opt/my apps/quorvane"), QStringLiteral("/data/50% off"));
  ASSERT_TRUE(text);
  for (const char* line : {"\n[Service]\n", "\nExecStart=\"/opt/my apps/quorvane\" --service\n",
                           "\nEnvironment=\"QUORVANE_HOME=/data/50%% off\"\n",
                           "\nRestart=on-failure\n", "\n[Install]\nWantedBy=default.target\n"})
    EXPECT_TRUE(text->contains(QString::fromUtf8(line))) << line << "\n" << text->toStdString();
  EXPECT_TRUE(text->startsWith(QStringLiteral("[Unit]\n")));

  const std::optional<QString> plain = ServiceUnitText(QStringLiteral("/q"), QString());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->contains(QStringLiteral("Environment=")));
  // systemd runs no program whose path holds a quote: env runs it instead.
  const std::optional<QString> quoted = ServiceUnitText(QStringLiteral("/it's/$q"), QString());
  ASSERT_TRUE(quoted);
  EXPECT_TRUE(
      quoted->contains(QStringLiteral("\nExecStart=/usr/bin/env \"/it's/$$q\" --service\n")))
      << quoted->toStdString();
  EXPECT_FALSE(ServiceUnitText(QStringLiteral("/q"), QStringLiteral("/a\nb")));
  EXPECT_FALSE(ServiceUnitText(QStringLiteral("/q\r"), QString()));
}

// The unit file lives under XDG_CONFIG_HOME (the test's own), written whole and removed.
TEST(ServiceUnitTest, WritingAndRemovingTheUnitFile) {
  const QString path = ServiceUnitPath();
  EXPECT_EQ(path, qEnvironmentVariable("XDG_CONFIG_HOME") +
                      QStringLiteral("/systemd/user/quorvane.service"));
  QFile::remove(path);
  EXPECT_FALSE(ServiceUnitExists());

  EXPECT_EQ(SetServiceUnit(true).result, ServiceUnitChange::Result::Written);
  ASSERT_TRUE(ServiceUnitExists());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_EQ(text, ServiceUnitText(ProgramPath(), DataFolder()).value_or(QString()));

  EXPECT_EQ(SetServiceUnit(false).result, ServiceUnitChange::Result::Removed);
  EXPECT_FALSE(ServiceUnitExists());
  EXPECT_EQ(SetServiceUnit(false).result, ServiceUnitChange::Result::Removed);
}

TEST(ServiceUnitTest, AUnitForAnotherProgramIsTold) {
  const QString path = ServiceUnitPath();
  QFile::remove(path);
  EXPECT_FALSE(ServiceUnitNamesOtherProgram());  // no unit
  ASSERT_EQ(SetServiceUnit(true).result, ServiceUnitChange::Result::Written);
  EXPECT_FALSE(ServiceUnitNamesOtherProgram());
  EXPECT_TRUE(IsRunningProgram(ServiceUnitProgram()));

  // A build folder's program, and paths that need quoting or /usr/bin/env, read back as written.
  for (const char* other : {"/work/build/quorvane", "/home/u/my apps/100%/$x/quorvane", "/a\"b/q",
                            "/back\\slash/$HOME/q"}) {
    const std::optional<QString> text = ServiceUnitText(QString::fromUtf8(other), DataFolder());
    ASSERT_TRUE(text) << other;
    ASSERT_EQ(WriteFileAtomically(path, text->toUtf8()), 0);
    EXPECT_EQ(ServiceUnitProgram(), QString::fromUtf8(other));
    EXPECT_TRUE(ServiceUnitNamesOtherProgram()) << other;
  }
  // A unit of no known form starts no program this one is.
  for (const QByteArray& bytes : {QByteArray("[Service]\n"), QByteArray("ExecStart=\"\xff"),
                                  QByteArray("ExecStart=/usr/bin/env\n")}) {
    ASSERT_EQ(WriteFileAtomically(path, bytes), 0);
    EXPECT_TRUE(ServiceUnitNamesOtherProgram()) << bytes.constData();
  }
  QFile::remove(path);
}

}  // namespace
}  // namespace qv
