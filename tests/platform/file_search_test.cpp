/*
 * Checks searching one folder with SearchFirst, SearchNext and SearchClose, and walking a tree
 * with ListFiles. One FileSearchRec carries the state of a search and also its current entry, so
 * each step overwrites the fields of the entry before. A caller loops while Found is true and then
 * reads Error to tell a normal end from a failure. Several patterns separated by ";" are worked
 * through in turn, and their finds are sorted by name within each pattern.
 */
#include "platform/file_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include <gtest/gtest.h>

#include "support/test_env.h"
#include "util/error_text.h"
#include "util/name_codec.h"

namespace qv {
namespace {

QByteArray Enc(const QString& p) { return QFile::encodeName(p); }

class FileSearchTest : public test::DataFolderTest {
 protected:
  void Touch(std::initializer_list<const char*> rels) {
    for (const char* r : rels) WriteFile(QString::fromUtf8(r), "x");
  }
  void Mkdir(const char* rel) { ASSERT_TRUE(QDir().mkpath(Path(QString::fromUtf8(rel)))); }
  // The target goes into the link as raw text. "../outside" in src/linked is therefore read from
  // src, not from the test's working folder.
  void Link(const char* target, const char* link) {
    ASSERT_EQ(::symlink(target, Enc(Path(QString::fromUtf8(link))).constData()), 0);
  }

  // Names delivered by a full walk of one search.
  QStringList Names(const QString& folder, const QString& patterns, FileSearchRec* out = nullptr) {
    FileSearchRec r;
    QStringList names;
    SearchFirst(r, folder, patterns);
    while (r.Found) {
      names << r.Name;
      SearchNext(r);
    }
    // Running to the end has already released the search, so the handle is -1 before SearchClose.
    // Closing once more must still be allowed, as callers do it after each loop.
    EXPECT_EQ(r.Handle, -1);
    SearchClose(r);
    // Copied after the close, so a test can still read the Error with which the walk ended.
    if (out) *out = r;
    return names;
  }
};

TEST_F(FileSearchTest, NameOrderWithoutRegardToCase) {
  // The names are picked for the order. "10" precedes "9" because characters are compared, not
  // numbers; A.txt and a.txt differ in case alone and still need a fixed order; "B dir" sorts
  // among the files, with no group for folders. "*.*" also has to take names without a dot.
  Touch({"b.txt", "A.txt", "c.TXT", "a.txt", ".hidden", "10", "9"});
  Mkdir("B dir");
  FileSearchRec r;
  EXPECT_EQ(Names(Home(), QStringLiteral("*.*"), &r),
            (QStringList{".hidden", "10", "9", "A.txt", "a.txt", "B dir", "b.txt", "c.TXT"}));
  EXPECT_FALSE(r.Error);
  EXPECT_EQ(r.Error.code(), 0);
}

TEST_F(FileSearchTest, EntryFields) {
  WriteFile("sub/Data.tar.gz", "12345");
  Mkdir("sub/inner");
  FileSearchRec r;
  const qint32 handle = SearchFirst(r, Path("sub"), QStringLiteral("*"));
  EXPECT_GT(handle, 0);
  EXPECT_EQ(r.Handle, handle);
  ASSERT_TRUE(r.Found);
  // Spec joins the folder and the current pattern, adding the "/" the folder argument lacked.
  EXPECT_EQ(r.Spec, Path("sub/*"));
  EXPECT_EQ(r.Folder, Path("sub/"));
  EXPECT_EQ(r.Kind, kPathLocal);
  EXPECT_EQ(r.Patterns, QStringList{"*"});
  EXPECT_EQ(r.Name, QStringLiteral("Data.tar.gz"));
  EXPECT_EQ(r.FullPath, Path("sub/Data.tar.gz"));
  // Only the part after the last dot counts: Data.tar.gz gives "gz".
  EXPECT_EQ(r.Extension, QStringLiteral("gz"));
  EXPECT_EQ(r.Size, 5);
  EXPECT_TRUE(r.IsFile);
  EXPECT_FALSE(r.Written.Invalid);
  const QString firstName = r.Name;  // a copy held by the caller stays as it was
  ASSERT_TRUE(SearchNext(r));
  EXPECT_EQ(r.Name, QStringLiteral("inner"));
  EXPECT_EQ(r.FullPath, Path("sub/inner"));
  EXPECT_TRUE(r.Extension.isEmpty());
  EXPECT_TRUE(r.IsFolder);
  EXPECT_EQ(r.Attributes, kAttrDirectory);
  EXPECT_EQ(r.Size, 0);
  EXPECT_EQ(firstName, QStringLiteral("Data.tar.gz"));
  // The end of a walk clears Found and the handle but sets no Error.
  EXPECT_FALSE(SearchNext(r));
  EXPECT_FALSE(r.Found);
  EXPECT_FALSE(r.Error);
  EXPECT_EQ(r.Handle, -1);
  EXPECT_TRUE(SearchClose(r));
}

TEST_F(FileSearchTest, PatternsInTheirOrderEachEntryOnce) {
  Touch({"x.xls", "Y.XLS", "note.txt"});
  FileSearchRec r;
  // The search goes on to the second pattern when the first has no match; ENOENT is due only when
  // no pattern finds anything.
  EXPECT_EQ(Names(Home(), QStringLiteral("*.doc;*.xls"), &r), (QStringList{"x.xls", "Y.XLS"}));
  EXPECT_FALSE(r.Error);  // the first pattern found nothing: no error

  Touch({"a.txt", "ab.log", "b.txt"});
  // "*.txt" takes a.txt, b.txt and note.txt. "a*" matches a.txt again but adds only ab.log, and
  // "*.TXT" adds nothing since case is ignored. So ab.log comes last: the list is not sorted as a
  // whole.
  EXPECT_EQ(Names(Home(), QStringLiteral("*.txt;a*;*.TXT")),
            (QStringList{"a.txt", "b.txt", "note.txt", "ab.log"}));

  // Delivery tells which pattern took the entry.
  SearchFirst(r, Home(), QStringLiteral("*.log;*.xls"));
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.PatternIndex, 0);
  // Two patterns were given and the value is 1 at the first find, so this is not the length of the
  // pattern list.
  EXPECT_EQ(r.PatternCount, 1);
  ASSERT_TRUE(SearchNext(r));
  EXPECT_EQ(r.PatternIndex, 1);
  // Spec follows the pattern that took the entry, so it changes in the middle of a search.
  EXPECT_EQ(r.Spec, Home() + QStringLiteral("/*.xls"));
  SearchClose(r);

