// The file dialogs show modification times in the program's date form and name folders and
// small sizes in Traditional Chinese.
#include "ui/file_dialogs.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>

#include "support/test_env.h"
#include "util/locale_text.h"

namespace qv::ui {
namespace {

class FileDialogsTest : public test::DataFolderTest {};

TEST_F(FileDialogsTest, TimesReadInTheProgramsFormAndFoldersAreNamed) {
  const QString file = WriteFile(QStringLiteral("list/jobs.rtm"), "x");
  QDir().mkpath(Path(QStringLiteral("list/文件")));
  // An afternoon hour is needed to show the twelve-hour form: 18:50:07 must read 下午 06:50:07
  // below.
  const QDateTime afternoon(QDate(2026, 1, 18), QTime(18, 50, 7));
  {
    QFile f(file);
    // Qt sets a file time through an open handle, so the file is opened first.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(afternoon, QFileDevice::FileModificationTime));
  }
  QFileDialog dialog(nullptr, QStringLiteral("載入備份設定檔案"), Path(QStringLiteral("list")));
  PrepareFileDialog(dialog);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  dialog.show();
  QAbstractProxyModel* shown = dialog.proxyModel();
  auto* files = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(files, nullptr);
  // Paths are looked up in the file system model but read through the dialog's proxy, so the
  // checks see the text as shown. Column 1 is the size, 2 the type and 3 the modification time.
  const auto text = [&](const QString& path, int column) {
    return shown->mapFromSource(files->index(path, column)).data().toString();
  };
  // The model gathers file details in the background, so the cell can still be empty right after
  // show().
  QTRY_VERIFY(!text(file, 3).isEmpty());
  EXPECT_EQ(text(file, 3), GeneralDateText(afternoon));
  EXPECT_TRUE(text(file, 3).contains(QStringLiteral("下午 06:50:07")));
  EXPECT_EQ(text(file, 1), QStringLiteral("1 位元組"));
  QTRY_VERIFY(!text(Path(QStringLiteral("list/文件")), 2).isEmpty());
  EXPECT_EQ(text(Path(QStringLiteral("list/文件")), 2), QStringLiteral("資料夾"));
  dialog.hide();
}

}  // namespace
}  // namespace qv::ui
