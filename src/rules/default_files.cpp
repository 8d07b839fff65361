/*
 * Supplies two rule files from texts compiled into the program, either as bytes or written to
 * disk. Each exclusion line holds a description, enabled flag, drive, folder and file separated by
 * tabs, while each filter line pairs a list name with patterns separated by semicolons. The texts
 * are kept as UTF-16 and encoded again on each request, and writing goes through the same lookup
 * as reading.
 */
#include "rules/default_files.h"

#include "platform/atomic_file.h"
#include "util/text_codec.h"

namespace qv {
namespace {

// 14 rules, all enabled and for every drive, in the form the exclusion editor writes;
// no line end after the last.
const char16_t kExclusions[] =
    u"資源回收筒\tTrue\t*\t/Recycler/\t*\t\r\n"
    u"資源回收筒Vista\tTrue\t*\t/$Recycle.Bin/\t*\t\r\n"
    u"系統分頁檔\tTrue\t*\t*\tpagefile.sys\t\r\n"
    u"系統休眠檔案\tTrue\t*\t*\thiberfil.sys\t\r\n"
    u"圖片預覽暫存檔\tTrue\t*\t*\tThumbs.db\t\r\n"
    u"資料夾設定\tTrue\t*\t*\tDesktop.ini\t\r\n"
    u"系統還原資料夾\tTrue\t*\t/System Volume Information/\t*\t\r\n"
    u"網頁瀏覽快取\tTrue\t*\tTemporary Internet Files/\t*\t\r\n"
    u"IE 下載預設目錄\tTrue\t*\tDownloaded Program Files/\t*\t\r\n"
    u"IE 連線精靈\tTrue\t*\tConnection Wizard/\t*\t\r\n"
    u"網路芳鄰資訊\tTrue\t*\tNetHood/\t*\t\r\n"
    u"列印連接資訊\tTrue\t*\tPrintHood/\t*\t\r\n"
    u"系統暫存資料夾\tTrue\t*\tTemp/\t*\t\r\n"
    u"系統快取資料夾\tTrue\t*\tPrefetch/\t*\t";

// Nine lists, CR LF between them, none after the last.
const char16_t kFileFilters[] =
    u"文書檔案\t*.txt;*.rtf;*.dot;*.xls;*.xlt;*.mdb;*.ppt;*.pps;*.pdf;*.doc;*.xlw;*.mht;*.xml;*."
    u"pot;*.ppz;*.xlb;*.wks;*.tsv;*.csv\r\n"
    u"執行檔案\t*.exe;*.dll;*.ocx;*.com\r\n"
    u"網頁檔案\t*.htm;*.html;*.shmtl;*.asp;*.aspx;*.php;*.jsp;*.css;*.url\r\n"
    u"圖片檔案\t*.jpeg;*.jpg;*.bmp;*.gif;*.dib;*.ico;*.png;*.psd;*.pcx\r\n"
    u"壓縮檔案\t*.zip;*.rar;*.cab;*.arj;*.ace;*.lzh;*.tar;*.gzip;*.jar;*.7z;*.z;*.bz2;*.uue\r\n"
    u"聲音檔案\t*.ape;*.cda;*.mid;*.midi;*.mod;*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.voc;*.au;*.wma;*.ra;"
    u"*.ram\r\n"
    u"影片檔案\t*.mpg;*.mpeg;*.avi;*.asf;*.wmv;*.rm;*.rmvb;*.dat\r\n"
    u"光碟映像檔\t*.bin;*.iso;*.cue;*.bwi;*.bwt;*.bws;*.img;*.sub;*.ccd;*.cdi;*.cdp;*.cif;*.dao;*."
    u"tao;*.mdf;*.mds;*.nrg;*.vcd;*.fcd\r\n"
    u"系統暫存檔\t*.tmp;*._mp;*.bak;*.old;*.log;*.chk;*.gid";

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
