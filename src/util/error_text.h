#pragma once
// The last platform error of the file-system helpers and its text.
#include <QString>
#include <QtGlobal>

namespace qv {

// Set by every helper whose name begins with Api: 0 after success, the errno value after a
// failure. -1 stands for an operation the program itself refused or aborted, and for a
// failure for which the platform reported no code.
extern qint32 LastApiError;

// "錯誤：" + code + " - " + the C library's message in the user's language. Code 0 takes the
// current errno instead; when that is 0 too, "檔案可能正在執行中...". A code the platform
// has no message for gives "錯誤： " + code + " - 未知錯誤".
QString ApiErrorText(qint32 code);

// Records errno in LastApiError (-1 when errno is 0) and returns
// prefix + " (" + ApiErrorText(LastApiError) + "): " + subject.
QString ApiErrorMessage(const QString& prefix = {}, const QString& subject = {});

// LastApiError = errno (or -1 when errno is 0); returns the stored value.
qint32 RecordApiError();

}  // namespace qv
