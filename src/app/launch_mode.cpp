#include "app/launch_mode.h"

#include <cstdio>

namespace qv {
namespace {
void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}
}  // namespace

bool HasDisplay() {
  if (qEnvironmentVariable("QT_QPA_PLATFORM")
          .compare(QStringLiteral("offscreen"), Qt::CaseInsensitive) == 0)
    return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool IsServiceRequest(const QStringList& arguments) {
  return !arguments.isEmpty() && arguments[0] == QStringLiteral("--service");
}

QStringList JobNames(const QStringList& arguments) {
  QStringList names = arguments;
  names.removeOne(QStringLiteral("--"));
  return names;
}

bool IsHelpRequest(const QStringList& arguments) {
  return arguments.size() == 1 &&
         (arguments[0] == QStringLiteral("-h") || arguments[0] == QStringLiteral("--help"));
}

QString QuotedCommandLine(const QStringList& arguments) {
  QStringList quoted;
  for (QString argument : arguments) {
    argument.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    quoted << QLatin1Char('"') + argument + QLatin1Char('"');
  }
  return quoted.join(QLatin1Char(' '));
}

QString UsageText() {
  return QStringLiteral(
      "用法：quorvane [備份排程名稱 ...]\n"
      "\n"
      "  不加參數：開啟主視窗，程式常駐於系統匣。\n"
      "  加上備份排程名稱：依序立即執行這些備份排程，完成後結束程式。\n"
      "  名稱含空白時請以雙引號括住；「--」之後的參數一律是名稱（「--」本身不是）。\n"
      "  主視窗已在執行時：不加參數會喚出該視窗；加上名稱則交由它執行，\n"
      "  交付後以結束代碼 0 結束（有找不到的名稱時為 2）。\n"
      "\n"
      "沒有顯示器時（未設定 DISPLAY 與 WAYLAND_DISPLAY，或 QT_QPA_PLATFORM=offscreen）\n"
      "不開啟視窗：進度與訊息輸出到標準錯誤，每個備份排程完成後在標準輸出印出一行結果。\n"
      "按 Ctrl+C 會中斷目前的備份並略過其餘排程。\n"
      "\n"
      "  --dry-run 名稱 ...  預覽：列出備份時會複製、取代、排除與刪除的項目，不做任何變更。\n"
      "  --verify 名稱 ...   驗證：逐一比對最近一次的備份與來源的內容（壓縮備份則測試最新的\n"
      "                      壓縮檔），全部相符時結束代碼為 0，否則為 1。\n"
      "  --service           排程服務：不開啟視窗，依排程執行到期的備份，直到收到 SIGTERM\n"
      "                      或 Ctrl+C（可由 systemd --user 啟動，見主視窗的程式選單）。\n"
      "\n"
      "資料夾：環境變數 QUORVANE_HOME，未設定時為 ~/.local/share/Quorvane。\n"
      "\n"
      "結束代碼：\n"
      "  0  所有備份排程都已完成，沒有失敗的檔案\n"
      "  1  有檔案備份失敗、來源資料夾不存在或備份被中斷\n"
      "  2  有名稱找不到對應的備份排程\n"
      "  3  另一個 Quorvane 正在使用同一個資料夾，本次未執行任何備份\n"
      "\n"
      "  -h, --help  顯示這段說明");
}

void PrintError(const QString& text) { Print(stderr, text); }
void PrintOutput(const QString& text) { Print(stdout, text); }

}  // namespace qv
