#include "ui/file_dialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

#include "util/locale_text.h"

namespace qv::ui {
namespace {

// The columns of the dialog's file model.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kModifiedColumn = 3;

class FileListTexts : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kModifiedColumn) {
      const QDateTime modified = files->lastModified(source);
      return modified.isValid() ? GeneralDateText(modified) : QString();
    }
    // Larger sizes read "12.3 KB"; Qt words only the smallest.
    if (index.column() == kSizeColumn && !files->isDir(source) && files->size(source) < 1024)
      return QStringLiteral("%1 位元組").arg(files->size(source));
    if (index.column() == kTypeColumn && files->isDir(source)) {
      const QString path = files->filePath(source);
      return path == QLatin1String("/") ? QStringLiteral("磁碟機") : QStringLiteral("資料夾");
    }
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

void PrepareFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new FileListTexts(&dialog));
  // The columns wide enough for a small size, a type name and the longest time of the day.
  if (auto* view = dialog.findChild<QTreeView*>()) {
    const QFontMetrics metrics = view->fontMetrics();
    const QString widest = GeneralDateText(QDateTime(QDate(2026, 12, 28), QTime(12, 58, 58)));
    const int widths[][2] = {
        {kSizeColumn, metrics.horizontalAdvance(QStringLiteral("1023 位元組")) + metrics.height()},
        {kTypeColumn, metrics.horizontalAdvance(QStringLiteral("純文字文件")) + metrics.height()},
        {kModifiedColumn, metrics.horizontalAdvance(widest) + metrics.height() * 2}};
    for (const auto& [column, width] : widths)
      if (view->header()->sectionSize(column) < width) view->header()->resizeSection(column, width);
  }
}

}  // namespace qv::ui
