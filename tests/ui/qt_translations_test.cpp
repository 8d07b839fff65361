#include "ui/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "support/test_env.h"

namespace qv::ui {
namespace {

// Qt's standard buttons and a text box's context menu speak the program's language.
TEST(QtTranslationsTest, StandardButtonsAndTextMenusAreInTraditionalChinese) {
  ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()))
      << "Qt's translations (qt6-translations-l10n) are missing";
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("確定"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  QLineEdit edit;
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("複製")))
      << texts.join(QLatin1Char('|')).toStdString();
  // Other tests see Qt's own texts as before.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

}  // namespace
}  // namespace qv::ui
