#include "rules/default_files.h"

#include "platform/atomic_file.h"
#include "util/text_codec.h"

namespace qv {
namespace {

// 14 rules, all enabled and for every drive, in the form the exclusion editor writes;
// no line end after the last. A folder is either at the top of a volume ("/lost+found/") or
// of that name at any depth (".cache/", which is ~/.cache). The rules for Windows volumes
// match disks and sticks formatted there and mounted here.
const char16_t kExclusions[] =
    u"使用者快取資料夾\tTrue\t*\t.cache/\t*\t\r\n"
    u"舊式縮圖快取\tTrue\t*\t.thumbnails/\t*\t\r\n"
    u"資源回收筒\tTrue\t*\t.local/share/Trash/\t*\t\r\n"
    u"磁碟上的資源回收筒\tTrue\t*\t/.Trash/\t*\t\r\n"
    u"磁碟上的使用者資源回收筒\tTrue\t*\t/.Trash-*/\t*\t\r\n"
    u"磁碟檢查救回的檔案\tTrue\t*\t/lost+found/\t*\t\r\n"
    u"桌面工作階段錯誤記錄\tTrue\t*\t*\t.xsession-errors\t\r\n"
    u"Windows 資源回收筒\tTrue\t*\t/$Recycle.Bin/\t*\t\r\n"
    u"Windows 系統還原資料夾\tTrue\t*\t/System Volume Information/\t*\t\r\n"
    u"Windows 分頁檔\tTrue\t*\t*\tpagefile.sys\t\r\n"
    u"Windows 置換檔\tTrue\t*\t*\tswapfile.sys\t\r\n"
    u"Windows 休眠檔案\tTrue\t*\t*\thiberfil.sys\t\r\n"
    u"Windows 圖片預覽暫存檔\tTrue\t*\t*\tThumbs.db\t\r\n"
    u"Windows 資料夾設定\tTrue\t*\t*\tDesktop.ini\t";

// Nine lists, CR LF between them, none after the last.
const char16_t kFileFilters[] =
    u"文書檔案\t*.txt;*.rtf;*.dot;*.xls;*.xlt;*.mdb;*.ppt;*.pps;*.pdf;*.doc;*.xlw;*.mht;*.xml;*."
    u"pot;*.ppz;*.xlb;*.wks;*.tsv;*.csv;*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp;*.md\r\n"
    u"執行檔案\t*.exe;*.dll;*.ocx;*.com;*.sh;*.appimage;*.so\r\n"
    u"網頁檔案\t*.htm;*.html;*.shtml;*.asp;*.aspx;*.php;*.jsp;*.css;*.js;*.url\r\n"
    u"圖片檔案\t*.jpeg;*.jpg;*.bmp;*.gif;*.dib;*.ico;*.png;*.psd;*.pcx;*.webp;*.heic;*.heif;"
    u"*.svg;*.tif;*.tiff\r\n"
    u"壓縮檔案\t*.zip;*.rar;*.cab;*.arj;*.ace;*.lzh;*.tar;*.gzip;*.jar;*.7z;*.z;*.bz2;*.uue;*.gz;"
    u"*.xz;*.zst;*.tgz\r\n"
    u"聲音檔案\t*.ape;*.cda;*.mid;*.midi;*.mod;*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.voc;*.au;*.wma;*.ra;"
    u"*.ram;*.flac;*.opus;*.m4a;*.aac\r\n"
    u"影片檔案\t*.mpg;*.mpeg;*.avi;*.asf;*.wmv;*.rm;*.rmvb;*.dat;*.mp4;*.mkv;*.webm;*.mov;*.m4v\r\n"
    u"光碟映像檔\t*.bin;*.iso;*.cue;*.bwi;*.bwt;*.bws;*.img;*.sub;*.ccd;*.cdi;*.cdp;*.cif;*.dao;*."
    u"tao;*.mdf;*.mds;*.nrg;*.vcd;*.fcd\r\n"
    u"系統暫存檔\t*.tmp;*._mp;*.bak;*.old;*.log;*.chk;*.gid;*~";

}  // namespace

QByteArray BuiltInFile(const QString& name) {
  // Names are compared with regard to case, so "exclusions" finds nothing. fromUtf16 gets no
  // length and stops at the terminating zero, so a text must not hold a zero character itself.
  if (name == QLatin1String("EXCLUSIONS")) return ToSystemCodePage(QString::fromUtf16(kExclusions));
  if (name == QLatin1String("FILEFILTERS"))
    return ToSystemCodePage(QString::fromUtf16(kFileFilters));
  return {};
}

bool WriteBuiltInFile(const QString& name, const QString& path) {
  const QByteArray bytes = BuiltInFile(name);
  // An unknown name ends here, before path is touched, so an existing file keeps its content.
  if (bytes.isEmpty()) return false;
  return WriteFileAtomically(path, bytes) == 0;
}

}  // namespace qv
