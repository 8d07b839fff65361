/*
 * Takes a file's identity, size and times from a single stat call, so that they all describe the
 * same object.
 */
#include "platform/file_signature.h"

#include <sys/stat.h>

#include <QFile>

namespace qv {

FileSignature SignatureOf(const QString& path) {
  FileSignature signature;
  struct stat st {};
  // Any stat failure, not only a missing file, yields the blank signature.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return signature;
  signature.exists = true;
  signature.id = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
  signature.size = static_cast<qint64>(st.st_size);
  signature.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  signature.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return signature;
}

}  // namespace qv
