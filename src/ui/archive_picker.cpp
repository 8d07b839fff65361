/*
 * Lets the user pick one path from a modal list and returns it as text. Paths are queued first and
 * reach the list widget only when the dialog is shown, so they must be added before exec(). The
 * result lives in one string that a choice fills and any other way out leaves empty.
 */
#include "ui/archive_picker.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/app_icons.h"

namespace qv::ui {

FrmZipList::FrmZipList(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("請選擇已存在的壓縮備份檔"));
  setWindowIcon(ProgramIcon());
  setModal(true);
  lstDiscs = new QListWidget(this);
  lstDiscs->setMinimumSize(520, 220);
  cmdOK = new QPushButton(QStringLiteral("確定"), this);
  cmdCancel = new QPushButton(QStringLiteral("取消"), this);
  cmdOK->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lstDiscs, 1);
  layout->addLayout(buttons);

  connect(cmdOK, &QPushButton::clicked, this, [this] { Choose(lstDiscs->currentItem()); });
  connect(lstDiscs, &QListWidget::itemDoubleClicked, this, &FrmZipList::Choose);
  connect(cmdCancel, &QPushButton::clicked, this, [this] {
    selected_.clear();
    reject();
  });
}

void FrmZipList::AddDisc(const QString& path) { discs_ << path; }

void FrmZipList::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Resetting here makes Escape and the window's close button return empty text, as neither runs
  // the cancel handler.
  selected_.clear();
  lstDiscs->clear();
  lstDiscs->addItems(discs_);
  if (lstDiscs->count() > 0) lstDiscs->setCurrentRow(0);
}

// OK on an empty list passes null, which accepts with an empty result.
void FrmZipList::Choose(QListWidgetItem* item) {
  selected_ = item ? item->text() : QString();
  accept();
}

QString ChooseArchive(QWidget* owner, const QString& title, const QStringList& paths) {
  FrmZipList picker(owner);
  if (!title.isEmpty()) picker.setWindowTitle(title);
  for (const QString& path : paths) picker.AddDisc(path);
  picker.exec();
  return picker.SelectedDisc();
}

}  // namespace qv::ui
