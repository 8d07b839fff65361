#include "util/error_text.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <mutex>

#include "util/locale_text.h"

namespace qv {

namespace {

// The C library's messages in the user's language: the locale of the user's language when
// the system has it, else the process's own message locale.
locale_t MessageLocale() {
  static QString name;
  static locale_t loc = nullptr;
  const QString wanted = UserLocale().name();
  if (loc != nullptr && name == wanted) return loc;
  if (loc != nullptr) freelocale(loc);
  loc = nullptr;
  name = wanted;
  for (const char* suffix : {".UTF-8", ".utf8"}) {
    const QByteArray n = wanted.toLatin1() + suffix;
    loc = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, n.constData(), nullptr);
    if (loc != nullptr) break;
  }
  return loc;
}

// The message of a code the platform knows, or an empty text. A run's workers build messages
// too: the locale cache is shared under a lock.
QString SystemMessage(qint32 code) {
  if (code <= 0) return {};
  static std::mutex lock;
  const std::lock_guard<std::mutex> held(lock);
#ifdef __GLIBC__
  if (strerrorname_np(code) == nullptr) return {};
#endif
  if (locale_t loc = MessageLocale()) {
    const char* text = strerror_l(code, loc);
    return text != nullptr ? QString::fromUtf8(text) : QString();
  }
  char buf[256];
  buf[0] = '\0';
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* text = strerror_r(code, buf, sizeof buf);
#else
  const char* text = strerror_r(code, buf, sizeof buf) == 0 ? buf : nullptr;
#endif
  return text != nullptr ? QString::fromLocal8Bit(text) : QString();
}

QString Clean(QString m) {
  m.remove(QChar(0));
  m.replace(QLatin1String("\r\n"), QLatin1String(" "));
  m.remove(QLatin1Char('\r'));
  m.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return m.trimmed();
}

}  // namespace

QString ApiErrorText(qint32 code) {
  if (code == 0) {
    code = errno;
    if (code == 0) return QStringLiteral("檔案可能正在執行中...");
  }
  const QString message = Clean(SystemMessage(code));
  if (message.isEmpty())
    return QStringLiteral("錯誤： ") + QString::number(code) + QStringLiteral(" - 未知錯誤");
  return QStringLiteral("錯誤：") + QString::number(code) + QStringLiteral(" - ") + message;
}

QString ApiErrorMessage(const QString& prefix, SysError error, const QString& subject) {
  return prefix + QStringLiteral(" (") + ApiErrorText(error.code()) + QStringLiteral("): ") +
         subject;
}

}  // namespace qv
