/*
 * Opens a run log in the desktop's application, with a read-only window as the fallback.
 * OpenRunLog picks the way, ShowLogViewer reads the text and reports a read error, and LogViewer
 * only displays what it is given.
 */
#include "ui/log_viewer.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "logs/run_log_text.h"
#include "platform/desktop_open.h"
#include "platform/own_files.h"
#include "util/prompter.h"
#include "util/sys_error.h"

namespace qv::ui {

LogViewer::LogViewer(const QString& path, const QString& text, bool truncated, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("LogViewer"));
  // The window deletes itself on closing, so it has to be created with new, as ShowLogViewer does,
  // and no one may delete it again after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("日誌檔 - %1").arg(QFileInfo(path).fileName()));
  auto* layout = new QVBoxLayout(this);
  lblNote = new QLabel(this);
  // Plain text keeps a path with characters such as < or & from being rendered as markup.
  lblNote->setTextFormat(Qt::PlainText);
  lblNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblNote->setText(truncated ? QStringLiteral("%1\n日誌檔太大，只顯示開頭的 %2 MB。")
                                   .arg(path)
                                   .arg(kShownLogBytes / (1024 * 1024))
                             : path);
  txtLog = new QPlainTextEdit(this);
  txtLog->setReadOnly(true);
  txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtLog->setPlainText(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(lblNote);
  layout->addWidget(txtLog, 1);
  layout->addWidget(buttons);
}

void ShowLogViewer(QWidget* parent, const QString& path) {
  const RunLogText log = ReadRunLogText(path);
  if (log.error) {
    Prompts().ShowMessage(QStringLiteral("無法開啟日誌檔 %1：%2").arg(path, log.error.text()),
                          MsgIcon::Exclamation);
    return;
  }
  auto* viewer = new LogViewer(path, log.text, log.truncated, parent);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
}

void OpenRunLog(QWidget* parent, const QString& path) {
  // With no file there is nothing to hand to the desktop; ShowLogViewer then tries to read it and
  // shows the error.
  if (!IsFile(path)) return ShowLogViewer(parent, path);
  // The fallback may run after the owner window is gone. The guarded pointer is null by then, and
  // the viewer opens without a parent instead of using a dangling one.
  QPointer<QWidget> owner(parent);
  OpenWithDefaultApplication(path, [owner, path] { ShowLogViewer(owner, path); });
}

}  // namespace qv::ui
