#include "util/name_codec.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

namespace qv {
namespace {

// Byte strings that must come back exactly: valid UTF-8, names from other systems (Big5,
// Latin-1), and every kind of invalid sequence.
const QByteArray kNames[] = {
    QByteArray("plain.txt"),
    QByteArray("\xe5\x82\x99\xe4\xbb\xbd \xf0\x9f\x98\x80.doc"),  // 備份 and an emoji
    QByteArray("\xb3\xc6\xa5\xf7.txt"),                           // Big5 for 備份
    QByteArray("caf\xe9"),                                        // Latin-1
    QByteArray("\xc0\xaf"),                                       // overlong "/"
    QByteArray("\xed\xb2\x80"),                                   // U+DC80 written as UTF-8
    QByteArray("\xed\xa0\x80\xed\xb0\x80"),                       // a surrogate pair in UTF-8
    QByteArray("\xf4\x90\x80\x80"),                               // past U+10FFFF
    QByteArray("\xe5\x82"),                                       // cut short
    QByteArray("\x80\xff\xfe"),
    QByteArray(),
};

TEST(NameCodecTest, EveryByteStringComesBackExactly) {
  for (const QByteArray& bytes : kNames) {
    const QString text = NameFromBytes(bytes);
    EXPECT_EQ(NameToBytes(text), bytes) << bytes.toHex().constData();
    EXPECT_EQ(ToSystemCodePage(FromSystemCodePage(bytes)), bytes) << bytes.toHex().constData();
  }
  // Every single byte and every pair of bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      QByteArray bytes;
      bytes.append(static_cast<char>(a));
      if (b != 0) bytes.append(static_cast<char>(b));
      ASSERT_EQ(NameToBytes(NameFromBytes(bytes)), bytes) << a << " " << b;
    }
  }
}

TEST(NameCodecTest, ValidUtf8ReadsAsItsTextAndInvalidBytesAsEscapes) {
  const QByteArray valid("\xe5\x82\x99\xe4\xbb\xbd \xf0\x9f\x98\x80");
  EXPECT_EQ(NameFromBytes(valid), QString::fromUtf8(valid));
  EXPECT_FALSE(HasEscapedBytes(NameFromBytes(valid)));

  const QString big5 = NameFromBytes(QByteArray("\xb3\xc6x"));
  ASSERT_EQ(big5.size(), 3);
  EXPECT_EQ(big5[0].unicode(), 0xDCB3);
  EXPECT_EQ(big5[1].unicode(), 0xDCC6);
  EXPECT_TRUE(HasEscapedBytes(big5));
  // Two names that differ only in undecodable bytes stay two names.
  EXPECT_NE(NameFromBytes(QByteArray("\xb3")), NameFromBytes(QByteArray("\xb4")));
}

TEST(NameCodecTest, ReadableFormShowsEscapedBytesAsHex) {
  EXPECT_EQ(ReadableName(NameFromBytes(QByteArray("/d/\xb3\xc6.txt"))),
            QStringLiteral("/d/\\xB3\\xC6.txt"));
  const QString plain = QStringLiteral("/d/備份.txt");
  EXPECT_EQ(ReadableName(plain), plain);
  // A lone surrogate that no name produces is written as U+FFFD.
  EXPECT_EQ(NameToBytes(QString(QChar(0xD800))), QByteArray("\xef\xbf\xbd"));
}

}  // namespace
}  // namespace qv
