#include "ui/window_prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "support/test_env.h"

namespace qv::ui {
namespace {

// Enter answers the question with its default button: Yes for the program's questions, No
// for the one that guards a mirror run's deletions.
TEST(WindowPrompterTest, EnterGivesTheDefaultAnswer) {
  WindowPrompter prompter;
  const auto pressEnter = [] {
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          QTest::keyClick(box, Qt::Key_Return);
          return;
        }
      }
    });
  };
  pressEnter();
  EXPECT_TRUE(prompter.AskYesNo(QStringLiteral("?"), MsgIcon::Question));
  pressEnter();
  EXPECT_FALSE(prompter.AskYesNoDefaultNo(QStringLiteral("?"), MsgIcon::Exclamation));
}

}  // namespace
}  // namespace qv::ui
