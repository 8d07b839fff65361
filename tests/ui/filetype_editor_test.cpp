/*
 * Tests the editor for named lists of file patterns: LvFFs shows the lists, and a frame holds the
 * name and patterns of the one being worked on. Changes travel in two stages: btnFFSave moves the
 * frame into fileTypes, and btnDone writes fileTypes to FileType.txt. CurrentList is an index into
 * fileTypes and not a row number, and the two differ once a list has been deleted. Tests use
 * click() to respect a button's enabled state, and call a _Click method directly to reach the
 * handler behind a disabled button.
 */
#include "ui/filetype_editor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "rules/file_types.h"
#include "support/test_env.h"
#include "ui/editor_test_util.h"
#include "util/error_text.h"
#include "util/text_codec.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using ui::FrmFFEdit;

class FileTypeEditorTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    prompter = std::make_unique<NiceMock<test::MockPrompter>>();
    WriteFile(QStringLiteral("FileType.txt"), kFile);
    // Loaded lists follow the built-in one, so the three lines of kFile take indexes 1 to 3. The
    // window opens on this same vector, which tests read to see what was stored.
    LoadFileTypeLists(fileTypes);
    editor = std::make_unique<FrmFFEdit>(fileTypes);
    test::ShowWindow(editor.get());
  }
  void TearDown() override {
    // The window is destroyed while fileTypes and the prompter still exist.
    editor.reset();
    prompter.reset();
    test::DataFolderTest::TearDown();
  }
  // Reads the patterns shown in the frame, which may differ from fileTypes until btnFFSave is
  // clicked.
  QStringList Patterns() const {
    QStringList out;
    for (int r = 0; r < editor->LvExts->RowCount(); ++r) out << editor->LvExts->Text(r);
    return out;
  }
  void AddPattern(const QString& text) {
    editor->txtExt->setText(text);
    editor->btnExtAdd->click();
  }

  // The blank before "*.png" is deliberate input: a pattern from the file keeps it through loading
  // and saving.
  const QByteArray kFile = ToSystemCodePage(
      QStringLiteral("文書\t*.txt;*.doc\r\n圖片\t*.jpg; *.png\r\n聲音\t*.mp3\r\n"));
  std::unique_ptr<NiceMock<test::MockPrompter>> prompter;
  std::vector<FileTypeList> fileTypes = {AllFilesList()};
  std::unique_ptr<FrmFFEdit> editor;
};

TEST_F(FileTypeEditorTest, OpensOnRowOneWithTheFrameClosed) {
  ASSERT_EQ(editor->LvFFs->RowCount(), 4);
  EXPECT_EQ(editor->LvFFs->Text(0), QStringLiteral("所有檔案"));
  // Row 1 is selected but its list is not loaded: CurrentList is still 0, the built-in list, so
  // editing and deleting are off until a row is clicked.
  EXPECT_EQ(editor->LvFFs->SelectedRow(), 1);
  EXPECT_EQ(editor->CurrentList, 0);
  EXPECT_FALSE(editor->Editing());
  EXPECT_FALSE(editor->fraFF->isVisible());
  EXPECT_FALSE(editor->btnEditFF->isEnabled());
  EXPECT_FALSE(editor->btnDelFF->isEnabled());
  EXPECT_FALSE(editor->btnExtDel->isEnabled());
}

// The pattern list shows its whole column: no sideways scrolling.
TEST_F(FileTypeEditorTest, ThePatternListIsAsWideAsItsColumn) {
  editor->fraFF->show();
  QApplication::processEvents();
  EXPECT_GE(editor->LvExts->viewport()->width(), editor->LvExts->columnWidth(0));
  EXPECT_EQ(editor->LvExts->horizontalScrollBar()->maximum(), 0);
}

