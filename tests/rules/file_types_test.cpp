/*
 * Loads file-type lists from FileType.txt into a table, saves them back and compares table and
 * file. The tests share a fixture whose table starts with the all-files list; a load keeps that
 * entry first and puts the file's lists after it, and a save leaves it out. The save tests load
 * first, then edit the table. The file is in the system code page, so expected text is converted
 * before bytes are compared.
 */
#include "rules/file_types.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rules/default_files.h"
#include "support/test_env.h"
#include "util/text_codec.h"

namespace qv {
namespace {

using ::testing::_;

class FileTypesTest : public test::DataFolderTest {
 protected:
  QStringList Names() const {
    QStringList names;
    for (const FileTypeList& l : table) names << l.Name;
    return names;
  }

  std::vector<FileTypeList> table = {AllFilesList()};
};

TEST_F(FileTypesTest, MissingFileGetsTheNineBuiltInLists) {
  LoadFileTypeLists(table);
  const QByteArray bytes = ReadFile("FileType.txt");
  EXPECT_EQ(bytes, BuiltInFile("FILEFILTERS"));
  // Line breaks stand between lists, not after the last one: nine lists give eight.
  EXPECT_EQ(bytes.count("\r\n"), 8);
  EXPECT_FALSE(bytes.endsWith("\n"));
  EXPECT_TRUE(bytes.startsWith(ToSystemCodePage(QStringLiteral("文書檔案\t*.txt;*.rtf;"))));
  EXPECT_TRUE(bytes.endsWith(ToSystemCodePage(
      QStringLiteral("系統暫存檔\t*.tmp;*._mp;*.bak;*.old;*.log;*.chk;*.gid;*~"))));
  EXPECT_EQ(Names(), QStringList({"所有檔案", "文書檔案", "執行檔案", "網頁檔案", "圖片檔案",
                                  "壓縮檔案", "聲音檔案", "影片檔案", "光碟映像檔", "系統暫存檔"}));
  EXPECT_EQ(table[0].Patterns, QStringLiteral("*.*"));
  // The lists take in today's formats too.
  const std::pair<int, const char*> wanted[] = {{1, "*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp;"},
                                                {4, "*.webp;*.heic;"},
                                                {6, "*.flac;*.opus;"},
                                                {7, "*.mp4;*.mkv;*.webm;"}};
  for (const auto& [list, patterns] : wanted)
    EXPECT_TRUE(table[list].Patterns.contains(QString::fromUtf8(patterns))) << patterns;
}

// A file with one list gives two entries; it is not topped up with the other built-in lists.
TEST_F(FileTypesTest, AnExistingFileIsNeverRewritten) {
  const QByteArray earlier = ToSystemCodePage(QStringLiteral("影片檔案\t*.mpg;*.avi"));
  WriteFile("FileType.txt", earlier);
  LoadFileTypeLists(table);
  EXPECT_EQ(ReadFile("FileType.txt"), earlier);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1].Patterns, QStringLiteral("*.mpg;*.avi"));
}

// A line counts only if it has a tab: the name stands before the first, the patterns run to the
// second or to the line end. Spaces, empty parts and repeated names are kept. Six lines, one
// without a tab, give five lists plus the all-files entry.
TEST_F(FileTypesTest, LinesAreTakenAsTheyStand) {
  WriteFile("FileType.txt", ToSystemCodePage(QStringLiteral("Docs\t*.doc; *.txt\r\n"
                                                            "no tab here\r\n"
                                                            " Spaced \t *.a \tafter second tab\r\n"
                                                            "Empty\t\n"
                                                            "\t*.x\r\n"
                                                            "Docs\t*.dup")));
  LoadFileTypeLists(table);
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(Names(), QStringList({"所有檔案", "Docs", " Spaced ", "Empty", "", "Docs"}));
  EXPECT_EQ(table[1].Patterns, QStringLiteral("*.doc; *.txt"));
  EXPECT_EQ(table[2].Patterns, QStringLiteral(" *.a "));
  EXPECT_EQ(table[3].Patterns, QString());

  // An empty file is read as it is: only the built-in list.
  WriteFile("FileType.txt", "");
  // A second load replaces the file's lists instead of adding to them: six entries become one.
  LoadFileTypeLists(table);
  EXPECT_EQ(Names(), QStringList{"所有檔案"});
}

TEST_F(FileTypesTest, SaveSkipsTheBuiltInAndEmptyLists) {
  WriteFile("FileType.txt",
            ToSystemCodePage(QStringLiteral("A\t*.a\r\nno tab\r\nB\t*.b\r\nC\t*.c\r\n")));
  LoadFileTypeLists(table);
  table[2].Patterns.clear();  // emptied in the editor
  table[3].Name.clear();      // deleted in the editor
  // Patterns come first here, then the name. A tab separates fields in the file, so the save
  // writes this one as a space.
  table.push_back({QStringLiteral("*.n\tx"), QStringLiteral("新")});
  // B has lost its patterns and C its name, so only A and 新 are written, each line with a closing
  // break.
  ASSERT_TRUE(SaveFileTypeLists(table).ok());
  EXPECT_EQ(ReadFile("FileType.txt"), ToSystemCodePage(QStringLiteral("A\t*.a\r\n新\t*.n x\r\n")));
  LoadFileTypeLists(table);
  EXPECT_EQ(Names(), QStringList({"所有檔案", "A", "新"}));
}

TEST_F(FileTypesTest, SaveFailureIsReturnedAndKeepsTheTable) {
  LoadFileTypeLists(table);
  // The load has just created this file, and no folder of that name can be made while it stands.
  QFile::remove(Path("FileType.txt"));
  QDir().mkpath(Path("FileType.txt/x"));  // a folder in the way cannot be replaced
  test::MockPrompter prompter;
  EXPECT_CALL(prompter, ShowMessage(_, _)).Times(0);  // the editor shows it (its own test)
  table[1].Name = QStringLiteral("改過");
  const SysError error = SaveFileTypeLists(table);
  EXPECT_FALSE(error.ok());
  EXPECT_TRUE(error.text().startsWith(QStringLiteral("錯誤："))) << error.text().toStdString();
  EXPECT_EQ(table.size(), 10u);
  EXPECT_EQ(table[1].Name, QStringLiteral("改過"));
}

// Unlike a missing file, a folder in its place brings in none of the nine lists.
TEST_F(FileTypesTest, UnreadableFileLeavesTheBuiltInListOnly) {
  QDir().mkpath(Path("FileType.txt/x"));
  LoadFileTypeLists(table);
  EXPECT_EQ(Names(), QStringList{"所有檔案"});
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Each line is a valid list, so only the limit cuts the count: 10000 of 30000 are kept.
TEST_F(FileTypesTest, AHugeFileOfTinyListsIsReadOnlyUpToTheLimit) {
  QByteArray text;
  for (int i = 0; i < 30000; ++i) text += "n\t*\r\n";
  WriteFile(QStringLiteral("FileType.txt"), text);
  LoadFileTypeLists(table);
  EXPECT_EQ(table.size(), 10001u);  // the built-in list, then the file's
}

}  // namespace
}  // namespace qv
