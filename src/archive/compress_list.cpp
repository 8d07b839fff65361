#include "archive/compress_list.h"

#include "engine/run_context.h"
#include "logs/run_log.h"
#include "platform/atomic_file.h"
#include "platform/file_api.h"
#include "platform/file_search.h"
#include "platform/private_temp.h"
#include "util/name_codec.h"

namespace qv {

QString CompressListPath() {
  const QString folder = PrivateTempFolder();
  if (folder.isEmpty()) return {};
  return folder + QStringLiteral("/~complist.lst");
}

QString CompressListLine(const QString& relativeName) {
  for (const QChar c : relativeName) {
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',') ||
        c == QLatin1Char('"'))
      return QLatin1Char('"') + relativeName + QLatin1Char('"');
  }
  return relativeName;
}

QString WriteCompressList(RunContext& run, const QString& sourceFolder, const QString& patterns,
                          bool exclude, QStringList& notes, QStringList* listed) {
  if (listed) listed->clear();
  const qint64 limit = run.settings.sizeLimitBytes;
  QStringList files;
  QStringList special;
  // Names and types are all the list needs (the folder listing gives them without a look at
  // each file), unless the files are to be sized against the limit.
  ListFiles(sourceFolder, true, files, patterns, exclude, &special, limit < 0);
  // A fifo, socket or device is never opened: reading it could block or have effects.
  for (const QString& file : special) {
    run.counts.CntFailedFiles += 1;
    notes.append(LogNow() + QStringLiteral(": 壓縮檔案 (失敗)：") + file +
                 QStringLiteral(" 不是一般檔案（管道、通訊端或裝置），無法壓縮"));
  }
  if (files.isEmpty()) return {};

  const qsizetype skip =
      sourceFolder.endsWith(QLatin1Char('/')) ? sourceFolder.size() : sourceFolder.size() + 1;
  QString text;
  for (const QString& file : files) {
    if (limit >= 0 && *ApiFileSize(file) > limit) continue;
    const QString name = file.mid(skip);
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
      run.counts.CntFailedFiles += 1;
      notes.append(LogNow() + QStringLiteral(": 壓縮檔案 (失敗)：") + file +
                   QStringLiteral(" 檔名含有換行字元，無法列入壓縮清單"));
      continue;
    }
    // The archiver reads its list as UTF-8 text: a name whose bytes are no such text cannot
    // be named there.
    if (HasEscapedBytes(name)) {
      run.counts.CntFailedFiles += 1;
      notes.append(LogNow() + QStringLiteral(": 壓縮檔案 (失敗)：") + file +
                   QStringLiteral(" 檔名不是有效的文字，無法列入壓縮清單"));
      continue;
    }
    text += CompressListLine(name) + QStringLiteral("\r\n");
    if (listed) listed->append(name);
  }
  QString path = CompressListPath();
  if (path.isEmpty()) return {};
  if (WriteFileAtomically(path, text.toUtf8(), true, LinkAtPath::Replace) != 0) return {};
  return path;
}

}  // namespace qv
