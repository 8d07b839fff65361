/*
 * Checks the window that lists date tags with their current values and builds a pattern from them.
 * The fixture stops the clock at 14:09:05 on 3 May 2007 and shows a new window for each test, so
 * the expected dates and times follow from that moment. One test reads the table and texts as
 * opened; the other drives row clicks, copying, clearing and typing.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/backup_job.h"
#include "support/test_env.h"
#include "ui/date_tag_help.h"
#include "ui/editor_test_util.h"

namespace qv {
namespace {

using ui::FrmHelp;

class DateTagHelpTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    // Set before the window is built, because the values shown at opening are taken from the
    // clock.
    clock.emplace(QDateTime(QDate(2007, 5, 3), QTime(14, 9, 5)));
    help = std::make_unique<FrmHelp>();
    test::ShowWindow(help.get());
  }
  void TearDown() override {
    // The window goes first, while the stopped clock and the data folder are still there.
    help.reset();
    clock.reset();
    test::DataFolderTest::TearDown();
  }
  int RowOf(const QString& tag) const {
    for (int r = 0; r < help->LvTag->RowCount(); ++r)
      if (help->LvTag->Text(r) == tag) return r;
    return -1;
  }
  std::optional<test::FakeClock> clock;
  std::unique_ptr<FrmHelp> help;
};

TEST_F(DateTagHelpTest, TagsWithTheirValuesAtOpening) {
  EXPECT_EQ(help->windowTitle(), QStringLiteral("設定日期標籤"));
  ASSERT_EQ(help->LvTag->RowCount(), 22);
  const struct {
    int row;
    QString tag, meaning, value;
  } rows[] = {{0, QStringLiteral("<y>"), QStringLiteral("年"), QStringLiteral("2007")},
              {1, QStringLiteral("<yy>"), QStringLiteral("年"), QStringLiteral("07")},
              {4, {}, {}, {}},
              {6, QStringLiteral("<mm>"), QStringLiteral("月"), QStringLiteral("05")},
              {13, QStringLiteral("<hh>"), QStringLiteral("時"), QStringLiteral("14")},
              {16, QStringLiteral("<nn>"), QStringLiteral("分"), QStringLiteral("09")},
              {19, QStringLiteral("<ss>"), QStringLiteral("秒"), QStringLiteral("05")},
              {20, {}, {}, {}},
              {21, QStringLiteral("<day>"), QStringLiteral("週"), {}}};
  for (const auto& r : rows) {
    EXPECT_EQ(help->LvTag->Text(r.row, 0), r.tag) << r.row;
    EXPECT_EQ(help->LvTag->Text(r.row, 1), r.meaning) << r.row;
    // An empty value beside a tag means it is not compared here: the day tag in row 21 just has to
    // show something, which is checked after the loop. Separator rows have no tag, so their empty
    // value is compared.
    if (!r.value.isEmpty() || r.tag.isEmpty()) {
      EXPECT_EQ(help->LvTag->Text(r.row, 2), r.value) << r.row;
    }
  }
  EXPECT_FALSE(help->LvTag->Text(21, 2).isEmpty());
  // 07-05-03 is the stopped date with a two-digit year.
  const QString out =
      QStringLiteral("輸出：") + DefaultDestinationPath() + QStringLiteral("07-05-03/");
  EXPECT_TRUE(help->lblKey->text().contains(out)) << help->lblKey->text().toStdString();
  EXPECT_TRUE(help->lblKey->text().startsWith(
      QStringLiteral("假設你的資料夾要有時間格式您可以設定的參數如下：\r\n\r\n範例：")));
  EXPECT_FALSE(help->btnCopy->isEnabled());
  EXPECT_FALSE(help->btnClear->isEnabled());
}

TEST_F(DateTagHelpTest, BuildingAPattern) {
  // The yyyy tag gives 2007 and the mm tag gives 05, joined without a space to 200705.
  test::ClickRow(help->LvTag, RowOf(QStringLiteral("<yyyy>")));
  test::ClickRow(help->LvTag, RowOf(QStringLiteral("<mm>")));
  EXPECT_EQ(help->txtSel->text(), QStringLiteral("<yyyy><mm>"));
  EXPECT_EQ(help->txtTest->text(), QStringLiteral("200705"));
  EXPECT_TRUE(help->btnCopy->isEnabled());
  test::ClickRow(help->LvTag, 4);  // a separator row
  EXPECT_EQ(help->txtSel->text(), QStringLiteral("<yyyy><mm>"));

  help->btnCopy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<yyyy><mm>"));

  help->btnClear->click();
  EXPECT_TRUE(help->txtSel->text().isEmpty());
  EXPECT_TRUE(help->txtTest->text().isEmpty());
  EXPECT_FALSE(help->btnCopy->isEnabled());
  EXPECT_FALSE(help->btnClear->isEnabled());

  // Text outside the tags is kept as typed: the a stays and the hh tag becomes 14.
  QTest::keyClicks(help->txtSel, QStringLiteral("a<hh>"));
  EXPECT_EQ(help->txtTest->text(), QStringLiteral("a14"));
  help->txtSel->clear();
  EXPECT_FALSE(help->btnClear->isEnabled());
}

}  // namespace
}  // namespace qv
