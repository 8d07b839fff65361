/*
 * Sorts out the command line and holds the texts printed around it. ArgumentError judges the words
 * as a whole, the Is...Request functions recognise single requests, and JobNames extracts what is
 * left as names. They share one rule: the first "--" ends the options, and whatever follows is a
 * name. JobNames reports nothing itself, so ArgumentError has to run before its result is relied
 * on.
 */
#include "app/launch_mode.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace qv {
namespace {
// Text and line end go out in one write, in the locale's encoding. The flush makes a line appear
// at once even when the stream is redirected to a file or pipe and therefore buffered.
void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

const QString kEndOfOptions = QStringLiteral("--");
const QString kQuiet = QStringLiteral("--quiet");

bool IsOption(const QString& word) { return word.startsWith(QLatin1Char('-')); }

}  // namespace

// An offscreen platform wins over a display that is set, so a run without a window can be forced
// on a desktop. Variables set to an empty value count as unset.
bool HasDisplay() {
  if (qEnvironmentVariable("QT_QPA_PLATFORM")
          .compare(QStringLiteral("offscreen"), Qt::CaseInsensitive) == 0)
    return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool IsServiceRequest(const QStringList& arguments) {
  return !arguments.isEmpty() && arguments[0] == QStringLiteral("--service");
}

// Drops the first "--" and each --quiet before it; a second "--" is a name. So --quiet A --
// --quiet -- gives the names A, --quiet and --. Other words with a leading dash are kept as names
// even before "--".
QStringList JobNames(const QStringList& arguments) {
  QStringList names;
  bool ended = false;
  for (const QString& argument : arguments) {
    if (!ended && argument == kEndOfOptions) {
      ended = true;
    } else if (ended || argument != kQuiet) {
      names << argument;
    }
  }
  return names;
}

// Stops at "--" as JobNames does, so that a job called --quiet is not taken for the option as
// well.
bool IsQuietRequest(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument == kEndOfOptions) return false;
    if (argument == kQuiet) return true;
  }
  return false;
}

bool IsHelpRequest(const QStringList& arguments) {
  return arguments.size() == 1 &&
         (arguments[0] == QStringLiteral("-h") || arguments[0] == QStringLiteral("--help"));
}

bool IsVersionRequest(const QStringList& arguments) {
  return arguments.size() == 1 && arguments[0] == QStringLiteral("--version");
}

bool IsListRequest(const QStringList& arguments) {
  return arguments.size() == 1 && arguments[0] == QStringLiteral("--list");
}

// Returns an empty text when the arguments are fine. The words in alone must be the sole argument,
// those in leading may only come first, and --quiet may stand anywhere before "--" except in a
// check.
QString ArgumentError(const QStringList& arguments) {
  if (arguments.isEmpty()) return {};
  const QString& first = arguments[0];
  const QString alone[] = {QStringLiteral("-h"), QStringLiteral("--help"),
                           QStringLiteral("--version"), QStringLiteral("--list")};
  const QString leading[] = {QStringLiteral("--dry-run"), QStringLiteral("--verify"),
                             QStringLiteral("--service")};
  const QString pointer = QStringLiteral("（quorvane --help 會說明用法）");
  if (std::find(std::begin(alone), std::end(alone), first) != std::end(alone))
    return arguments.size() == 1
               ? QString()
               : QStringLiteral("選項 %1 之後不能再有其他參數。").arg(first) + pointer;
  // The service program reads its own arguments.
  if (first == QStringLiteral("--service")) return {};
  const bool check = first == QStringLiteral("--dry-run") || first == QStringLiteral("--verify");
  // A check's own word is skipped, since it would otherwise be refused as misplaced.
  for (qsizetype i = check ? 1 : 0; i < arguments.size(); ++i) {
    const QString& word = arguments[i];
    if (word == kEndOfOptions) break;
    if (!IsOption(word) || (word == kQuiet && !check)) continue;
    const bool known =
        std::find(std::begin(alone), std::end(alone), word) != std::end(alone) ||
        std::find(std::begin(leading), std::end(leading), word) != std::end(leading) ||
        word == kQuiet;
    // A known option in the wrong place gets its own message: A --list ends here, while A -x goes
    // on to the advice to write such a name after "--".
    if (known) return QStringLiteral("選項 %1 不能放在這裡。").arg(word) + pointer;
    return QStringLiteral("不明的選項：%1。名稱以「-」開頭的備份排程請寫在「--」之後。").arg(word) +
           pointer;
  }
  return {};
}