  // A later pattern that finds nothing after earlier finds is no error either.
  EXPECT_EQ(Names(Home(), QStringLiteral("*.log;*.doc"), &r), QStringList{"ab.log"});
  EXPECT_FALSE(r.Error);
}

TEST_F(FileSearchTest, SearchIgnoresCaseMatchPatternsDoesNot) {
  Touch({"a.doc", "B.DOC", "c.Doc"});
  EXPECT_EQ(Names(Home(), QStringLiteral("*.doc")), (QStringList{"a.doc", "B.DOC", "c.Doc"}));
  EXPECT_EQ(Names(Home(), QStringLiteral("B.doc")), QStringList{"B.DOC"});
  // The set and the "?" ignore case too: B.DOC passes through [ab] and its "O" through "?". c.Doc
  // fails on its first letter alone.
  EXPECT_EQ(Names(Home(), QStringLiteral("[ab].d?c")), (QStringList{"a.doc", "B.DOC"}));
}

TEST_F(FileSearchTest, NothingFoundAndErrors) {
  Touch({"x.xls"});
  Mkdir("empty");
  struct Case {
    QString folder;
    const char* patterns;
    bool error;
    int code;
    bool handle;
  };
  // Three outcomes have to stay apart. A pattern without a match is ENOENT with no handle; an
  // empty folder under "*" or "*.*" is a valid search with an open handle and no entry; an FTP or
  // empty folder starts no search and reports no error.
  const Case cases[] = {
      {Home(), "*.doc", true, ENOENT, false},  // nothing matched
      {Home(), "*.doc;*.ppt", true, ENOENT, false},
      {Path("empty"), "*.*", false, 0, true},  // "." would have matched
      {Path("empty"), "*", false, 0, true},
      {Path("empty"), "*.doc", true, ENOENT, false},
      {Path("missing"), "*.*", true, ENOENT, false},
      {Path("x.xls"), "*.*", true, ENOTDIR, false},
      {QStringLiteral("ftp://host/dir"), "*.*", false, 0, false},
      {QStringLiteral("FTP://host/dir"), "", false, 0, false},
      {QString(), "*.*", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString() + " " + c.patterns);
    FileSearchRec r;
    const qint32 h = SearchFirst(r, c.folder, QString::fromUtf8(c.patterns));
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(static_cast<bool>(r.Error), c.error);
    EXPECT_EQ(r.Error.code(), c.code);
    EXPECT_EQ(h > 0, c.handle);
    // SearchNext and SearchClose must accept a record whose search failed or was not started, so a
    // caller needs no special path for it.
    EXPECT_FALSE(SearchNext(r));
    EXPECT_TRUE(SearchClose(r));
    EXPECT_EQ(r.Handle, -1);
  }
}

TEST_F(FileSearchTest, EmptyPatternLooksUpThePathItself) {
  WriteFile("sub/Readme.txt", "abc");
  FileSearchRec r;
  // With an empty pattern the folder argument is the full path of one entry. Folder and Name are
  // split from it, and the search ends after that entry.
  EXPECT_GT(SearchFirst(r, Path("sub/Readme.txt"), QString()), 0);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Name, QStringLiteral("Readme.txt"));
  EXPECT_EQ(r.Folder, Path("sub/"));
  EXPECT_EQ(r.Size, 3);
  EXPECT_FALSE(SearchNext(r));
  SearchClose(r);

