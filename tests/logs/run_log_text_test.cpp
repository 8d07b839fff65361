/*
 * Checks how a log file is turned into text for display. Raw bytes are written to a file and read
 * back through ReadRunLogText, whose result carries the text, a truncation flag and an errno value
 * that is 0 on success. A byte-order mark selects UTF-16, other content is read as UTF-8, and CRLF
 * becomes a plain newline.
 */
#include "logs/run_log_text.h"

#include <QDir>
#include <QFile>
#include <cerrno>

#include "logs/run_log.h"
#include "support/test_env.h"

namespace qv {
namespace {

class RunLogTextTest : public test::DataFolderTest {
 protected:
  // Truncating lets each case reuse the same path. The file is closed when f goes out of scope, so
  // the bytes are on disk before the reader opens it.
  QString Write(const QByteArray& bytes) {
    const QString path = Path(QStringLiteral("log.txt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
};

TEST_F(RunLogTextTest, ReadsEveryFormAFileMayHave) {
  const QByteArray twoLines = "\xFF\xFE" + RunLog::Encode(QStringLiteral("備份檔案 a.txt")) +
                              RunLog::Encode(QStringLiteral("結束"));
  struct Case {
    const char* what;
    QByteArray bytes;
    // Counted in bytes. Six bytes against a limit of 4 give "abcd" and set the flag; exactly four
    // bytes leave it unset.
    qint64 limit;
    QString text;
    bool truncated;
  } cases[] = {
      {"the program's own log", twoLines, kShownLogBytes, QStringLiteral("備份檔案 a.txt\n結束\n"),
       false},
      {"a cut-off last byte", twoLines + "x", kShownLogBytes,
       QStringLiteral("備份檔案 a.txt\n結束\n"), false},
      {"only a byte-order mark", "\xFF\xFE", kShownLogBytes, QString(), false},
      {"UTF-8 without a mark", "line\r\nzwei \xC3\xA4\n", kShownLogBytes,
       QStringLiteral("line\nzwei ä\n"), false},
      {"bytes that are no text", QByteArray("\x80\xFF\x00z", 4), kShownLogBytes,
       QStringLiteral("\uFFFD\uFFFD") + QChar(0) + QStringLiteral("z"), false},
      {"longer than shown", "abcdef", 4, QStringLiteral("abcd"), true},
      {"exactly as long as shown", "abcd", 4, QStringLiteral("abcd"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunLogText read = ReadRunLogText(Write(c.bytes), c.limit);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.truncated, c.truncated);
  }
}

TEST_F(RunLogTextTest, WhatIsNoFileIsAnError) {
  EXPECT_EQ(ReadRunLogText(Path(QStringLiteral("missing.txt"))).error, ENOENT);
  QDir().mkpath(Path(QStringLiteral("folder")));
  EXPECT_EQ(ReadRunLogText(Path(QStringLiteral("folder"))).error, EISDIR);
  // A device such as this never ends, so it is refused by its kind instead of being read up to the
  // limit.
  EXPECT_EQ(ReadRunLogText(QStringLiteral("/dev/zero")).error, EINVAL);
}

}  // namespace
}  // namespace qv