TEST_F(FileTypeEditorTest, BuiltInRowCannotBeEditedOrDeleted) {
  test::ClickRow(editor->LvFFs, 2);
  EXPECT_TRUE(editor->btnEditFF->isEnabled());
  EXPECT_EQ(editor->txtDesc->text(), QStringLiteral("圖片"));
  test::ClickRow(editor->LvFFs, 0);
  EXPECT_EQ(editor->CurrentList, 0);
  EXPECT_FALSE(editor->btnEditFF->isEnabled());
  EXPECT_FALSE(editor->btnDelFF->isEnabled());
  test::DoubleClickRow(editor->LvFFs, 0);
  EXPECT_FALSE(editor->Editing());
  EXPECT_CALL(*prompter, Beep(kBeepInformation));
  // Called directly because the button is disabled. The handler has its own check and answers with
  // a beep, leaving all four rows.
  editor->btnDelFF_Click();
  EXPECT_EQ(editor->LvFFs->RowCount(), 4);
}

TEST_F(FileTypeEditorTest, PatternsKeepTheirBlanksAndAddingReplacesWithoutRegardToCase) {
  test::DoubleClickRow(editor->LvFFs, 2);
  ASSERT_TRUE(editor->Editing());
  // The text is split at ";" alone, so "*.jpg; *.png" gives a second pattern that begins with a
  // blank.
  EXPECT_EQ(Patterns(), (QStringList{QStringLiteral("*.jpg"), QStringLiteral(" *.png")}));
  EXPECT_FALSE(editor->Dirty());

  // Typed text is trimmed, unlike text from the file. "*.JPG" then matches "*.jpg" and takes its
  // place in the same row, so no second entry appears.
  AddPattern(QStringLiteral("  *.JPG "));
  EXPECT_EQ(Patterns(), (QStringList{QStringLiteral("*.JPG"), QStringLiteral(" *.png")}));
  EXPECT_TRUE(editor->Dirty());
  EXPECT_TRUE(editor->txtExt->text().isEmpty());
  AddPattern(QStringLiteral("*.gif"));
  EXPECT_EQ(Patterns().size(), 3);

  // Refused: nothing added, the text stays.
  EXPECT_CALL(*prompter, Beep(kBeepInformation)).Times(3);
  for (const QString& bad :
       {QStringLiteral("c:*.x"), QStringLiteral("a\\b"), QStringLiteral("  ")}) {
    AddPattern(bad);
    EXPECT_EQ(editor->txtExt->text(), bad);
  }
  EXPECT_EQ(Patterns().size(), 3);

  editor->btnFFSave->click();
  // Patterns are joined with ";" and nothing else; the blank after the first one belongs to "
  // *.png".
  EXPECT_EQ(fileTypes[2].Patterns, QStringLiteral("*.JPG; *.png;*.gif"));
  EXPECT_FALSE(editor->Editing());
}

TEST_F(FileTypeEditorTest, ClickingPatternRowDoesNotCountAsAnEdit) {
  test::DoubleClickRow(editor->LvFFs, 1);
  ASSERT_FALSE(editor->Dirty());
  test::ClickRow(editor->LvExts, 1);
  // The click copies the pattern into the box, and that change of text must not mark the list as
  // edited.
  EXPECT_EQ(editor->txtExt->text(), QStringLiteral("*.doc"));
  EXPECT_FALSE(editor->Dirty());
  EXPECT_TRUE(editor->btnExtDel->isEnabled());
}

TEST_F(FileTypeEditorTest, NewListKeepsItsProposedName) {
  editor->btnNewFF->click();
  EXPECT_TRUE(editor->Editing());
  // -1 marks a list that has no place in fileTypes yet. Saving appends it, and CurrentList becomes
  // 4.
  EXPECT_EQ(editor->CurrentList, -1);
  EXPECT_FALSE(editor->btnFFSave->isEnabled());  // no pattern yet
  AddPattern(QStringLiteral("*.iso"));
  ASSERT_TRUE(editor->btnFFSave->isEnabled());
  editor->btnFFSave->click();
  ASSERT_EQ(fileTypes.size(), 5u);
  EXPECT_EQ(fileTypes[4].Name, QStringLiteral("請輸入新的名稱"));
  EXPECT_EQ(fileTypes[4].Patterns, QStringLiteral("*.iso"));
  EXPECT_EQ(editor->LvFFs->RowCount(), 5);
  EXPECT_EQ(editor->LvFFs->Text(4), QStringLiteral("請輸入新的名稱"));
  // The selection does not follow the new list: row 0 is selected while CurrentList is 4.
  EXPECT_EQ(editor->LvFFs->SelectedRow(), 0);
  EXPECT_EQ(editor->CurrentList, 4);
}