  // Gives the folder itself, not its contents.
  SearchFirst(r, Path("sub"), QString());
  ASSERT_TRUE(r.Found);
  EXPECT_TRUE(r.IsFolder);
  EXPECT_EQ(r.Name, QStringLiteral("sub"));
  SearchClose(r);

  // By its exact name: another case is another file here; wildcards are plain characters.
  for (const char* rel : {"sub/README.TXT", "sub/*.txt", "sub/Readme.tx?"}) {
    SearchFirst(r, Path(QString::fromUtf8(rel)), QString());
    EXPECT_FALSE(r.Found) << rel;
    EXPECT_TRUE(r.Error) << rel;
    EXPECT_EQ(r.Error.code(), ENOENT);
    SearchClose(r);
  }
}

TEST_F(FileSearchTest, LinksAndSpecialFiles) {
  Mkdir("dir");
  Touch({"dir/inside"});
  // The prefixes a-, b- and c- fix the order in which the entries arrive, and the steps below rely
  // on it.
  Link("dir", "a-dirlink");
  Link("nowhere", "b-dangling");
  ASSERT_EQ(::mkfifo(Enc(Path("c-fifo")).constData(), 0600), 0);
  FileSearchRec r;
  SearchFirst(r, Home(), QStringLiteral("*.*"));
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Name, QStringLiteral("a-dirlink"));
  EXPECT_TRUE(r.IsLink);
  // Entries are examined without following links, so a link to a folder is not a folder here. A
  // walk that enters folders by this flag stays inside its tree.
  EXPECT_FALSE(r.IsFolder);
  EXPECT_TRUE(r.IsFile);
  EXPECT_EQ(r.LinkTarget, QStringLiteral("dir"));
  EXPECT_EQ(r.Attributes & kAttrDirectory, 0u);
  ASSERT_TRUE(SearchNext(r));
  EXPECT_EQ(r.Name, QStringLiteral("b-dangling"));
  // A link whose target is missing is still an entry and must not be dropped like a vanished file.
  EXPECT_TRUE(r.IsLink);
  EXPECT_EQ(r.LinkTarget, QStringLiteral("nowhere"));
  ASSERT_TRUE(SearchNext(r));
  EXPECT_EQ(r.Name, QStringLiteral("c-fifo"));
  EXPECT_TRUE(r.IsSpecial);
  EXPECT_FALSE(r.IsLink);
  EXPECT_TRUE(r.LinkTarget.isEmpty());
  ASSERT_TRUE(SearchNext(r));
  EXPECT_EQ(r.Name, QStringLiteral("dir"));
  EXPECT_TRUE(r.IsFolder);
  EXPECT_FALSE(r.IsSpecial);
  EXPECT_FALSE(SearchNext(r));
  SearchClose(r);

  // A link to a folder given as the folder of a search is entered (the kernel resolves it).
  EXPECT_EQ(Names(Path("a-dirlink"), QStringLiteral("*.*")), QStringList{"inside"});
}

