/*
 * Checks what the job editor's settings page holds and stores it into a job, and supplies the
 * texts and folders its lists offer. StoreJobForm works from top to bottom: unstorable characters,
 * name, paths, flags, then the next run, returning at the first refusal. JobFormRefusalText turns
 * that result into a message and needs the same form again. The preset functions share one table,
 * indexed by the preset's place in the list.
 */
#include "model/editor_job.h"

#include <QStringList>
#include <limits>

#include "model/backup_job.h"
#include "model/next_run.h"
#include "model/options.h"
#include "model/text_values.h"
#include "platform/file_api.h"
#include "platform/path_helpers.h"
#include "platform/special_folders.h"

namespace qv {

namespace {

struct Preset {
  const char16_t* caption;
  const char16_t* name;
  SpecialFolder folder;
  // Appended to the special folder; "|" separates places the program may keep its folder in
  // (the packaged one first, then the Snap and Flatpak ones): the first that exists is taken,
  // and the first when none does.
  const char16_t* below;
};

// The row number is the preset number callers pass, so inserting a row shifts the later ones.
// kPresetCount must match: with too few rows the rest would hold null pointers.
const Preset kPresets[kPresetCount] = {
    {u"備份家目錄", u"家目錄", SpecialFolder::Profile, u"/"},
    {u"備份我的文件夾", u"我的文件夾", SpecialFolder::Documents, u"/"},
    {u"備份桌面上的資料", u"桌面上的資料", SpecialFolder::Desktop, u"/"},
    {u"備份圖片資料夾", u"圖片", SpecialFolder::Pictures, u"/"},
    {u"備份應用程式設定（~/.config）", u"應用程式設定", SpecialFolder::AppData, u"/"},
    {u"備份 Thunderbird 郵件與設定", u"Thunderbird 郵件與設定", SpecialFolder::Profile,
     u"/.thunderbird/|/snap/thunderbird/common/.thunderbird/"
     u"|/.var/app/org.mozilla.Thunderbird/.thunderbird/"},
    {u"備份 Firefox 設定檔", u"Firefox 設定檔", SpecialFolder::Profile,
     u"/.mozilla/firefox/|/snap/firefox/common/.mozilla/firefox/"
     u"|/.var/app/org.mozilla.firefox/.mozilla/firefox/"},
};

bool ValidPreset(int preset) { return preset >= 0 && preset < kPresetCount; }

QString Text(const char16_t* s) { return QString::fromUtf16(s); }

bool HasBreak(const QString& text) {
  return text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\r')) ||
         text.contains(QLatin1Char('\n'));
}

// The message for the first text of the form the job table cannot hold; empty when none.
QString UnstorableTextMessage(const JobForm& form) {
  // A password changed on the way would lock the user out of the archives.
  const QString password = form.encrypt ? form.password : QString();
  // The texts are held by reference, so password has to be a local that outlives the loop. It is
  // empty when encryption is off, so a leftover password with a TAB does not block the apply. With
  // several bad texts, the first row decides the message.
  const struct {
    const QString& text;
    const char16_t* message;
  } lineTexts[] = {{form.name, u"備份排程名稱不可包含跳格字元或換行字元。"},
                   {form.source, u"來源資料夾不可包含跳格字元或換行字元。"},
                   {form.destination, u"目的資料夾不可包含跳格字元或換行字元。"},
                   {password, u"壓縮密碼不可包含跳格字元或換行字元。"}};
  for (const auto& t : lineTexts)
    if (HasBreak(t.text)) return Text(t.message);
  return QString();
}

}  // namespace

QString BackupModeText(int mode) {
  static const QString texts[kBackupModeCount] = {
      QStringLiteral("完整備份　 -- 可備份所有的檔案和資料夾 ( 建議使用 )"),
      QStringLiteral("差異性備份 -- 僅備份上次備份後所新增或修改過的檔案"),
      QStringLiteral("同步備份　 -- 兩端的檔案與資料夾完全相同的備份模式"),
      QStringLiteral("壓縮備份　 -- 將大量的檔案或資料壓縮至 7-Zip 格式")};
  return mode >= 0 && mode < kBackupModeCount ? texts[mode] : QString();
}

int ShownBackupMode(const BackupJob& job) {
  int mode = job.ChangedOnly ? 1 : 0;
  // Later tests override earlier ones, which gives the same precedence as GetBackupMode: a mirror
  // job also has ChangedOnly set and must show 2, not 1.
  if (job.Mirror) mode = 2;
  if (job.Compressed) mode = 3;
  return mode;
}

QString PresetCaption(int preset) {
  return ValidPreset(preset) ? Text(kPresets[preset].caption) : QString();
}

QString PresetJobName(int preset) {
  return ValidPreset(preset) ? Text(kPresets[preset].name) : QString();
}

QString PresetSourcePath(int preset) {
  if (!ValidPreset(preset)) return {};
  const QString base = GetShellFolderPath(kPresets[preset].folder);
  // Without this return, an unknown folder joined with "/" would offer the root of the file system
  // as the source.
  if (base.isEmpty()) return {};
  QStringList places = Text(kPresets[preset].below).split(QLatin1Char('|'));
  for (QString& place : places) {
    place.prepend(base);
    // Folders may be reported with separators of their own, and the home folder may be "/".
    while (place.contains(QLatin1String("//")))
      place.replace(QLatin1String("//"), QLatin1String("/"));
  }
  for (const QString& place : places)
    if (FolderExists(place)) return place;
  // Splitting gives at least one part even without a "|", so there is a front to return.
  return places.front();
}

QString CleanDestinationText(const QString& text) {
  QString out = text;
  qsizetype before;
  // One pass is not enough for several blanks: "a  / b" becomes "a /b" in the first and "a/b" in
  // the second. Each replacement shortens the text, so an unchanged size means nothing was left to
  // replace.
  do {
    before = out.size();
    out.replace(QLatin1String(" /"), QLatin1String("/"));
    out.replace(QLatin1String("/ "), QLatin1String("/"));
  } while (out.size() != before);
  return out;
}

// ownIndex is a position in the table. A new job has -1, which matches no position, so it is
// compared with the whole table.
bool IsDuplicateJobName(const std::vector<BackupJob>& table, const QString& name, qint32 ownIndex) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (static_cast<qint32>(i) == ownIndex) continue;
    if (table[i].Name.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

qint32 SizeLimitOfText(const QString& digits) {
  qint64 value = 0;
  for (const QChar c : digits) {
    // Other characters are skipped rather than ending the number: "1,024" gives 1024.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
    value = value * 10 + (c.unicode() - '0');
    // Checked after each digit, so value is at most 2147483647 before the next multiplication and
    // the 64-bit sum cannot overflow.
    if (value > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
  }
  return static_cast<qint32>(value);
}

JobFormResult StoreJobForm(BackupJob& job, const JobForm& form,
                           const std::vector<BackupJob>& table) {
  // The job table holds one job a line with TAB-separated fields: a TAB or a line break typed
  // into a name or a path could not be stored as it is.
  if (!UnstorableTextMessage(form).isEmpty()) return JobFormResult::UnstorableText;

  job.Name = TrimBlanks(form.name);
  if (job.Name.isEmpty()) return JobFormResult::EmptyName;
  // The trimmed name is compared, so blanks around it cannot hide a duplicate. Index leaves out
  // the job's own entry, which lets it be applied again under its old name.
  if (IsDuplicateJobName(table, job.Name, job.Index)) return JobFormResult::DuplicateName;

  job.Source.Path = TrimBlanks(form.source);
  job.Source.Kind = GetPathKind(job.Source.Path);
  const QString destination = CleanDestinationText(TrimBlanks(form.destination));
  job.Destination.Path = destination;
  job.Destination.Kind = GetPathKind(destination);
  job.Source.Path = AddBackslash(job.Source.Path);
  if (!FolderExists(job.Source.Path)) {
    return JobFormResult::MissingSource;
  }
  // Only an empty destination is refused; whether the folder exists is not checked, unlike the
  // source.
  if (destination.isEmpty()) {
    return JobFormResult::MissingDestination;
  }

  job.Destination.Path = AddBackslash(destination);
  // Mirror mode needs ChangedOnly too, but this line gives false for it, so the branch below must
  // come later to set it again. The resulting flags are those SetBackupMode would write.
  job.ChangedOnly = form.mode == int(BackupMode::Differential);
  job.Active = form.active;
  job.SubFolders = form.subFolders;
  job.CreateSourceFolder = form.createSourceFolder;
  if (form.mode == int(BackupMode::Mirror)) {
    job.Mirror = true;
    job.ChangedOnly = true;
    job.RecycleDeleted = form.recycleDeleted;
  } else {
    job.Mirror = false;
    job.RecycleDeleted = false;
  }
  job.FileTypes = form.fileTypes;
  job.SkipFileTypes = form.skipFileTypes;
  job.Compressed = form.mode == int(BackupMode::Compressed);
  job.LimitSize = form.limitSize;
  // Text left in the size box is ignored while the limit is off, so 0 is stored then.
  job.SizeLimitKB = form.limitSize ? SizeLimitOfText(form.sizeText) : 0;
  job.Encrypt = form.encrypt;
  job.Password = form.encrypt ? form.password : DefaultArchivePassword();
  // Comes after the other fields are stored, as the job itself is the input. The interval and
  // refused days are those already in the job, because the form carries neither.
  job.NextRun = ScheduleNextRun(job);
  return JobFormResult::Stored;
}

QString JobFormRefusalText(JobFormResult result, const JobForm& form) {
  switch (result) {
    case JobFormResult::Stored:
    case JobFormResult::EmptyName:
      return QString();
    case JobFormResult::UnstorableText:
      // The result does not say which text was at fault, so the form is checked again; if it was
      // edited in between, the message may differ or be empty.
      return UnstorableTextMessage(form);
    case JobFormResult::DuplicateName:
      return QStringLiteral("備份排程名稱重複，請另外指定一個新的備份排程名稱");
    case JobFormResult::MissingSource:
      return QStringLiteral("來源資料夾無法偵測到它的存在，請重新指定資源資料夾。");
    case JobFormResult::MissingDestination:
      return QStringLiteral("請先指定要備份的目標資料夾。");
  }
  return QString();
}

// NextRun and the interval are left alone, so clearing the results does not move the schedule.
void ResetRunInfo(BackupJob& job) {
  job.RunStart = 0;
  job.LastRun = 0;
  job.Interrupted = false;
  job.SourceFolders = 0;
  job.MirrorDeletedFolders = 0;
  job.CopiedFiles = 0;
  job.MirrorDeletedFiles = 0;
  job.ExistingFiles = 0;
  job.FailedFiles = 0;
  job.WarningFiles = 0;
  job.BytesCopied = 0;
}

}  // namespace qv