TEST_F(FileTypeEditorTest, ListWithoutPatternsCannotBeStored) {
  test::DoubleClickRow(editor->LvFFs, 3);
  ASSERT_EQ(Patterns().size(), 1);
  test::ClickRow(editor->LvExts, 0);
  editor->btnExtDel->click();
  // The removed pattern stays in the box, ready to be added again.
  EXPECT_EQ(editor->txtExt->text(), QStringLiteral("*.mp3"));
  EXPECT_EQ(editor->LvExts->RowCount(), 0);
  EXPECT_FALSE(editor->btnExtDel->isEnabled());
  EXPECT_FALSE(editor->btnFFSave->isEnabled());
  EXPECT_CALL(*prompter, Beep(kBeepInformation));
  // Goes past the disabled button; the handler refuses an empty list too, and the stored "*.mp3"
  // survives.
  editor->btnFFSave_Click();
  EXPECT_EQ(fileTypes[3].Patterns, QStringLiteral("*.mp3"));
}

TEST_F(FileTypeEditorTest, RowsStandForTheirListsAfterDeletions) {
  test::ClickRow(editor->LvFFs, 2);
  editor->btnDelFF->click();  // 圖片
  ASSERT_EQ(editor->LvFFs->RowCount(), 3);
  // Deleting empties the entry but keeps its slot, so later lists keep their indexes. 聲音 moves up
  // from row 3 to row 2 and is still fileTypes[3].
  EXPECT_TRUE(fileTypes[2].Name.isEmpty());
  EXPECT_EQ(editor->LvFFs->SelectedRow(), 1);
  // The row that moved into the deleted row's place shows its own list.
  test::ClickRow(editor->LvFFs, 2);
  EXPECT_EQ(editor->txtDesc->text(), QStringLiteral("聲音"));
  EXPECT_EQ(editor->CurrentList, 3);
  test::DoubleClickRow(editor->LvFFs, 2);
  editor->txtDesc->setText(QStringLiteral("音樂"));
  editor->btnFFSave->click();
  EXPECT_EQ(fileTypes[3].Name, QStringLiteral("音樂"));
  EXPECT_EQ(editor->LvFFs->Text(2), QStringLiteral("音樂"));
  EXPECT_TRUE(fileTypes[2].Name.isEmpty());
}

TEST_F(FileTypeEditorTest, DeletingTheListBeingEditedDoesNotBringItBack) {
  test::DoubleClickRow(editor->LvFFs, 1);
  editor->txtDesc->setText(QStringLiteral("改名"));
  editor->btnDelFF->click();
  // Deleting also ends the edit and clears the changed state. Otherwise Done would ask about the
  // renamed list and could store it again.
  EXPECT_FALSE(editor->Editing());
  EXPECT_FALSE(editor->Dirty());
  EXPECT_NE(editor->CurrentList, 1);
  EXPECT_CALL(*prompter, AskYesNo(_, _)).Times(0);
  editor->btnDone->click();
  // The emptied slot is skipped when the file is written and leaves no blank line.
  EXPECT_EQ(FromSystemCodePage(ReadFile(QStringLiteral("FileType.txt"))),
            QStringLiteral("圖片\t*.jpg; *.png\r\n聲音\t*.mp3\r\n"));
}

