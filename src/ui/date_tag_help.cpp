/*
 * Teaches the date tags in one window: a table of tags with their values, an explanation, and a
 * field for building a pattern. A click on a table row adds its tag to the field, and each change
 * of that field expands the pattern again and switches the copy and clear buttons. The table and
 * the explanation are filled once in the constructor, so their values stay at the opening time
 * while the pattern's example is computed anew on each edit.
 */
#include "ui/date_tag_help.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/backup_job.h"
#include "paths/date_tags.h"
#include "ui/editor_list.h"

namespace qv::ui {
namespace {

struct TagGroup {
  QStringList tags;
  QString meaning;
};

// The seven groups hold 16 tags; with a blank row between groups the table has 16 + 6 = 22 rows.
QList<TagGroup> TagGroups() {
  return {{{QStringLiteral("<y>"), QStringLiteral("<yy>"), QStringLiteral("<yyyy>"),
            QStringLiteral("<year>")},
           QStringLiteral("年")},
          {{QStringLiteral("<m>"), QStringLiteral("<mm>"), QStringLiteral("<month>")},
           QStringLiteral("月")},
          {{QStringLiteral("<d>"), QStringLiteral("<dd>")}, QStringLiteral("日")},
          {{QStringLiteral("<h>"), QStringLiteral("<hh>")}, QStringLiteral("時")},
          {{QStringLiteral("<n>"), QStringLiteral("<nn>")}, QStringLiteral("分")},
          {{QStringLiteral("<s>"), QStringLiteral("<ss>")}, QStringLiteral("秒")},
          {{QStringLiteral("<day>")}, QStringLiteral("週")}};
}

}  // namespace

QString FrmHelp::KeyText() {
  const QString crlf = QStringLiteral("\r\n");
  const QString example = DefaultDestinationPath() + QStringLiteral("<yy>-<mm>-<dd>/");
  return QStringLiteral("假設你的資料夾要有時間格式您可以設定的參數如下：") + crlf + crlf +
         QStringLiteral("範例：") + example + crlf + crlf + QStringLiteral("輸出：") +
         ExpandDateTags(example) + crlf + crlf +
         QStringLiteral("使用的格式若不相同，所呈現的日期格式就不同。");
}

FrmHelp::FrmHelp(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("設定日期標籤"));
  auto* layout = new QHBoxLayout(this);

  LvTag = new EditorList(this);
  LvTag->AddColumn(QStringLiteral("日期格式"), 100);
  LvTag->AddColumn(QStringLiteral("說明"), 50, Qt::AlignHCenter);
  LvTag->AddColumn(QStringLiteral("值"), 220);
  const QList<TagGroup> groups = TagGroups();
  for (int g = 0; g < groups.size(); ++g) {
    if (g > 0) LvTag->AddRow({QString(), QString(), QString()});
    for (const QString& tag : groups[g].tags)
      LvTag->AddRow({tag, groups[g].meaning, ExpandDateTags(tag)});
  }
  // The three column widths plus 24 spare pixels, 394 in all; a changed AddColumn() width has to
  // be changed here too.
  LvTag->setMinimumWidth(100 + 50 + 220 + 24);
  layout->addWidget(LvTag, 1);

  auto* right = new QVBoxLayout;
  lblKey = new QLabel(KeyText(), this);
  lblKey->setWordWrap(true);
  lblKey->setTextInteractionFlags(Qt::TextSelectableByMouse);
  right->addWidget(lblKey);
  auto* pattern = new QGridLayout;
  Label1 = new QLabel(QStringLiteral("日期標籤："), this);
  txtSel = new QLineEdit(this);
  lblTest = new QLabel(QStringLiteral("範例："), this);
  txtTest = new QLineEdit(this);
  txtTest->setReadOnly(true);
  pattern->addWidget(Label1, 0, 0);
  pattern->addWidget(txtSel, 0, 1);
  pattern->addWidget(lblTest, 1, 0);
  pattern->addWidget(txtTest, 1, 1);
  right->addLayout(pattern);
  right->addStretch(1);
  auto* buttons = new QHBoxLayout;
  btnCopy = new QPushButton(QStringLiteral("複製"), this);
  btnClear = new QPushButton(QStringLiteral("清空"), this);
  btnClose = new QPushButton(QStringLiteral("關 閉"), this);
  for (QPushButton* b : {btnCopy, btnClear, btnClose}) {
    // Without this, Enter in the pattern field would press one of the buttons, as a dialog does
    // with auto-default ones.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  // The field starts empty and sends no change signal until edited, so the matching state is set
  // by hand.
  btnCopy->setEnabled(false);
  btnClear->setEnabled(false);
  right->addLayout(buttons);
  layout->addLayout(right, 1);

  connect(LvTag, &EditorList::rowClicked, this, [this] { LvTag_Click(); });
  connect(txtSel, &QLineEdit::textChanged, this, [this] { txtSel_Change(); });
  connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopy_Click(); });
  // Clearing emits textChanged, so txtSel_Change() then empties the example and disables both
  // buttons.
  connect(btnClear, &QPushButton::clicked, txtSel, &QLineEdit::clear);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  resize(780, 460);
}

void FrmHelp::LvTag_Click() {
  const int row = LvTag->SelectedRow();
  if (row < 0) return;
  const QString tag = LvTag->Text(row, 0);
  // The tag goes to the end of the pattern, not to the cursor, and setText() triggers the new
  // example. The blank rows between groups have no tag and add nothing.
  if (!tag.isEmpty()) txtSel->setText(txtSel->text() + tag);
}

void FrmHelp::txtSel_Change() {
  const QString text = txtSel->text();
  const bool any = !text.isEmpty();
  txtTest->setText(any ? ExpandDateTags(text) : QString());
  btnCopy->setEnabled(any);
  btnClear->setEnabled(any);
}

void FrmHelp::btnCopy_Click() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // Copies the pattern with its tags still in place, not the expanded example.
  clipboard->setText(txtSel->text());
}

}  // namespace qv::ui
