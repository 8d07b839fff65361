#pragma once
// The text of a platform error (sys_error.h).
#include <QString>
#include <QtGlobal>

#include "util/sys_error.h"

namespace qv {

// "錯誤：" + code + " - " + the C library's message in the user's language. Code 0 takes the
// current errno instead; when that is 0 too, "檔案可能正在執行中...". A code the platform
// has no message for gives "錯誤： " + code + " - 未知錯誤".
QString ApiErrorText(qint32 code);

// prefix + " (" + error.text() + "): " + subject.
QString ApiErrorMessage(const QString& prefix, SysError error, const QString& subject);

}  // namespace qv
