#include "platform/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/file_stat.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/name_codec.h"
#include "util/patterns.h"
#include "util/text_copy.h"
#include "util/wildcard.h"

namespace qv {

namespace detail {

// The open enumeration: the names of the folder being listed, sorted, and where the delivery
// stands.
struct SearchState {
  struct Entry {
    quint32 raw;   // offset of the NUL-terminated name in raw
    quint32 text;  // offset of the decoded name in text
    quint32 len;   // length of the decoded name
    quint8 type;   // d_type
  };
  // One pattern of the search, resolved against the folder.
  struct Part {
    QString spec;
    QString folder;
    QString pattern;
    qint32 kind = kPathLocal;
    int group = 0;  // parts with the same folder share a group
  };

  int dirFd = -1;
  int baseFd = -1;     // the open folder a search by descriptor lists (borrowed)
  QString baseFolder;  // its folder text
  bool loaded = false;
  QString loadedFolder;
  QByteArray raw;
  QString text;
  std::vector<Entry> entries;
  size_t next = 0;
  std::vector<Part> parts;
  bool lookup = false;  // the search looks up one path by its exact name
  bool lookupDone = false;
  bool delivered = false;  // an entry was delivered
  bool finished = false;   // nothing is left to deliver (the handle may still be open)
  SysError openError;      // a folder of the search could not be opened
  bool typesOnly = false;  // entries are typed from the listing where it gives a type

  ~SearchState() { CloseFolder(); }

  void CloseFolder() {
    if (dirFd >= 0) ::close(dirFd);
    dirFd = -1;
    loaded = false;
    raw.clear();
    text.clear();
    entries.clear();
    entries.shrink_to_fit();
  }

  QStringView NameOf(const Entry& e) const {
    return QStringView(text.constData() + e.text, static_cast<qsizetype>(e.len));
  }

