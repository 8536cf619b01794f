/*
 * Tests the name-splitting and package-reading helpers of Globals and FolderItemEx against real
 * files in a TempTree. The helpers split a name into body and extension, read type and creator
 * codes from the Finder-info attribute or a package's PkgInfo, search an Info.plist for a maker
 * mark or a bundle-identifier line, and yield to the scheduler. Each test builds its own tree, so
 * the files are the only state it shares with the code under test. Tests that write extended
 * attributes skip themselves where the file system keeps none. The later tests feed one line to
 * IdentifierLine in byte pieces and pin how many bytes the readers may consume from very large
 * sparse files, so bounded and streamed reading must agree with reading everything.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/FinderInfo.h"
#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"
#include "shared/FolderItemEx.h"
#include "shared/Globals.h"
#include "shared/InfoPlistLine.h"
#include "support/TempTree.h"
#include "support/Workers.h"

using platform::FolderItem;
using testing_support::TempTree;

namespace {

// Decodes the literal as UTF-8, so names such as "日本.語" reach the code as the intended characters
// and not as separate bytes.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

using testing_support::YieldsOf;

// Writes type and creator codes, or skips the test where the file system refuses extended attributes.
#define WRITE_CODES_OR_SKIP(path, type, creator)                            \
  do {                                                                      \
    if (!platform::WriteFinderInfo(QFile::encodeName(path), type, creator)) \
      GTEST_SKIP() << "this file system keeps no extended attributes";      \
  } while (false)

// The ways a file the routines read can be something that must not be read: each gives no answer at once.
void PlantUnreadable(const TempTree& tree, const QString& relative, int kind) {
  const QString path = tree.Path(relative);
  // Kind 0 puts a folder where the file should be. Kind 1 makes a named pipe, whose open for
  // reading waits for a writer. Any other kind is a link to /dev/zero, which never ends. A routine
  // that opened these without checking what they are would hang or read without end, so the test
  // finishing at all is part of what it shows.
  switch (kind) {
    case 0:
      tree.Folder(relative);
      break;
    case 1:
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
      break;
    default:
      tree.Link(relative, S("/dev/zero"));
      break;
  }
}

}  // namespace

TEST(FilesTest, ExtensionIsTheTextAfterTheLastDot) {
  // The extension is whatever follows the last dot, with its case kept. A leading dot still
  // counts, so ".profile" gives "profile", while "name." and ".." give the empty text, because
  // nothing follows their last dot.
  const struct {
    const char* name;
    const char* extn;
  } cases[] = {{"a.b.c", "c"}, {".profile", "profile"}, {"name.", ""},    {"name", ""}, {"", ""},
               {"..", ""},     {"Tool.APP", "APP"},     {"日本.語", "語"}};
  for (const auto& c : cases) EXPECT_EQ(Globals::gExtractExtn(S(c.name)), S(c.extn)) << c.name;
}

TEST(FilesTest, BodyIsExtendedWhenTheNameHoldsADotAndReplacedWhenNot) {
  // body and extn start out non-empty so the test can tell appending from assigning. With a dot,
  // the part before the last dot is appended to the old body ("pre-" + "x"), and the extension
  // replaces the old one.
  QString body = S("pre-");
  QString extn = S("old");
  Globals::gExtractBodyAndExtn(S("x.y"), body, extn);
  EXPECT_EQ(body, S("pre-x"));
  EXPECT_EQ(extn, S("y"));

  body = S("pre-");
  Globals::gExtractBodyAndExtn(S("a.b.c.d"), body, extn);
  EXPECT_EQ(body, S("pre-a.b.c"));
  EXPECT_EQ(extn, S("d"));

  // Without a dot the whole name replaces the body, and extn keeps its previous value ("old"). A
  // caller reusing the variables sees a stale extension unless it clears it first.
  body = S("pre-");
  extn = S("old");
  Globals::gExtractBodyAndExtn(S("plain"), body, extn);
  EXPECT_EQ(body, S("plain"));
  EXPECT_EQ(extn, S("old"));
}

TEST(FilesTest, CodesComeFromTheFinderInfoAttribute) {
  TempTree tree;
  const QString both = tree.File(S("both"));
  const QString typeOnly = tree.File(S("typeOnly"));
  const QString creatorOnly = tree.File(S("creatorOnly"));
  tree.File(S("none"));
  // The macro returns from the test when a write fails, so all three writes come before any check.
  WRITE_CODES_OR_SKIP(both, "TEXT", "qZw1");
  WRITE_CODES_OR_SKIP(typeOnly, "Tbx3", "");
  WRITE_CODES_OR_SKIP(creatorOnly, "", "qZw5");

  EXPECT_EQ(FolderItemEx::gGetType(tree.Item(S("both"))), S("TEXT"));
  EXPECT_EQ(FolderItemEx::gGetCreator(tree.Item(S("both"))), S("qZw1"));
  // gGetTypeCre joins the two four-character codes, type first. An absent code adds nothing, so a
  // file with only a type gives "Tbx3" and a file with neither gives the empty text, as does a
  // missing file.
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("both"))), S("TEXTqZw1"));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("typeOnly"))), S("Tbx3"));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("creatorOnly"))), S("qZw5"));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("none"))), QString());
  EXPECT_EQ(FolderItemEx::gGetType(tree.Item(S("missing"))), QString());
  EXPECT_EQ(FolderItemEx::gGetCreator(tree.Item(S("missing"))), QString());
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("missing"))), QString());
}

TEST(FilesTest, AnAppPackageIsAFolderNamedWithTheExtensionApp) {
  TempTree tree;
  tree.Folder(S("Upper.APP"));
  tree.Folder(S("plain.apps"));
  tree.Folder(S("app"));
  tree.Link(S("Link.app"), tree.Path(S("Upper.APP")));
  const QString file = tree.File(S("file.app"));
  // A folder reports the type "fold" and no creator, whatever its extension.
  EXPECT_EQ(FolderItemEx::gGetType(tree.Item(S("Upper.APP"))), S("fold"));
  EXPECT_EQ(FolderItemEx::gGetCreator(tree.Item(S("Upper.APP"))), QString());
  EXPECT_TRUE(Globals::gAppPackage(tree.Item(S("Upper.APP"))));
  EXPECT_FALSE(Globals::gAppPackage(tree.Item(S("plain.apps"))));
  EXPECT_FALSE(Globals::gAppPackage(tree.Item(S("app"))));
  // tree.Item on the link's own path describes the link itself, which is no folder. Child, reached
  // from the parent, resolves the link to the folder it points at, and that folder counts as a
  // package.
  EXPECT_FALSE(Globals::gAppPackage(tree.Item(S("Link.app")))) << "a link made from its path is the link";
  const auto throughLink = tree.Item(QString()).Child(S("Link.app"));
  ASSERT_TRUE(throughLink);
  EXPECT_TRUE(Globals::gAppPackage(*throughLink)) << "a child is what its link stands for";
  EXPECT_FALSE(Globals::gAppPackage(tree.Item(S("file.app"))));
  // Codes written on a file named like a package leave it no package. gGetTypeCre then answers
  // from the attribute, not from a PkgInfo.
  WRITE_CODES_OR_SKIP(file, "APPL", "qZw1");
  EXPECT_FALSE(Globals::gAppPackage(tree.Item(S("file.app"))));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("file.app"))), S("APPLqZw1"));
}

TEST(FilesTest, PackageCodeIsTheWholeFirstLineOfPkgInfo) {
  // The code is the first line up to a CR or an LF, kept byte for byte with its spaces and any
  // length. An empty first line gives the empty text even when a code follows on the next line.
  const struct {
    QByteArray pkgInfo;
    const char* answer;
  } cases[] = {
      {"APPLqZw1\n", "APPLqZw1"},
      {"APPLqZw1", "APPLqZw1"},
      {"APPLqZw1-and-more\r\nsecond line", "APPLqZw1-and-more"},
      {" APPLqZw1 \rsecond", " APPLqZw1 "},
      {"APPL", "APPL"},
      {"", ""},
      {"\nAPPLqZw1", ""},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.Package(S("Tool.app"), &c.pkgInfo, nullptr);
    EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Tool.app"))), S(c.answer)) << c.pkgInfo.toStdString();
  }
}

// However little of a long first line is read, the answer equals, ignoring case, exactly the texts that the whole
// line equals: never "", nor a type of at most the longest length taken, nor a line's start. A letter whose
// folded form is shorter in bytes (the Kelvin sign folds to "k") shows that length counts in characters.
TEST(FilesTest, PackageCodeComparesAsTheWholeFirstLine) {
  const QByteArray kelvin = "\xe2\x84\xaa";
  const struct {
    const char* name;
    QByteArray line;
    QByteArray end;
  } cases[] = {
      {"8 bytes", "APPLqZw1", "\n"},
      {"256 bytes", QByteArray(256, 'a'), "\n"},
      {"257 bytes", QByteArray(257, 'a'), "\r\n"},
      {"300 bytes", QByteArray(300, 'a'), "\n"},
      {"3,000 bytes", QByteArray(3000, 'a'), "\n"},
      {"3,000 bytes, no line end", QByteArray(3000, 'a'), {}},
      {"an empty line", {}, "\nAPPLqZw1"},
      {"no line end", "APPLqZw1", {}},
      {"100 Kelvin signs", kelvin.repeated(100), "\n"},
      {"300 Kelvin signs", kelvin.repeated(300), "\n"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    const QByteArray pkgInfo = c.line + c.end;
    tree.Package(S("Tool.app"), &pkgInfo, nullptr);
    const QString whole = QString::fromUtf8(c.line);
    const QString answer = Globals::gGetTypeCre(tree.Item(S("Tool.app")));
    // The candidates are: the empty text, a real code, the line upper-cased, and, for 8
    // characters, the limit and one past it, both the line's start and a run of 'k's of that
    // length. A line of Kelvin signs folds to such a run. For the 300-'a' line, whole.left(limit)
    // differs from the whole line, so the answer must differ from it too. A bare truncation to the
    // limit would fail this.
    std::vector<QString> texts = {QString(), S("APPLqZw1"), whole.toUpper()};
    for (const qsizetype length : {qsizetype{8}, Globals::kMaxTypeCreLength, Globals::kMaxTypeCreLength + 1}) {
      texts.push_back(whole.left(length));
      texts.push_back(QString(length, QLatin1Char('k')));
    }
    for (const QString& text : texts) {
      // Texts longer than kMaxTypeCreLength are outside what the one-argument form answers for, so
      // they are not compared.
      if (text.size() > Globals::kMaxTypeCreLength) continue;
      EXPECT_EQ(answer.compare(text, Qt::CaseInsensitive) == 0, whole.compare(text, Qt::CaseInsensitive) == 0)
          << c.name << ", against " << text.size() << " characters";
    }
    // A caller that compares with a longer text says so, and is answered as the whole line would be.
    EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Tool.app")), whole.size()), whole) << c.name;
  }
}

TEST(FilesTest, PackagePartsAreFoundWithoutRegardToCaseAndThroughLinks) {
  TempTree tree;
  tree.File(S("Lower.app/contents/pkginfo"), "APPLlowr");
  tree.File(S("Upper.app/CONTENTS/PKGINFO"), "APPLuppr");
  tree.File(S("real/PkgInfo"), "APPLlink");
  tree.Folder(S("Linked.app/Contents"));
  // The PkgInfo reached through a link is read as the file the link points at.
  tree.Link(S("Linked.app/Contents/PkgInfo"), tree.Path(S("real/PkgInfo")));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Lower.app"))), S("APPLlowr"));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Upper.app"))), S("APPLuppr"));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Linked.app"))), S("APPLlink"));
}

TEST(FilesTest, PackageWithoutPkgInfoHasNoCodeEvenWithFinderInfo) {
  TempTree tree;
  const QString package = tree.Package(S("Tool.app"), nullptr, nullptr);
  tree.Folder(S("Empty.app"));
  // A PkgInfo link whose target is gone counts as no PkgInfo, not as an error.
  tree.Link(S("Dangling.app/Contents/PkgInfo"), tree.Path(S("gone")));
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Empty.app"))), QString());
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Dangling.app"))), QString());
  // Unlike a plain file, a package folder's own Finder-info codes are not used. With no PkgInfo,
  // the answer stays empty even after they are written.
  WRITE_CODES_OR_SKIP(package, "APPL", "qZw1");
  EXPECT_EQ(Globals::gGetTypeCre(tree.Item(S("Tool.app"))), QString());
}

TEST(FilesTest, PkgInfoAndInfoPlistThatAreNoRegularFilesAnswerAtOnce) {
  // Every kind of unreadable file is planted at both PkgInfo and Info.plist. The code answer must
  // come back empty and both Info.plist tests false, each without reading.
  for (int kind = 0; kind < 3; ++kind) {
    TempTree tree;
    tree.Folder(S("Tool.app/Contents"));
    PlantUnreadable(tree, S("Tool.app/Contents/PkgInfo"), kind);
    PlantUnreadable(tree, S("Tool.app/Contents/Info.plist"), kind);
    const FolderItem tool = tree.Item(S("Tool.app"));
    EXPECT_EQ(Globals::gGetTypeCre(tool), QString()) << kind;
    EXPECT_FALSE(Globals::gGetTypeFileInfo(tool)) << kind;
    EXPECT_FALSE(Globals::gGetBundleIdentifier(tool, S("jp.TAVONSoftwareJP.tool"))) << kind;
  }
}

TEST(FilesTest, MakerTestSearchesTheRawBytesOfInfoPlistWithCase) {
  const struct {
    QByteArray plist;
    bool answer;
  } cases[] = {
      {"<key>NSHumanReadableCopyright</key><string>(c) TAVON Software</string>", true},
      {QByteArray("bplist00\0\xff\xfeTAVON Software\x80", 27), true},
      {"<string>TAVON Software", true},
      {"<string>tavon software</string><string>TAVON SOFTWARE</string>", false},
      {"TAVON\nSoftware", false},
      {"TAVON  Software", false},
      {"", false},
  };
  // The mark is found among arbitrary bytes, even after NUL and invalid UTF-8 in a binary plist,
  // and even without a closing tag. It must match exactly: other letter case, a line end between
  // the words or a doubled space each fail.
  for (const auto& c : cases) {
    TempTree tree;
    tree.Package(S("Tool.app"), nullptr, &c.plist);
    EXPECT_EQ(Globals::gGetTypeFileInfo(tree.Item(S("Tool.app"))), c.answer) << c.plist.toStdString();
  }
  TempTree tree;
  tree.File(S("plain"), "TAVON Software");
  tree.Folder(S("NoContents.app"));
  EXPECT_FALSE(Globals::gGetTypeFileInfo(tree.Item(S("plain"))));
  EXPECT_FALSE(Globals::gGetTypeFileInfo(tree.Item(S("NoContents.app"))));
  EXPECT_FALSE(Globals::gGetTypeFileInfo(tree.Item(S("missing"))));
  // The Contents and Info.plist names are matched regardless of case here too. Any folder holding
  // them is searched, .app or not.
  tree.File(S("Folder/contents/info.plist"), "TAVON Software");
  EXPECT_TRUE(Globals::gGetTypeFileInfo(tree.Item(S("Folder")))) << "the item itself need not be a package";
}

TEST(FilesTest, BundleIdentifierMustBeTheFirstStringElementOfALine) {
  const QString id = S("jp.TAVONSoftwareJP.Pellidore");
  // Two conditions hold together. The line must hold the identifier byte for byte somewhere. The
  // text of its first string element, up to the next tag or the line's end, must equal the
  // identifier ignoring case. For example, a comment with the exact form plus an upper-cased
  // element passes, while the upper-cased element alone does not.
  const struct {
    QByteArray plist;
    bool answer;
  } cases[] = {
      {"<key>CFBundleIdentifier</key>\n<string>jp.TAVONSoftwareJP.Pellidore</string>\n", true},
      {"<key>Other</key><string>jp.TAVONSoftwareJP.Pellidore</string>", true},
      {"<plist>\r\n\t<string>jp.TAVONSoftwareJP.Pellidore</string>\r\n</plist>", true},
      {"<string>jp.TAVONSoftwareJP.Pellidore", true},
      {"<!-- jp.TAVONSoftwareJP.Pellidore --><string>JP.tavonsoftwarejp.PELLIDORE</string>", true},
      {"<STRING>jp.TAVONSoftwareJP.Pellidore</STRING>", true},
      {"\xff\xfe<string>jp.TAVONSoftwareJP.Pellidore</string>", true},
      {"<string>JP.tavonsoftwarejp.PELLIDORE</string>", false},
      {"<string>jp.TAVONSoftwareJP.Pellidore.helper</string>", false},
      {"<string> jp.TAVONSoftwareJP.Pellidore </string>", false},
      {"<string>other</string><string>jp.TAVONSoftwareJP.Pellidore</string>", false},
      {"<key>jp.TAVONSoftwareJP.Pellidore</key>", false},
      {"<string>jp.TAVONSoftwareJP.\nPellidore</string>", false},
      {"", false},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.Package(S("Tool.app"), nullptr, &c.plist);
    EXPECT_EQ(Globals::gGetBundleIdentifier(tree.Item(S("Tool.app")), id), c.answer) << c.plist.toStdString();
  }
}

TEST(FilesTest, BundleIdentifierIsReadAsUtf8) {
  TempTree tree;
  const QByteArray plist = "<string>jp.TAVONSoftwareJP.ÄRGER</string>\n";
  tree.Package(S("Tool.app"), nullptr, &plist);
  const FolderItem tool = tree.Item(S("Tool.app"));
  // The lower-case query fails although the element matches it ignoring case, because the line
  // must also hold the identifier exactly. An empty identifier passes no line.
  EXPECT_TRUE(Globals::gGetBundleIdentifier(tool, S("jp.TAVONSoftwareJP.ÄRGER")));
  EXPECT_FALSE(Globals::gGetBundleIdentifier(tool, S("jp.TAVONSoftwareJP.ärger")));
  EXPECT_FALSE(Globals::gGetBundleIdentifier(tool, QString()));
  EXPECT_FALSE(Globals::gGetBundleIdentifier(tree.Item(S("missing")), S("jp.TAVONSoftwareJP.ÄRGER")));
}

// Both loops run on the collection worker and give way at the end of each pass.
TEST(FilesTest, NameSplittingAndIdentifierReadingYieldEachPass) {
  QString body;
  QString extn;
  EXPECT_EQ(YieldsOf([&] { Globals::gExtractBodyAndExtn(S("a.b.c.d"), body, extn); }), 2);
  EXPECT_EQ(YieldsOf([&] { Globals::gExtractBodyAndExtn(S("a.b"), body, extn); }), 0);

  TempTree tree;
  const QByteArray plist = "one\n<string>jp.TAVONSoftwareJP.x</string>\nthree\n";
  tree.Package(S("Tool.app"), nullptr, &plist);
  const FolderItem tool = tree.Item(S("Tool.app"));
  // The plist has three lines, and the identifier is on the second. A search that finds it yields
  // once, for the failed first line, and returns on the passing line without yielding. A search
  // that fails yields after each of the three lines.
  EXPECT_EQ(YieldsOf([&] { Globals::gGetBundleIdentifier(tool, S("jp.TAVONSoftwareJP.x")); }), 1);
  EXPECT_EQ(YieldsOf([&] { Globals::gGetBundleIdentifier(tool, S("jp.TAVONSoftwareJP.y")); }), 3);
}

// A file far larger than its kind ever is costs no more than its test needs: a PkgInfo its first bytes, an
// Info.plist whose first lines answer only its first chunk. The sparse files hold a sound head and, in some, a
// tail that would change the answer if it were read.
// An Info.plist of any size is searched to its end: a mark or an identifier line far into it, across the border of
// two chunks or on a line longer than a chunk, is found as in a small file. The zeros of the sparse files lie on
// the line that the tail ends.
TEST(FilesTest, InfoPlistIsSearchedToItsEndHoweverLarge) {
  constexpr qint64 kSize = 2 * 1024 * 1024;
  constexpr qint64 kBorder = platform::kReadChunkBytes;
  const QByteArray id = "jp.TAVONSoftwareJP.tool";
  const QByteArray element = "<string>" + id + "</string>";
  // kBorder - 5 spaces place the mark's first letters in the first read chunk and the rest in the
  // second. kBorder - 12 does the same for the element. So a match must survive a chunk boundary,
  // but a line end between the words still breaks it.
  const struct {
    const char* name;
    QByteArray head;
    QByteArray tail;
    bool maker;
    bool identifier;
  } cases[] = {
      {"both at the end, after 2 MB", "<plist>\n", "\nTAVON Software\n" + element + "\n", true, true},
      {"the mark across the first border", QByteArray(kBorder - 5, ' ') + "TAVON Software\n", {}, true, false},
      {"the mark cut by a line end at the border", QByteArray(kBorder - 5, ' ') + "TAVON\nSoftware", {}, false, false},
      {"the element across the first border, on a line longer than a chunk",
       QByteArray(kBorder - 12, ' ') + element,
       {},
       false,
       true},
      {"the first element of a line of 2 MB", "<plist>", element, false, true},
      {"an element that goes on past the identifier, on a line of 2 MB", "<plist>\n", element.chopped(9) + "x", false,
       false},
      {"the identifier on a line of 2 MB whose first element is another", "<string>other</string>", element, false,
       false},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.Package(S("Tool.app"), nullptr, nullptr);
    // Sparse writes the head at the start and the tail at the end of a 2 MB file, with zeros
    // between. Cases with an empty tail therefore end in zeros that lie on the last line.
    tree.Sparse(S("Tool.app/Contents/Info.plist"), kSize, c.head, c.tail);
    const FolderItem tool = tree.Item(S("Tool.app"));
    EXPECT_EQ(Globals::gGetTypeFileInfo(tool), c.maker) << c.name;
    EXPECT_EQ(Globals::gGetBundleIdentifier(tool, QString::fromLatin1(id)), c.identifier) << c.name;
  }
}

// However a line comes in pieces, it passes exactly when the whole line does; the element is matched as the
// text of the line reads, "ſ" folding to "s" and a byte-order mark being a character.
TEST(FilesTest, IdentifierLinePassesAsTheWholeLineWhereverItIsSplit) {
  const QString id = S("jp.TAVONSoftwareJP.Pellidore");
  const QByteArray raw = id.toUtf8();
  const QByteArray longer(300, 'x');
  const struct {
    QByteArray line;
    bool passes;
  } cases[] = {
      {"\t<string>" + raw + "</string>", true},
      {"<STRING>" + raw.toUpper() + "<string>" + raw, true},
      {"<\xC5\xBFtring>" + raw + "</\xC5\xBFTRING>", true},
      {"\xE3<string>" + raw + "\xFF</string>", false},
      {"\xFF<string>" + raw + "</string>", true},
      {"<string>\xEF\xBB\xBF" + raw + "</string>", false},
      {"<string>" + raw + longer, false},
      {longer + "<string>" + raw, true},
      {"<string>" + raw.chopped(1) + "</string><!-- " + raw + " -->", false},
      {"<string></string>" + raw, false},
      {raw, false},
  };
  for (const auto& c : cases) {
    // One-byte pieces split every multi-byte UTF-8 sequence, such as the two bytes of "ſ". A case
    // passes with every split only if Take carries partial characters across calls.
    for (const qsizetype pieceBytes : {qsizetype{1}, qsizetype{2}, qsizetype{5}, qsizetype{9}, c.line.size()}) {
      // IdentifierLine holds the state of one line, so each split starts a fresh one.
      Globals::IdentifierLine line(id);
      for (qsizetype at = 0; at < c.line.size(); at += pieceBytes) {
        line.Take(QByteArrayView(c.line).sliced(at, std::min(pieceBytes, c.line.size() - at)));
      }
      EXPECT_EQ(line.Passes(), c.passes) << c.line.toPercentEncoding().constData() << " in pieces of " << pieceBytes;
    }
  }
}

// Every line holds an empty identifier, and a line without an element gives an empty text: it still names no
// application.
TEST(FilesTest, AnEmptyIdentifierPassesNoLine) {
  for (const QByteArray& text : {QByteArray("\t"), QByteArray(), QByteArray("<string></string>")}) {
    // With an empty identifier, an empty element text would equal it, so Passes must refuse this
    // case separately.
    Globals::IdentifierLine line{QString()};
    line.Take(text);
    EXPECT_FALSE(line.Passes()) << text.toPercentEncoding().constData();
  }
}

TEST(FilesTest, LargePackageFilesAreReadOnlyAsFarAsTheirTestsNeed) {
  constexpr qint64 kLarge = 67108863;
  const QByteArray tested = "<string>TAVON Software</string>\n<string>jp.TAVONSoftwareJP.tool</string>\n";
  // The most bytes that tell a line apart from every code taken.
  constexpr qint64 kHead = 3 * (Globals::kMaxTypeCreLength + 1);
  const QByteArray longest(kHead - 1, 'x');
  // PkgInfo answers are cut at kHead characters. A first line of kHead + 1 bytes gives its first
  // kHead. A line running into the sparse zeros gives the code followed by kHead - 8 NUL
  // characters. When the tested lines sit in an Info.plist's head, both searches may cost at most
  // two read chunks.
  const struct {
    const char* name;
    const char* file;
    qint64 size;
    QByteArray head;
    QByteArray tail;
    QString code;
    bool tested;  // both Info.plist tests
    qint64 mostBytes;
  } cases[] = {
      {"a code, then 64 MB", "PkgInfo", kLarge, "APPLqZw1\nAPPLqZw2", "\n", S("APPLqZw1"), false, kHead},
      {"a first line that runs on for 64 MB", "PkgInfo", kLarge, "APPLqZw1", "\n",
       S("APPLqZw1") + QString(kHead - 8, QChar(0)), false, kHead},
      {"the longest first line taken",
       "PkgInfo",
       kHead,
       longest + '\n',
       {},
       QString::fromLatin1(longest),
       false,
       kHead},
      {"a first line one byte longer",
       "PkgInfo",
       kHead + 1,
       longest + "xy",
       {},
       QString::fromLatin1(longest + 'x'),
       false,
       kHead},
      {"the tested lines, then 64 MB",
       "Info.plist",
       kLarge,
       tested,
       {},
       QString(),
       true,
       2 * platform::kReadChunkBytes},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.Package(S("Tool.app"), nullptr, nullptr);
    tree.Sparse(S("Tool.app/Contents/") + S(c.file), c.size, c.head, c.tail);
    const FolderItem tool = tree.Item(S("Tool.app"));
    // FileBytesRead is a process-wide counter, so only its difference across the three calls is
    // checked against the case's bound.
    const qint64 before = platform::FileBytesRead();
    EXPECT_EQ(Globals::gGetTypeCre(tool), c.code) << c.name;
    EXPECT_EQ(Globals::gGetTypeFileInfo(tool), c.tested) << c.name;
    EXPECT_EQ(Globals::gGetBundleIdentifier(tool, S("jp.TAVONSoftwareJP.tool")), c.tested) << c.name;
    EXPECT_LE(platform::FileBytesRead() - before, c.mostBytes) << c.name;
  }
}