TEST_F(FileSearchTest, EntriesThatVanishAreSkipped) {
  Touch({"a", "b", "c"});
  FileSearchRec r;
  SearchFirst(r, Home(), QStringLiteral("*"));
  ASSERT_EQ(r.Name, QStringLiteral("a"));
  // Sorted delivery needs the whole listing before the first entry, so "b" is already known when
  // it is removed. Its later examination fails, and the search moves on to "c" instead of ending
  // with an error.
  ASSERT_EQ(::unlink(Enc(Path("b")).constData()), 0);
  ASSERT_TRUE(SearchNext(r));
  EXPECT_EQ(r.Name, QStringLiteral("c"));
  EXPECT_FALSE(SearchNext(r));
  EXPECT_FALSE(r.Error);
}

TEST_F(FileSearchTest, NamesThatAreNotUtf8AreStillExamined) {
  // Two names that are no UTF-8; each is delivered and examined under its own bytes.
  for (const char* raw : {"\xfe.txt", "\xff.txt"}) {
    // The path is put together as bytes, because these names are not valid UTF-8 and have to reach
    // the disk unchanged.
    const QByteArray p = Enc(Home()) + "/" + raw;
    const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Writes two bytes, the size checked below. That size can only be read if the delivered name
    // leads back to this very file.
    ASSERT_EQ(::write(fd, raw, 2), 2);
    ::close(fd);
  }
  FileSearchRec r;
  QList<QByteArray> found;
  SearchFirst(r, Home(), QStringLiteral("*.txt"));
  while (r.Found) {
    found << NameToBytes(r.Name);
    EXPECT_TRUE(r.IsFile);
    EXPECT_EQ(r.Size, 2);
    EXPECT_EQ(NameToBytes(r.FullPath), Enc(Home()) + "/" + found.back());
    SearchNext(r);
  }
  // Were both bad bytes decoded to the same replacement character, the two names would become one
  // and neither could be opened.
  EXPECT_EQ(found, (QList<QByteArray>{"\xfe.txt", "\xff.txt"}));
  EXPECT_FALSE(r.Error);
}

TEST_F(FileSearchTest, ARecordCanBeReusedAndCopied) {
  Touch({"one/a", "one/b", "two/z"});
  FileSearchRec r;
  SearchFirst(r, Path("one"), QStringLiteral("*"));
  ASSERT_EQ(r.Name, QStringLiteral("a"));
  FileSearchRec copy = r;                            // the caller keeps an entry
  // Starting again without SearchClose is allowed and resets the position, hence PatternIndex 0.
  // The copy is used for its values alone; the search is continued and closed through r.
  SearchFirst(r, Path("two"), QStringLiteral("*"));  // a new search on an open record
  EXPECT_EQ(r.Name, QStringLiteral("z"));
  EXPECT_EQ(r.PatternIndex, 0);
  EXPECT_FALSE(SearchNext(r));
  EXPECT_EQ(copy.Name, QStringLiteral("a"));
  EXPECT_EQ(copy.FullPath, Path("one/a"));
  SearchClose(r);
}

