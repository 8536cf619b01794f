/*
 * Checks the platform's file layer against real files in a scratch tree built by TempTree: how
 * names pass between raw bytes and text, which outside paths may become a FolderItem, and how
 * children are looked up, listed and resolved through links. A FolderListing is read once and then
 * answers from that reading. An ItemPass holds one reading of an item for as long as the pass
 * lives, so a test can change the disk inside a pass and see the stale answer, then see the fresh
 * one after it. The last tests cover the stream readers, their chunked reads and limits, and the
 * case-blind Dictionary.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/system/Dictionary.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Streams.h"
#include "support/TempTree.h"
#include "support/Workers.h"

using platform::FolderItem;
using testing_support::TempTree;

TEST(FolderItemTest, NamesRoundTripThroughTextEvenWhenTheyAreNotUtf8) {
  // Plain ASCII, valid multibyte text, stray bytes, a lone lead byte at the end and a mix of these
  // must all encode back to exactly the bytes they came from.
  for (const QByteArray& bytes :
       {QByteArray("plain"), QByteArray("日本語"), QByteArray("\xff\xfe-\x83\x41"), QByteArray("\xed\xa0\x80"),
        QByteArray("a\xc3"), QByteArray("long ascii name, then 日本\xff語")}) {
    // Decoding must lose nothing, so EncodeName has to rebuild every stray byte from its escape.
    EXPECT_EQ(platform::EncodeName(platform::DecodeName(bytes)), bytes);
  }
  // Valid stretches decode as text; only the stray bytes become escapes.
  EXPECT_EQ(platform::DecodeName("ab日本\xff語\xc3"),
            QString::fromUtf8("ab日本") + QChar(0xDCFF) + QString::fromUtf8("語") + QChar(0xDCC3));
  // A surrogate pair encodes as the single four-byte UTF-8 sequence of its code point, not as two
  // three-byte halves.
  EXPECT_EQ(platform::EncodeName(QString::fromUtf8("日本") + QChar(0xD83D) + QChar(0xDE00)),
            QByteArray("日本\xf0\x9f\x98\x80"));
}

// An item needs an absolute path. Empty text, a relative path and bytes with an embedded NUL give
// no item.
TEST(FolderItemTest, OnlyAbsolutePathsWithoutNulMakeAnItem) {
  EXPECT_FALSE(FolderItem::FromNativePath(QString()));
  EXPECT_FALSE(FolderItem::FromNativePath(QStringLiteral("relative/x")));
  EXPECT_FALSE(FolderItem::FromNativeBytes(QByteArray("/a\0b", 4)));
  // Doubled slashes, "." components and a trailing slash are dropped when the path is normalized.
  EXPECT_EQ(FolderItem::FromNativePath(QStringLiteral("//a/./b/"))->NativePath(), QStringLiteral("/a/b"));
  // Only a component that is exactly ".." counts. Names that merely begin or end with two dots
  // stay as they are.
  EXPECT_EQ(FolderItem::FromNativePath(QStringLiteral("/a/..b/c.."))->NativePath(), QStringLiteral("/a/..b/c.."));
  EXPECT_EQ(FolderItem::FromShellPath(QStringLiteral("/a\\ b/c\\\\d"))->NativePath(), QStringLiteral("/a b/c\\d"));
  // A trailing backslash escapes nothing, so the shell path is refused.
  EXPECT_FALSE(FolderItem::FromShellPath(QStringLiteral("/a\\")));
  // Percent escapes are decoded, and the resulting bytes are read as UTF-8.
  EXPECT_EQ(FolderItem::FromURL(QStringLiteral("file:///a%20b/%E6%97%A5"))->NativePath(), QString::fromUtf8("/a b/日"));
  // Only file URLs make an item.
  EXPECT_FALSE(FolderItem::FromURL(QStringLiteral("http://x/y")));
}

// "x/.." would name the folder above x, and the removal once moved a whole Documents folder that way.
TEST(FolderItemTest, NoItemFromOutsideTextKeepsADotDotComponent) {
  // The folders must exist, so the refusal can't come from a path that fails to resolve.
  TempTree tree;
  tree.Folder(QStringLiteral("Documents/x"));
  const QString docs = tree.Path(QStringLiteral("Documents"));
  for (const QString& path : {docs + QStringLiteral("/x/.."), docs + QStringLiteral("/x/../.."),
                              docs + QStringLiteral("/x/../"), QStringLiteral("/.."), QStringLiteral("/../") + docs}) {
    // Each form must be refused from text and from bytes alike, whether ".." comes last, repeats,
    // has a trailing slash, starts the path or names the root's parent.
    EXPECT_FALSE(FolderItem::FromNativePath(path)) << path.toStdString();
    EXPECT_FALSE(FolderItem::FromNativeBytes(QFile::encodeName(path))) << path.toStdString();
  }
  // The check applies after unescaping, so an escaped "\\.\\." is still "..".
  EXPECT_FALSE(FolderItem::FromShellPath(docs + QStringLiteral("/x/\\.\\.")));
  // Percent-decoding also comes before the check, so "%2E%2E" is refused just as a literal ".."
  // is.
  EXPECT_FALSE(FolderItem::FromURL(QStringLiteral("file://") + docs + QStringLiteral("/x/%2E%2E")));
  EXPECT_FALSE(FolderItem::FromURL(QStringLiteral("file://") + docs + QStringLiteral("/x/..")));
  // A single "." is harmless and is dropped rather than refused.
  EXPECT_EQ(FolderItem::FromShellPath(docs + QStringLiteral("/./x/."))->NativePath(), docs + QStringLiteral("/x"));
}

TEST(FolderItemTest, ShellPathEscapesWhatAShellTreatsSpecially) {
  const auto item = FolderItem::FromNativePath(QStringLiteral("/a b/it's \"x\"$y"));
  // A backslash goes before each space, single quote, double quote and dollar sign. Slashes and
  // letters stay bare.
  EXPECT_EQ(item->ShellPath(), QStringLiteral("/a\\ b/it\\'s\\ \\\"x\\\"\\$y"));
  // Parsing the escaped form must give back the same native path.
  EXPECT_EQ(FolderItem::FromShellPath(item->ShellPath())->NativePath(), item->NativePath());
}

TEST(FolderItemTest, ChildTakesTheExactNameFirstThenIgnoresCase) {
  TempTree tree;
  // The folder is named "Contents" and the file "PkgInfo", so the lowercase lookups below can
  // succeed only by ignoring case.
  tree.File(QStringLiteral("pkg/Contents/PkgInfo"), "APPLabcd");
  tree.File(QStringLiteral("both/Name"));
  tree.File(QStringLiteral("both/name"));
  tree.File(QStringLiteral("both/NAME"));
  const FolderItem pkg = tree.Item(QStringLiteral("pkg"));
  auto contents = pkg.Child(QStringLiteral("contents"));
  ASSERT_TRUE(contents && contents->Exists());
  // A lookup that ignores case reports the name as it is stored on disk, not as it was asked.
  EXPECT_EQ(contents->Name(), QStringLiteral("Contents"));
  EXPECT_TRUE(contents->Child(QStringLiteral("pkginfo"))->Exists());
  const FolderItem both = tree.Item(QStringLiteral("both"));
  EXPECT_EQ(both.Child(QStringLiteral("name"))->Name(), QStringLiteral("name"));
  // "nAmE" matches none of the three exactly. Of the three case-blind matches, "NAME" sorts first
  // because uppercase letters come before lowercase ones in byte values.
  EXPECT_EQ(both.Child(QStringLiteral("nAmE"))->Name(), QStringLiteral("NAME")) << "the first in byte order";
  // A name that matches nothing still gives an item, one that does not exist, so a caller can
  // create it there.
  EXPECT_FALSE(pkg.Child(QStringLiteral("missing"))->Exists());
  for (const QString& bad :
       {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QString(QChar(0))}) {
    // Empty names, ".", "..", names holding a slash and NUL give no item at all. They would step
    // outside the folder or can't be a name.
    EXPECT_FALSE(pkg.Child(bad)) << bad.toStdString();
  }
}

// Every letter folds, by the one rule that the lookups and the register share: Unicode's simple case folding,
// whatever the names' lengths in bytes.
TEST(FolderItemTest, ChildIgnoresTheCaseOfEveryLetter) {
  TempTree tree;
  // Each pair must match: accented letters, Greek, capital sharp s, the Kelvin sign, a letter
  // outside the Basic Multilingual Plane and plain ASCII.
  const std::pair<const char*, const char*> found[] = {{"Éditeur初期設定", "éditeur初期設定"},
                                                       {"Ä", "ä"},
                                                       {"ΟΔΟΣ", "οδος"},
                                                       {"Straße", "STRAẞE"},
                                                       {"\u212Aelvin", "kELVIN"},
                                                       {"\U00010400x", "\U00010428X"},
                                                       {"Plain", "pLAIN"}};
  // Each pair must not match. Sharp s against "SS" and a ligature against its letters would need
  // full, not simple, folding. Accented and plain letters differ because folding does not strip
  // accents.
  const std::pair<const char*, const char*> missed[] = {
      {"Straße", "STRASSE"}, {"ﬁle", "file"}, {"cafe", "café"}, {"Éditeur", "Editeur"}};
  for (const auto& [name, asked] : found) {
    tree.File(QStringLiteral("found/") + QString::fromUtf8(name));
    const auto child = tree.Item(QStringLiteral("found")).Child(QString::fromUtf8(asked));
    EXPECT_TRUE(child && child->Exists() && child->Name() == QString::fromUtf8(name)) << asked;
  }
  for (const auto& [name, asked] : missed) {
    tree.File(QStringLiteral("missed/") + QString::fromUtf8(name));
    EXPECT_FALSE(tree.Item(QStringLiteral("missed")).Child(QString::fromUtf8(asked))->Exists()) << asked;
  }
  // A name that is no UTF-8 folds where it decodes.
  tree.Folder(QStringLiteral("odd"));
  const QByteArray odd = QFile::encodeName(tree.Path(QStringLiteral("odd")));
  // The second name is split into two literals only so that the hex escape ends before "Ab", which
  // would otherwise be read as more hex digits. Adjacent literals join, so this array holds two
  // names.
  const QByteArray names[] = {"X\xff",
                              "\xff\xe9"
                              "Ab\x80"};
  // Names that are not UTF-8 are created through POSIX with their raw bytes, so no text conversion
  // can alter them.
  for (const QByteArray& name : names)
    ASSERT_EQ(::close(::open((odd + '/' + name).constData(), O_CREAT | O_WRONLY, 0600)), 0);
  const FolderItem folder = tree.Item(QStringLiteral("odd"));
  // The decoded "x" folds to match "X", and the stray byte must match exactly.
  EXPECT_EQ(folder.Child(platform::DecodeName("x\xff"))->NativeBytes(), odd + '/' + names[0]);
  EXPECT_EQ(folder
                .Child(platform::DecodeName("\xff\xe9"
                                            "aB\x80"))
                ->NativeBytes(),
            odd + '/' + names[1]);
  // Only the stray bytes differ here. Folding never touches them, so nothing matches.
  EXPECT_FALSE(folder
                   .Child(platform::DecodeName("\xff\xc9"
                                               "aB\x80"))
                   ->Exists())
      << "a byte is no letter";
  // Removed by the same raw bytes that created them.
  for (const QByteArray& name : names) ::unlink((odd + '/' + name).constData());
}

// A package completed after a first look, as an installer leaves it, must be seen by the next lookup.
TEST(FolderItemTest, ALookupByNameReadsTheFolderAfresh) {
  TempTree tree;
  tree.Folder(QStringLiteral("Tool.app"));
  const FolderItem tool = tree.Item(QStringLiteral("Tool.app"));
  // The first lookup runs before Contents exists. If a lookup cached the folder's entries, the
  // lookup after the file is added would still miss.
  EXPECT_FALSE(tool.Child(QStringLiteral("contents"))->Exists());
  tree.File(QStringLiteral("Tool.app/Contents/PkgInfo"), "APPLtool");
  const auto contents = tool.Child(QStringLiteral("contents"));
  ASSERT_TRUE(contents->Exists());
  EXPECT_FALSE(contents->Child(QStringLiteral("info.plist"))->Exists());
  tree.File(QStringLiteral("Tool.app/Contents/Info.plist"));
  EXPECT_TRUE(contents->Child(QStringLiteral("info.plist"))->Exists());
  // Count, too, reads the folder again on each call, for a copy just as for the original.
  const FolderItem copy = tool;
  EXPECT_EQ(copy.Count(), 1);
  tree.File(QStringLiteral("Tool.app/Other"));
  EXPECT_EQ(tool.Count(), 2);
}

TEST(FolderItemTest, ChildrenByIndexComeSortedByBytesFromOneListing) {
  TempTree tree;
  // Names are chosen so byte order differs from case-blind order and puts the multibyte name last.
  for (const char* name : {"b", "B", "a", "日本"}) tree.File(QStringLiteral("f/") + QString::fromUtf8(name));
  const FolderItem folder = tree.Item(QStringLiteral("f"));
  const platform::FolderListing listing = folder.List();
  ASSERT_EQ(listing.Count(), 4);
  QStringList names;
  // ChildAt counts from one.
  for (int i = 1; i <= listing.Count(); ++i) names << listing.ChildAt(i)->Name();
  // By bytes, "B" comes before "a" and "b", and the UTF-8 name, whose lead byte is at least 0x80,
  // comes last.
  EXPECT_EQ(names,
            (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"), QString::fromUtf8("日本")}));
  // Names that share their first sixteen bytes or more, or begin one another there, sort by their bytes too.
  TempTree longTree;
  // Sixteen bytes of "a", so the names below share that head, extend it, or stop one byte short of
  // it.
  const std::string head(16, 'a');
  std::vector<QByteArray> longNames;
  for (const std::string& name : {head, head + "b", head + "a", head.substr(0, 15), head.substr(0, 15) + "b",
                                  head + "\xc3\xa9", head + "a" + head, head + "a" + head + "Z", std::string("Z")}) {
    // The names are built from std::string with an explicit length, so each QByteArray holds the
    // bytes exactly.
    longNames.emplace_back(name.data(), static_cast<qsizetype>(name.size()));
    longTree.File(QStringLiteral("f/") + QString::fromUtf8(longNames.back()));
  }
  // QByteArray comparison is bytewise, so the sorted vector is the expected order.
  std::sort(longNames.begin(), longNames.end());
  const platform::FolderListing longListing = longTree.Item(QStringLiteral("f")).List();
  std::vector<QByteArray> listed;
  // NameAt gives the name's raw bytes, which are compared without any text conversion.
  for (int i = 1; i <= longListing.Count(); ++i) listed.push_back(longListing.NameAt(i).toByteArray());
  EXPECT_EQ(listed, longNames);

  tree.File(QStringLiteral("f/c"));
  // The listing is a snapshot, and the file added after it does not show in it.
  EXPECT_EQ(listing.Count(), 4) << "one pass keeps what it read";
  EXPECT_EQ(folder.List().Count(), 5) << "the next pass reads again";
  // Index zero and Count()+1 are out of range and give no child.
  EXPECT_FALSE(listing.ChildAt(0));
  EXPECT_FALSE(listing.ChildAt(5));
}

// Links in a folder stand for what they point to: an application reached through a link in Applications is
// an application. Made from a path, a link is itself, and so the removal moves the link.
TEST(FolderItemTest, ChildrenThroughLinksAreTheTargetsAndItemsFromPathsAreThemselves) {
  TempTree tree;
  tree.File(QStringLiteral("elsewhere/Tool.app/Contents/PkgInfo"), "APPLtool");
  // A relative link, resolved against the Applications folder.
  tree.Link(QStringLiteral("Applications/Tool.app"), QStringLiteral("../elsewhere/Tool.app"));
  // A link to a link, which must resolve all the way to the real package.
  tree.Link(QStringLiteral("Applications/Chain"), tree.Path(QStringLiteral("Applications/Tool.app")));
  // Its target never exists.
  tree.Link(QStringLiteral("Applications/Dangling"), tree.Path(QStringLiteral("gone")));
  // It points at itself, so resolving it can never end.
  tree.Link(QStringLiteral("Applications/Loop"), tree.Path(QStringLiteral("Applications/Loop")));
  // canonicalFilePath resolves every link, so this is the real location that resolved children
  // must report.
  const QString target = QFileInfo(tree.Path(QStringLiteral("elsewhere/Tool.app"))).canonicalFilePath();
  const FolderItem apps = tree.Item(QStringLiteral("Applications"));
  const FolderItem link = tree.Item(QStringLiteral("Applications/Tool.app"));

  const platform::FolderListing listing = apps.List();
  // All four links are entries, even the two that don't resolve.
  ASSERT_EQ(listing.Count(), 4);
  QStringList seen;
  for (int i = 1; i <= listing.Count(); ++i) {
    const auto child = listing.ChildAt(i);
    seen << (child ? child->NativePath() : QStringLiteral("none"));
    if (child) {
      EXPECT_TRUE(child->IsFolder() && !child->IsAlias());
    }
  }
  // Sorted by bytes, the entries are Chain, Dangling, Loop and Tool.app. Both chains reach the
  // real package, and the dangling link and the loop give no child.
  EXPECT_EQ(seen, (QStringList{target, QStringLiteral("none"), QStringLiteral("none"), target}));
  // A child reached through a link is the same item as the target made from its own path.
  EXPECT_EQ(listing.ChildAt(1)->Identity(), tree.Item(QStringLiteral("elsewhere/Tool.app")).Identity());
  // Made from its path, the link keeps its own identity, distinct from the target's.
  EXPECT_NE(link.Identity(), tree.Item(QStringLiteral("elsewhere/Tool.app")).Identity());
  // NameAt reports the entry's own name in this folder, whatever it resolves to.
  EXPECT_EQ(listing.NameAt(4), QByteArrayView("Tool.app"));
  // Only the child of a link tells its name; a child that is no link tells it without being given.
  EXPECT_FALSE(listing.ChildNameAt(4));
  EXPECT_EQ(tree.Item(QStringLiteral("elsewhere")).List().ChildNameAt(1), QByteArrayView("Tool.app"));

  // A case-blind lookup resolves the link too.
  const auto byName = apps.Child(QStringLiteral("tool.APP"));
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->NativePath(), target);
  EXPECT_TRUE(byName->Child(QStringLiteral("contents"))->Child(QStringLiteral("PkgInfo"))->Exists());
  // Unlike a missing name, which gives an item that does not exist, a link that can't be resolved
  // gives no item at all.
  EXPECT_FALSE(apps.Child(QStringLiteral("Dangling")));
  EXPECT_FALSE(apps.Child(QStringLiteral("Loop")));

  EXPECT_EQ(link.NativePath(), tree.Path(QStringLiteral("Applications/Tool.app")));
  // An item made from a path does not follow the link, so it is an alias and not a folder, though
  // its target is one.
  EXPECT_TRUE(link.IsAlias());
  EXPECT_FALSE(link.IsFolder());
  // The dangling link exists as a link even though its target does not.
  EXPECT_TRUE(tree.Item(QStringLiteral("Applications/Dangling")).Exists());
  // The date is read from the link itself, which is present even where a target might not be.
  EXPECT_TRUE(link.ModificationDate().has_value());
}

// One reading serves a pass; an item kept after it asks the system again, so nothing stale outlives a pass.
TEST(FolderItemTest, APassReadsTheItemOnceAndEndsWithItsOwner) {
  TempTree tree;
  const QString file = tree.File(QStringLiteral("f/file"));
  std::optional<FolderItem> kept;
  {
    // The pass makes one reading of the item's state, and every query inside its scope answers
    // from that reading.
    const platform::ItemPass pass(tree.Item(QStringLiteral("f/file")));
    EXPECT_TRUE(pass.Item().Exists());
    // The copy shares the pass while the pass lives.
    kept = pass.Item();
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(kept->Exists()) << "answered from the pass's one reading";
    const platform::ItemPass inner(*kept);
    EXPECT_TRUE(inner.Item().Exists()) << "an inner pass joins the outer one";
  }
  // The pass has ended, so the kept item asks the system and sees the file gone.
  EXPECT_FALSE(kept->Exists());

  tree.File(QStringLiteral("f/a"));
  tree.File(QStringLiteral("f/b"));
  const platform::FolderListing listing = tree.Item(QStringLiteral("f")).List();
  // In byte order, "a" comes first.
  const auto first = listing.ChildAt(1);
  EXPECT_TRUE(first->Exists());
  ASSERT_TRUE(QFile::remove(tree.Path(QStringLiteral("f/a"))));
  // The listing keeps a pass open for the child it last handed out, so that child still answers
  // from the reading made before the removal.
  EXPECT_TRUE(first->Exists());
  EXPECT_TRUE(listing.ChildAt(2)->Exists());
  EXPECT_FALSE(first->Exists()) << "the next child ends the pass of the one before";
}

// A name starting with a dot is hidden without any flag.
TEST(FolderItemTest, VisibilityFollowsTheDotAndTheInvisibleFlag) {
  TempTree tree;
  tree.File(QStringLiteral(".hidden"));
  const QString flagged = tree.File(QStringLiteral("flagged"));
  EXPECT_FALSE(tree.Item(QStringLiteral(".hidden")).Visible());
  // Type, creator and the invisible flag are written into extended attributes, which some file
  // systems refuse.
  if (!platform::WriteFinderInfo(QFile::encodeName(flagged), "TEXT", "ttxt", platform::kFinderFlagInvisible)) {
    GTEST_SKIP() << "this file system refuses extended attributes";
  }
  EXPECT_FALSE(tree.Item(QStringLiteral("flagged")).Visible());
  // Type and creator come back as the four-character text that was written.
  const auto info = platform::ReadFinderInfo(tree.Item(QStringLiteral("flagged")));
  EXPECT_EQ(info.type, QStringLiteral("TEXT"));
  EXPECT_EQ(info.creator, QStringLiteral("ttxt"));
}

TEST(StreamsTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  TempTree tree;
  tree.File(QStringLiteral("text"), "one\r\ntwo\rthree\n\nfour");
  tree.Folder(QStringLiteral("folder"));
  // A FIFO would block a plain read until a writer appears, so it has to be rejected before it is
  // opened for reading.
  ASSERT_EQ(::mkfifo(QFile::encodeName(tree.Path(QStringLiteral("fifo"))).constData(), 0600), 0);
  // A link to a character device that never reaches end of file.
  tree.Link(QStringLiteral("device"), QStringLiteral("/dev/zero"));
  for (const char* name : {"folder", "fifo", "device", "missing"}) {
    // Each must give no content rather than blocking, reading forever or failing hard.
    EXPECT_FALSE(platform::ReadRegularFile(tree.Item(QString::fromUtf8(name)))) << name;
  }
  auto stream = platform::TextInputStream::Open(tree.Item(QStringLiteral("text")));
  ASSERT_TRUE(stream);
  QList<QByteArray> lines;
  while (!stream->EndOfFile()) lines << stream->ReadLine().bytes;
  EXPECT_EQ(lines, (QList<QByteArray>{"one", "two", "three", "", "four"}));
}

TEST(StreamsTest, BinaryReadsFollowTheByteOrderAndStopAtTheEnd) {
  // Eight bytes: one byte, four bytes in big-endian order, then "xyz".
  platform::BinaryInputStream in(QByteArray("\x03\x00\x00\x01\x02xyz", 8));
  EXPECT_EQ(in.ReadUInt8(), 3);
  // The default byte order is big-endian, so the bytes 00 00 01 02 read as 0x0102.
  EXPECT_EQ(in.ReadInt32(), 0x0102);
  // Asking for more than is left returns only the three bytes that remain.
  EXPECT_EQ(in.Read(10), QByteArray("xyz"));
  EXPECT_TRUE(in.EndOfFile());
  platform::BinaryInputStream little(QByteArray("\x01\x02\x00\x00", 4));
  // Set directly on the field before reading, 01 02 00 00 reads as 0x0201.
  little.littleEndian = true;
  EXPECT_EQ(little.ReadInt32(), 0x0201);
}

// Streams read a file as they go, a chunk at a time with a yield before each chunk after the first: a line end
// split between two chunks is one, a line too long to be taken is passed over without being held, and bytes that
// are skipped are never read.
TEST(StreamsTest, StreamsReadAChunkAtATimeAndPassOverWhatTheyDoNotTake) {
  constexpr qint64 kChunk = platform::kReadChunkBytes;
  TempTree tree;
  // One byte short of a chunk, so the CR lands on the last byte of the first chunk and the LF on
  // the first byte of the second.
  const QByteArray first(kChunk - 1, 'a');
  tree.File(QStringLiteral("text"), first + "\r\n" + QByteArray(3 * kChunk, 'b') + "\nlast");
  const FolderItem text = tree.Item(QStringLiteral("text"));
  auto lines = platform::TextInputStream::Open(text);
  ASSERT_TRUE(lines);
  // The split CRLF ends one line. No stray CR is left on it and no empty line follows.
  EXPECT_EQ(lines->ReadLine().bytes, first);
  // The line of three chunks of "b" is longer than the limit. It gives no value, and the stream
  // passes over it.
  EXPECT_FALSE(lines->ReadLine(kChunk));
  EXPECT_EQ(lines->ReadLine(kChunk).value_or(platform::EncText{}).bytes, QByteArray("last"));
  EXPECT_TRUE(lines->EndOfFile());
  // The file holds (kChunk - 1) + 2 + 3*kChunk + 5 = 4*kChunk + 6 bytes. That is five chunks, and
  // a yield before each chunk after the first makes four.
  EXPECT_EQ(testing_support::YieldsOf([&] { platform::ReadRegularFile(text); }), 4);

  // A sparse file of exactly the largest readable size, with "head" at its start and "tail" at its
  // end.
  tree.Sparse(QStringLiteral("binary"), platform::kMaxReadBytes, "head", "tail");
  const FolderItem binary = tree.Item(QStringLiteral("binary"));
  // A limit one byte below the file's length makes Open refuse the file.
  EXPECT_FALSE(platform::BinaryInputStream::Open(binary, platform::kMaxReadBytes - 1));
  auto bytes = platform::BinaryInputStream::Open(binary);
  ASSERT_TRUE(bytes);
  // The counter is global, so only the difference across these reads is checked.
  const qint64 before = platform::FileBytesRead();
  EXPECT_EQ(bytes->Read(4), QByteArray("head"));
  // From position 4, skipping Length() - 8 bytes leaves exactly the last four.
  bytes->Skip(bytes->Length() - 8);
  EXPECT_EQ(bytes->ReadInt32(), 0x7461696C);  // "tail"
  EXPECT_TRUE(bytes->EndOfFile());
  // The first Read fills one whole chunk, and the tail read takes just its four bytes. The skipped
  // middle is never read.
  EXPECT_EQ(platform::FileBytesRead() - before, kChunk + 4);
  // The unwritten part of a sparse file reads as zero bytes.
  EXPECT_EQ(platform::ReadFileHead(binary, 6), QByteArray("head\0\0", 6));
}

TEST(DictionaryTest, KeysIgnoreCaseAndTypedReadsFallBack) {
  platform::Dictionary d;
  d.SetValue(QStringLiteral("appName1"), QStringLiteral("Pellidore"));
  d.SetValue(QStringLiteral("CellCheck"), true);
  d.SetValue(QStringLiteral("CellType"), qint64{2});
  EXPECT_EQ(d.Text(QStringLiteral("APPNAME1")), QStringLiteral("Pellidore"));
  EXPECT_TRUE(d.Boolean(QStringLiteral("cellcheck")));
  EXPECT_EQ(d.Integer(QStringLiteral("celltype")), 2);
  // The key exists but holds text, so the fallback is returned rather than a conversion.
  EXPECT_EQ(d.Integer(QStringLiteral("appName1"), -1), -1);
  // A key must match whole, not by prefix.
  EXPECT_FALSE(d.HasKey(QStringLiteral("Cell")));
  d.SetValue(QStringLiteral("APPNAME1"), QStringLiteral("x"));
  // Setting a key that differs only by case replaces the old value instead of adding a fourth key.
  EXPECT_EQ(d.Count(), 3);
}