TEST_F(FileTypeEditorTest, UnsavedChangesAskBeforeLoadingAnotherList) {
  test::DoubleClickRow(editor->LvFFs, 1);
  editor->txtDesc->setText(QStringLiteral("文件"));
  // The question uses the new name from the box. Yes stores the edit in fileTypes[1] before the
  // clicked list replaces it in the frame.
  EXPECT_CALL(*prompter, AskYesNo(QStringLiteral("您確定要儲存已經變更過的「文件」副檔名清單嗎？"),
                                  MsgIcon::Question))
      .WillOnce(Return(true));
  test::ClickRow(editor->LvFFs, 3);
  EXPECT_EQ(fileTypes[1].Name, QStringLiteral("文件"));
  EXPECT_EQ(editor->txtDesc->text(), QStringLiteral("聲音"));
}

TEST_F(FileTypeEditorTest, CancelLeavesTheFileAsItWas) {
  test::ClickRow(editor->LvFFs, 1);
  editor->btnDelFF->click();
  editor->btnDelFF->click();
  editor->btnCancel->click();
  // Deletions change only the lists in memory until Done, so the file keeps its bytes.
  EXPECT_EQ(ReadFile(QStringLiteral("FileType.txt")), kFile);
}

TEST_F(FileTypeEditorTest, DoneAsksAboutPendingChangesAndSaves) {
  test::DoubleClickRow(editor->LvFFs, 3);
  AddPattern(QStringLiteral("*.ogg"));
  // The name is unchanged here, so the question is about overwriting the stored list. Yes stores
  // the frame first, and the file then includes "*.ogg".
  EXPECT_CALL(*prompter, AskYesNo(QStringLiteral("聲音 已經存在於您的副檔名清單中，要覆蓋它嗎？"),
                                  MsgIcon::Question))
      .WillOnce(Return(true));
  editor->btnDone->click();
  EXPECT_EQ(FromSystemCodePage(ReadFile(QStringLiteral("FileType.txt"))),
            QStringLiteral("文書\t*.txt;*.doc\r\n圖片\t*.jpg; *.png\r\n聲音\t*.mp3;*.ogg\r\n"));
}

TEST_F(FileTypeEditorTest, DoneShowsAFailedSaveAndCloses) {
  QFile::remove(Path(QStringLiteral("FileType.txt")));
  QDir().mkpath(Path(QStringLiteral("FileType.txt/x")));  // a folder in the way
  // The test runs into the same failure itself to learn the error code, so the expected message
  // fits the system it runs on.
  const SysError error = SaveFileTypeLists(fileTypes);
  ASSERT_FALSE(error.ok());
  const QString shown =
      QStringLiteral("副檔名清單無法儲存\r\n錯誤代碼：") + ApiErrorText(error.code());
  EXPECT_TRUE(shown.startsWith(QStringLiteral("副檔名清單無法儲存\r\n錯誤代碼：錯誤：")));
  EXPECT_CALL(*prompter, ShowMessage(shown, MsgIcon::Critical));
  editor->btnDone->click();
  // A failed save is reported, but the dialog still closes as accepted.
  EXPECT_EQ(editor->result(), QDialog::Accepted);
}

TEST_F(FileTypeEditorTest, CancellingAnEditKeepsTheTable) {
  test::DoubleClickRow(editor->LvFFs, 3);
  AddPattern(QStringLiteral("*.ogg"));
  editor->btnFFCancel->click();
  EXPECT_FALSE(editor->Editing());
  EXPECT_FALSE(editor->Dirty());
  // The added pattern was only in the frame, so dropping the edit leaves the stored list alone.
  EXPECT_EQ(fileTypes[3].Patterns, QStringLiteral("*.mp3"));
  // Cancelling a new list loads the selected row's list.
  editor->btnNewFF->click();
  editor->btnFFCancel->click();
  // btnNewFF had set CurrentList to -1; cancelling returns to the list of row 3, which is still
  // selected.
  EXPECT_EQ(editor->CurrentList, 3);
}

}  // namespace
}  // namespace qv