QString VersionText() { return QStringLiteral("Quorvane ") + QLatin1String(QV_VERSION); }

QString NoDisplayAdvice() {
  return QStringLiteral(
      "沒有顯示器，無法開啟主視窗。\n"
      "  開啟主視窗：在桌面工作階段中執行 quorvane（需要 DISPLAY 或 WAYLAND_DISPLAY）。\n"
      "  依排程執行備份：quorvane --service，或 systemctl --user enable --now "
      "quorvane.service。\n"
      "  立即執行備份排程：quorvane 名稱 ...；列出備份排程：quorvane --list。\n"
      "quorvane --help 會說明所有用法。");
}

// Puts each name in quotes and doubles the quotes inside it, so that names with blanks stay whole:
// A and B"C become "A" "B""C". No names give an empty text, which RunHeadless takes as not started
// from the command line; an empty name still gives a pair of quotes.
QString QuotedCommandLine(const QStringList& arguments) {
  QStringList quoted;
  for (QString argument : arguments) {
    argument.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    quoted << QLatin1Char('"') + argument + QLatin1Char('"');
  }
  return quoted.join(QLatin1Char(' '));
}

// Has no line end of its own, as Print adds one. The exit codes are written out by hand here, so a
// changed status has to be changed in this text too.
QString UsageText() {
  return QStringLiteral(
      "用法：quorvane [--quiet] [備份排程名稱 ...]\n"
      "\n"
      "  不加參數：開啟主視窗，程式常駐於系統匣。\n"
      "  加上備份排程名稱：依序立即執行這些備份排程，完成後結束程式。\n"
      "  名稱含空白時請以雙引號括住；「--」之後的參數一律是名稱（「--」本身不是），\n"
      "  名稱以「-」開頭時請寫在「--」之後（quorvane -- -x）。\n"
      "  主視窗已在執行時：不加參數會喚出該視窗；加上名稱則交由它執行，\n"
      "  交付後以結束代碼 0 結束（有找不到的名稱時為 2）。\n"
      "\n"
      "沒有顯示器時（未設定 DISPLAY 與 WAYLAND_DISPLAY，或 QT_QPA_PLATFORM=offscreen）\n"
      "不開啟視窗：進度與訊息輸出到標準錯誤，每個備份排程完成後在標準輸出印出一行結果。\n"
      "標準錯誤是終端機時，進度是一行原地更新的文字（檔案數、容量、速度、剩餘時間）；\n"
      "否則每秒至多寫一行進度。按 Ctrl+C 會中斷目前的備份並略過其餘排程。\n"
      "\n"
      "  --quiet             不顯示進度（訊息與結果照常輸出）。\n"
      "  --list              列出所有備份排程：模式、來源、目的地、下次備份時間與上次結果。\n"
      "  --dry-run 名稱 ...  預覽：列出備份時會複製、取代、排除與刪除的項目，不做任何變更。\n"
      "  --verify 名稱 ...   驗證：逐一比對最近一次的備份與來源的內容（壓縮備份則測試最新的\n"
      "                      壓縮檔），全部相符時結束代碼為 0，否則為 1。\n"
      "  --service           排程服務：不開啟視窗，依排程執行到期的備份，直到收到 SIGTERM\n"
      "                      或 Ctrl+C（可由 systemd --user 啟動，見主視窗的程式選單）。\n"
      "  --version           顯示版本。\n"
      "  -h, --help          顯示這段說明。\n"
      "\n"
      "資料夾：環境變數 QUORVANE_HOME，未設定時為 ~/.local/share/Quorvane。\n"
      "\n"
      "結束代碼：\n"
      "  0  所有備份排程都已完成，沒有失敗的檔案\n"
      "  1  有檔案備份失敗、來源資料夾不存在或備份被中斷\n"
      "  2  有名稱找不到對應的備份排程、不明的選項，或沒有顯示器又未指定名稱\n"
      "  3  另一個 Quorvane 正在使用同一個資料夾，本次未執行任何備份");
}

void PrintError(const QString& text) { Print(stderr, text); }
void PrintOutput(const QString& text) { Print(stdout, text); }

}  // namespace qv