TEST_F(FileSearchTest, LargeFolderComesWholeAndSorted) {
  const int n = 3000;
  // Files are created from the highest number down, so a listing in creation order would not pass
  // as sorted. Five padded digits, F00000 to F02999, make the order by characters equal to the
  // order by number.
  for (int i = n - 1; i >= 0; --i) {
    QFile f(Path(QStringLiteral("F%1.dat").arg(i, 5, 10, QLatin1Char('0'))));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QStringList names = Names(Home(), QStringLiteral("*.*"));
  // An ASSERT, because the loop below indexes names up to n.
  ASSERT_EQ(names.size(), n);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(names[i], QStringLiteral("F%1.dat").arg(i, 5, 10, QLatin1Char('0')));
}

TEST_F(FileSearchTest, ListFiles) {
  Touch({"src/b.doc", "src/A.DOC", "src/sub/c.doc", "src/sub/deep/d.txt", "src/z.txt",
         "outside/e.doc"});
  Link("../outside", "src/linked");
  ASSERT_EQ(::mkfifo(Enc(Path("src/pipe.doc")).constData(), 0600), 0);
  const QString src = Path("src");
  // Old content must be gone afterwards: the list is replaced, not appended to.
  QStringList out{QStringLiteral("stale")};

  // The six are files and links from all levels. The link is listed itself and not entered, so
  // outside/e.doc is absent; folders and the fifo are not counted.
  EXPECT_EQ(ListFiles(src, true, out, QString(), false), 6);
  EXPECT_EQ(out,
            (QStringList{Path("src/A.DOC"), Path("src/b.doc"), Path("src/linked"),
                         Path("src/sub/c.doc"), Path("src/sub/deep/d.txt"), Path("src/z.txt")}));

  // Patterns against the whole path, letters by case.
  EXPECT_EQ(ListFiles(src, true, out, QStringLiteral("*.doc"), false), 2);
  EXPECT_EQ(out, (QStringList{Path("src/b.doc"), Path("src/sub/c.doc")}));
  // The pattern has to cover the full path, so a bare file name finds nothing.
  EXPECT_EQ(ListFiles(src, true, out, QStringLiteral("b.doc"), false), 0);
  EXPECT_TRUE(out.isEmpty());
  // With the last argument true the patterns exclude. Of the six, b.doc, c.doc, d.txt and z.txt
  // drop out.
  EXPECT_EQ(ListFiles(src, true, out, QStringLiteral("*.doc;*.txt"), true), 2);
  EXPECT_EQ(out, (QStringList{Path("src/A.DOC"), Path("src/linked")}));
  // Without descending, A.DOC, b.doc, linked and z.txt remain. The trailing "/" must not change
  // that.
  EXPECT_EQ(ListFiles(src + QLatin1Char('/'), false, out, QString(), false), 4);
  EXPECT_EQ(ListFiles(Path("missing"), true, out, QString(), false), 0);
}

// Typed from the folder listing alone, a walk lists the same files and the same special
// entries as one that examines every entry, and examines none of them.
TEST_F(FileSearchTest, TypesOnlyWalkListsTheSameWithoutExaminingEntries) {
  Touch({"src/b.doc", "src/.hidden", "src/sub/c.doc", "src/sub/deep/d.txt", "outside/e.doc"});
  Link("../outside", "src/linked");
  Link("nowhere", "src/sub/dangling");
  ASSERT_EQ(::mkfifo(Enc(Path("src/sub/pipe")).constData(), 0600), 0);
  const QString src = Path("src");
  for (const QString& patterns : {QString(), QStringLiteral("*.doc"), QStringLiteral("*/sub/*")}) {
    for (const bool exclude : {false, true}) {
      SCOPED_TRACE(qPrintable(patterns + (exclude ? QStringLiteral(" exclude") : QString())));
      QStringList examined, typed, examinedSpecial, typedSpecial;
      // The last argument selects the walk: false examines entries, true relies on the types in
      // the listing. Both runs must agree for including and excluding patterns alike, and for the
      // special entries collected separately.
      ListFiles(src, true, examined, patterns, exclude, &examinedSpecial, false);
      ListFiles(src, true, typed, patterns, exclude, &typedSpecial, true);
      EXPECT_EQ(typed, examined);
      EXPECT_EQ(typedSpecial, examinedSpecial);
    }
  }

  FileSearchRec r;
  // Set before SearchFirst, which must leave it alone when it resets the rest of the record.
  r.TypesOnly = true;
  QStringList seen;
  SearchFirst(r, Path("src/sub"), QStringLiteral("*.*"));
  while (r.Found) {
    seen << r.Name;
    EXPECT_EQ(r.Size, -1) << qPrintable(r.Name);  // never looked at
    // Comparing with the name checks each flag in both directions: set for the one entry it fits
    // and clear for the others.
    EXPECT_EQ(r.IsFolder, r.Name == QLatin1String("deep"));
    EXPECT_EQ(r.IsLink, r.Name == QLatin1String("dangling"));
    EXPECT_EQ(r.IsSpecial, r.Name == QLatin1String("pipe"));
    SearchNext(r);
  }
  SearchClose(r);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("c.doc"), QStringLiteral("dangling"),
                               QStringLiteral("deep"), QStringLiteral("pipe")}));
}

}  // namespace
}  // namespace qv