  // Reads the folder's names once and sorts them.
  SysError Load(const QString& folder);
  // Reads and sorts the names of the open folder fd, which the state then owns.
  SysError LoadFrom(int fd);
};

SysError SearchState::Load(const QString& folder) {
  if (loaded && loadedFolder == folder) return {};
  CloseFolder();
  loadedFolder = folder;
  int fd;
  if (baseFd >= 0) {
    // A search by descriptor lists only its own folder, never a path.
    if (folder != baseFolder) return SysError::Of(ENOENT, "openat");
    fd = sys::RetryEintr([&] { return ::openat(baseFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  } else {
    const QByteArray path = folder.isEmpty() ? QByteArray(".") : ApiPath(folder);
    fd = sys::RetryEintr(
        [&] { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  }
  if (fd < 0) return SysError::FromErrno("openat");
  return LoadFrom(fd);
}

SysError SearchState::LoadFrom(int fd) {
  const SysError err = sys::ForEachName(fd, [this](const char* n, size_t len, unsigned char type) {
    if (static_cast<quint64>(raw.size()) + len + 1 > 0x7fffffffu)
      return SysError::Of(ENOMEM, "readdir");
    entries.push_back({static_cast<quint32>(raw.size()), 0, static_cast<quint32>(len),
                       static_cast<quint8>(type)});
    raw.append(n, static_cast<qsizetype>(len) + 1);
    return SysError();
  });
  if (err) {
    ::close(fd);
    raw.clear();
    entries.clear();
    return err;
  }
  dirFd = fd;
  loaded = true;

  // Decode every name once into one buffer (a byte never yields more than one unit).
  qsizetype space = 0;
  for (const Entry& e : entries) space += e.len;
  text.resize(space);
  QChar* const begin = text.data();
  QChar* out = begin;
  for (Entry& e : entries) {
    e.text = static_cast<quint32>(out - begin);
    QChar* end = AppendNameText(out, QByteArrayView(raw.constData() + e.raw, e.len));
    e.len = static_cast<quint32>(end - out);
    out = end;
  }
  text.truncate(out - begin);

  std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
    const QStringView x = NameOf(a), y = NameOf(b);
    int c = x.compare(y, Qt::CaseInsensitive);
    if (c == 0) c = x.compare(y, Qt::CaseSensitive);
    if (c == 0) c = std::strcmp(raw.constData() + a.raw, raw.constData() + b.raw);
    return c < 0;
  });
  return {};
}

}  // namespace detail

struct FolderNames {
  detail::SearchState state;
  SysError error;
};

std::shared_ptr<FolderNames> ReadFolderNames(int folderFd) {
  auto names = std::make_shared<FolderNames>();
  const int fd =
      sys::RetryEintr([&] { return ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  names->error = fd < 0 ? SysError::FromErrno("openat") : names->state.LoadFrom(fd);
  return names;
}

namespace {

using detail::SearchState;

qint32 NewHandle() {
  static qint32 last = 0;
  last = last >= 0x7fffffff ? 1 : last + 1;
  return last;
}

// The platform's matching: wildcards without regard to case, "*.*" taking every name.
bool SearchMatch(QStringView name, QStringView pattern) {
  if (pattern == QLatin1String("*.*")) return true;
  return WildcardMatch(name, pattern, Qt::CaseInsensitive);
}

void SetNames(FileSearchRec& r, QStringView name) {
  CopyTextInto(r.Name, name);
  CopyTextInto(r.ShortName, name);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  CopyTextInto(r.Extension, dot < 0 ? QStringView() : name.mid(dot + 1));
  const qsizetype f = r.Folder.size();
  if (r.FullPath.isDetached() && r.FullPath.capacity() >= f + name.size()) {
    r.FullPath.resize(f + name.size());
    QChar* out = r.FullPath.data();
    std::memcpy(out, r.Folder.constData(), static_cast<size_t>(f) * sizeof(QChar));
    if (!name.isEmpty())
      std::memcpy(out + f, name.data(), static_cast<size_t>(name.size()) * sizeof(QChar));
  } else {
    r.FullPath = r.Folder;
    r.FullPath += name;
  }
}

// Moves the record onto pattern i.
void EnterPattern(FileSearchRec& r, SearchState& s, qint32 i) {
  r.PatternIndex = i;
  const SearchState::Part& p = s.parts[static_cast<size_t>(i)];
  r.Spec = p.spec;
  r.Kind = p.kind;
  r.Folder = p.folder;
  s.next = 0;
}

// True when an earlier pattern on the same folder already took the name.
bool TakenEarlier(const SearchState& s, qint32 index, QStringView name) {
  const int group = s.parts[static_cast<size_t>(index)].group;
  for (qint32 j = 0; j < index; ++j) {
    const SearchState::Part& p = s.parts[static_cast<size_t>(j)];
    if (p.group == group && SearchMatch(name, p.pattern)) return true;
  }
  return false;
}

// The entry's type as the folder listing gives it (d_type), nothing else.
void TypeFromListing(FileSearchRec& r, quint8 type) {
  detail::ClearEntry(r);
  r.IsFolder = type == DT_DIR;
  r.IsFile = !r.IsFolder;
  r.IsLink = type == DT_LNK;
  r.IsSpecial = type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
  r.Attributes = r.IsFolder ? kAttrDirectory : kAttrArchive;
  if (r.Name.startsWith(QLatin1Char('.'))) r.Attributes |= kAttrHidden;
}

// Fills the record with entry e. False when the entry vanished since the folder was read.
bool DeliverEntry(FileSearchRec& r, SearchState& s, const SearchState::Entry& e) {
  SetNames(r, s.NameOf(e));
  r.FolderFd = s.dirFd;
  if (s.typesOnly && e.type != DT_UNKNOWN) {
    TypeFromListing(r, e.type);
  } else {
    const SysError err = detail::StatInto(s.dirFd, s.raw.constData() + e.raw, r);
    if (err == ENOENT) return false;
    // Deliver what the listing said; the caller's own look at the file will fail.
    if (err) TypeFromListing(r, e.type);
  }
  r.Found = true;
  s.delivered = true;
  return true;
}

bool LookUp(FileSearchRec& r, SearchState& s) {
  s.lookupDone = true;
  r.FolderFd = -1;
  QStringView spec = r.Spec;
  while (spec.size() > 1 && spec.endsWith(QLatin1Char('/'))) spec.chop(1);
  const qsizetype slash = spec.lastIndexOf(QLatin1Char('/'));
  SetNames(r, slash < 0 ? spec : spec.mid(slash + 1));
  if (r.Name.isEmpty()) r.FullPath = r.Spec;
  const QByteArray path = ApiPath(r.Spec);
  const SysError err = detail::StatInto(AT_FDCWD, path.constData(), r);
  if (err) {
    s.openError = err;
    return false;
  }
  r.Found = true;
  s.delivered = true;
  return true;
}

// Delivers the next entry of the search or ends it. True when an entry was delivered.
bool Advance(FileSearchRec& r, bool first) {
  SearchState& s = *r.State;
  r.Found = false;
  while (r.PatternIndex <= r.PatternCount) {
    const SearchState::Part& part = s.parts[static_cast<size_t>(r.PatternIndex)];
    if (part.kind == kPathFtp) {
      // Never enumerated: nothing found, and no error.
      s.openError = SysError();
      s.delivered = true;
      break;
    }
    if (s.lookup) {
      if (!s.lookupDone && LookUp(r, s)) return true;
      break;
    }
    if (const SysError err = s.Load(part.folder)) {
      s.openError = err;
    } else {
      while (s.next < s.entries.size()) {
        const SearchState::Entry& e = s.entries[s.next++];
        const QStringView name = s.NameOf(e);
        if (!SearchMatch(name, part.pattern) || TakenEarlier(s, r.PatternIndex, name)) continue;
        if (DeliverEntry(r, s, e)) return true;
      }
    }
    if (r.PatternIndex == r.PatternCount) break;
    EnterPattern(r, s, r.PatternIndex + 1);
  }

  // Nothing more to deliver.
  detail::ClearEntry(r);
  r.FolderFd = -1;
  if (!s.delivered) {
    bool dotMatched = false;
    if (!s.lookup && s.openError.ok()) {
      for (const SearchState::Part& p : s.parts)
        dotMatched = dotMatched || SearchMatch(u".", p.pattern) || SearchMatch(u"..", p.pattern);
    }
    if (!dotMatched) {
      r.Error = s.openError ? s.openError : SysError::Of(ENOENT, "openat");
      r.State.reset();
      r.Handle = -1;
      return false;
    }
    if (first) {
      // An empty folder: the search itself succeeded.
      s.CloseFolder();
      s.finished = true;
      return false;
    }
  }
  r.State.reset();
  r.Handle = -1;
  return false;
}

}  // namespace

namespace {

qint32 Start(FileSearchRec& r, const QString& folder, const QString& patterns, int baseFd,
             const std::shared_ptr<FolderNames>& names = nullptr) {
  SearchClose(r);
  r.Error = SysError();
  r.PatternIndex = 0;
  r.PatternCount = 0;
  detail::ClearEntry(r);
  r.Name.clear();
  r.ShortName.clear();
  r.Extension.clear();
  r.FullPath.clear();
  if (folder.isEmpty()) {
    r.Patterns.clear();
    r.Spec.clear();
    r.Folder.clear();
    r.Kind = 0;
    return 0;
  }

  auto state = std::make_shared<SearchState>();
  QString base = folder;
  state->typesOnly = r.TypesOnly;
  if (baseFd >= 0) {
    state->baseFd = baseFd;
    state->baseFolder = AddBackslash(folder);
  }
  if (patterns.isEmpty()) {
    r.Patterns = QStringList{QString()};
    state->lookup = true;
  } else {
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    r.Patterns = patterns.split(QLatin1Char(';'));
  }
  r.PatternCount = static_cast<qint32>(r.Patterns.size()) - 1;
  state->parts.reserve(static_cast<size_t>(r.Patterns.size()));
  FileSearchRec split;
  for (const QString& pattern : r.Patterns) {
    SearchState::Part p;
    p.spec = base + pattern;
    SplitSearchPath(p.spec, split);
    p.kind = split.Kind;
    p.folder = p.kind == kPathFtp ? QString() : split.Folder;
    p.pattern = p.spec.mid(p.folder.size());
    p.group = static_cast<int>(state->parts.size());
    for (const SearchState::Part& q : state->parts) {
      if (q.folder == p.folder) {
        p.group = q.group;
        break;
      }
    }
    state->parts.push_back(std::move(p));
  }
  const bool oneFolder =
      std::all_of(state->parts.begin(), state->parts.end(),
                  [&](const SearchState::Part& p) { return p.folder == state->baseFolder; });
  if (names != nullptr && names->error == 0 && names->state.loaded && oneFolder && !state->lookup) {
    // The names read ahead are those of the folder every part lists.
    SearchState& ahead = names->state;
    state->dirFd = std::exchange(ahead.dirFd, -1);
    state->raw = std::move(ahead.raw);
    state->text = std::move(ahead.text);
    state->entries = std::move(ahead.entries);
    state->loaded = true;
    state->loadedFolder = state->baseFolder;
    ahead.loaded = false;
  }
  r.State = std::move(state);
  EnterPattern(r, *r.State, 0);
  if (r.Kind == kPathFtp) {
    r.State.reset();
    r.Folder.clear();
    return 0;
  }
  r.Handle = NewHandle();
  Advance(r, true);
  return r.Handle;
}

}  // namespace

qint32 SearchFirst(FileSearchRec& r, const QString& folder, const QString& patterns) {
  return Start(r, folder, patterns, -1);
}

qint32 SearchFirstAt(FileSearchRec& r, int folderFd, const QString& folder, const QString& patterns,
                     const std::shared_ptr<FolderNames>& names) {
  if (patterns.isEmpty()) {
    SearchClose(r);
    r.Found = false;
    r.Error = SysError::Of(ENOENT);
    return -1;
  }
  return Start(r, folder, patterns, folderFd, names);
}

bool SearchNext(FileSearchRec& r) {
  if (!r.State || r.State->finished) {
    SearchClose(r);
    return false;
  }
  return Advance(r, false);
}

bool SearchClose(FileSearchRec& r) {
  r.State.reset();
  r.FolderFd = -1;
  r.Handle = -1;
  r.Found = false;
  return true;
}

namespace {

// Each subfolder is opened by name from the folder above, never through a link.
void ListInto(int folderFd, const QString& folder, bool recursive, QStringList& out,
              const QString& patterns, bool exclude, QStringList* special, bool typesOnly) {
  FileSearchRec r;
  r.TypesOnly = typesOnly;
  if (folderFd < 0) {
    SearchFirst(r, folder, QStringLiteral("*.*"));
  } else {
    SearchFirstAt(r, folderFd, folder, QStringLiteral("*.*"));
  }
  while (r.Found) {
    if (r.IsFolder) {
      sys::Fd sub;
      if (recursive && sys::OpenFolderAt(r.FolderFd, NameToBytes(r.Name), sub) == 0)
        ListInto(sub.get(), r.FullPath + QLatin1Char('/'), recursive, out, patterns, exclude,
                 special, typesOnly);
    } else if (MatchPatterns(r.FullPath, patterns) != exclude) {
      if (!r.IsSpecial)
        out.append(r.FullPath);
      else if (special)
        special->append(r.FullPath);
    }
    SearchNext(r);
  }
  SearchClose(r);
}

}  // namespace

int ListFiles(const QString& folder, bool recursive, QStringList& out, const QString& patterns,
              bool exclude, QStringList* special, bool typesOnly) {
  out.clear();
  if (special) special->clear();
  ListInto(-1, folder, recursive, out, patterns, exclude, special, typesOnly);
  return static_cast<int>(out.size());
}

}  // namespace qv
