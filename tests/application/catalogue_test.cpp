/*
 * Tests how Catalogue turns the application list text into Dictionary entries, how it parses
 * counts and derives application kinds, and how App chooses the list file it loads. Describe
 * flattens one entry into a semicolon-joined line, so each case can compare whole entries as plain
 * strings. kMoradex and kQuillet are two complete entries, each paired with its expected flattened
 * form. The places tests build a temporary tree holding the executable and scripted dialogs. They
 * then check which file App::LoadFile or InitApp fills Globals::gItem from, and which messages
 * appear. Globals::gItem is shared process state, so every test that fills it clears it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <optional>
#include <tuple>

#include "AppTestKit.h"
#include "application/App.h"
#include "application/Catalogue.h"
#include "platform/ui/ScriptedDialogs.h"
#include "shared/Globals.h"

using Catalogue::Key;
using platform::Dictionary;
using testing_support::TempTree;

namespace {

// A count is shown as its text when it was stored as text. When it is a whole number, a "#" goes
// before it, so Describe tells the two forms apart: text "2" gives "2", qint64 2 gives "#2", and
// any other variant gives "?".
QString CountText(const platform::Variant& count) {
  if (const auto* text = std::get_if<QString>(&count)) return *text;
  if (const auto* number = std::get_if<qint64>(&count)) return QStringLiteral("#") + QString::number(*number);
  return QStringLiteral("?");
}

// An entry as one line: label; app count; name:type per app; doc count; types; prefName; plistNam; then
// the Application Support count and names, or "-" when it has none.
QString Describe(const Dictionary& entry) {
  // The label and the count text come first. The loops below use CountValue of the same value, so
  // a count line such as "2 types" still lists two items while its text is shown unchanged.
  QStringList parts{entry.Text(QStringLiteral("appLabel")), CountText(entry.Value(QStringLiteral("appCount")))};
  const int apps = Catalogue::CountValue(entry.Value(QStringLiteral("appCount")));
  for (int n = 1; n <= apps; ++n) {
    parts << entry.Text(Key("appName", n)) + QLatin1Char(':') + entry.Text(Key("appType", n));
  }
  parts << CountText(entry.Value(QStringLiteral("docCount")));
  const int docs = Catalogue::CountValue(entry.Value(QStringLiteral("docCount")));
  for (int m = 1; m <= docs; ++m) parts << entry.Text(Key("docType", m));
  parts << entry.Text(QStringLiteral("prefName")) << entry.Text(QStringLiteral("plistNam"));
  // A missing apSpCount key gives "-". A present count of 0 gives "0" and no names, so the two
  // cases stay distinct.
  if (entry.HasKey(QStringLiteral("apSpCount"))) {
    parts << CountText(entry.Value(QStringLiteral("apSpCount")));
    const int folders = Catalogue::CountValue(entry.Value(QStringLiteral("apSpCount")));
    for (int k = 1; k <= folders; ++k) parts << entry.Text(Key("apSpName", k));
  } else {
    parts << QStringLiteral("-");
  }
  return parts.join(QLatin1Char(';'));
}

// The whole number a key holds; none for a missing key or a value of another type.
std::optional<qint64> Number(const Dictionary& entry, const QString& key) {
  const platform::Variant value = entry.Value(key);
  if (const auto* number = std::get_if<qint64>(&value)) return *number;
  return std::nullopt;
}

// Flattens each entry in the order given, so a comparison also checks the order of entries.
QStringList DescribeAll(const std::vector<Dictionary>& entries) {
  QStringList all;
  for (const Dictionary& entry : entries) all << Describe(entry);
  return all;
}

// Most read cases only need the flattened text of what Catalogue::Read returns for a whole byte
// array.
QStringList ReadDescribed(const QByteArray& bytes) { return DescribeAll(Catalogue::Read(bytes)); }

// kMoradex has "----" where the folder count goes, so it has no Application Support part and its
// flattened form ends in "-". kQuillet instead lists two folder names after the count 2.
const QByteArray kMoradex = "Moradex\n1\nMoradex\nAPPLqZw4\n1\nSlatqZw4\nMoradex初期設定\nMoradex\n----\n";
const QString kMoradexRead = QStringLiteral("Moradex;1;Moradex:APPLqZw4;1;SlatqZw4;Moradex初期設定;Moradex;-");
const QByteArray kQuillet =
    "Quillet\n1\nQuillet\nAPPLqZw5\n1\nQletqZw5\nQuillet初期設定\nQuillet\n2\nQuillet\nQ Data\n";
const QString kQuilletRead =
    QStringLiteral("Quillet;1;Quillet:APPLqZw5;1;QletqZw5;Quillet初期設定;Quillet;2;Quillet;Q Data");

// Takes the bytes by value, so the shared constants stay as they are. QByteArray::replace changes
// every occurrence, for example every "\n" into "\r\n".
QByteArray Replaced(QByteArray bytes, const char* from, const char* to) { return bytes.replace(from, to); }

// One table row: the text printed when the check fails, the file's bytes and the flattened entries
// expected from them, in order.
struct ReadCase {
  const char* what;
  QByteArray file;
  QStringList entries;
};

}  // namespace

TEST(CatalogueReadTest, ReadsEveryFormOfTheFile) {
  const QByteArray both = kMoradex + kQuillet;
  // Blank lines are skipped before value lines but count as values inside a counted list. "----"
  // means "no folders" only in the folder-count place; as a label or an app count it is plain
  // text. A count keeps its text while CountValue gives the number of items, so "2.9" reads two
  // apps. A surplus or shortage of list lines shifts the following states rather than failing.
  // Empty or blank-only input gives no entries.
  const ReadCase cases[] = {
      {"two entries in file order", both, {kMoradexRead, kQuilletRead}},
      {"blank lines before every value line",
       "\n\nMoradex\n\n1\nMoradex\nAPPLqZw4\n\n1\nSlatqZw4\n\nMoradex初期設定\n\nMoradex\n\n----\n\n\n" + kQuillet,
       {kMoradexRead, kQuilletRead}},
      {"CR LF line ends", Replaced(both, "\n", "\r\n"), {kMoradexRead, kQuilletRead}},
      {"CR line ends", Replaced(both, "\n", "\r"), {kMoradexRead, kQuilletRead}},
      {"byte-order mark", "\xEF\xBB\xBF" + kMoradex, {kMoradexRead}},
      {"no line end after the last line", kQuillet.chopped(1), {kQuilletRead}},
      {"a blank line inside a counted list is a value",
       "Pair\n2\n\nA\nB\nC\n0\nP\nQ\n----\n",
       {QStringLiteral("Pair;2;:A;B:C;0;P;Q;-")}},
      {"---- as a label and as a count",
       "----\n0\n0\nP\nQ\n----\nL\n----\n0\nP\nQ\n----\n",
       {QStringLiteral("----;0;0;P;Q;-"), QStringLiteral("L;----;0;P;Q;-")}},
      {"count lines that start with a number keep their text",
       "L\n2.9\na\nA\nb\nB\n2 types\nx1\nx2\nP\nQ\n 1\nS\n",
       {QStringLiteral("L;2.9;a:A;b:B;2 types;x1;x2;P;Q; 1;S")}},
      {"count lines that give no items", "L\nabc\n-1\nP\nQ\n0\n", {QStringLiteral("L;abc;-1;P;Q;0")}},
      {"a count larger than its list takes the following lines",
       "L\n0\n2\nd1\nP\nQ\nR\n----\n",
       {QStringLiteral("L;0;2;d1;P;Q;R;-")}},
      {"a count smaller than its list leaves lines to the next states",
       "L\n0\n1\nd1\nd2\nP\nQ\n",
       {QStringLiteral("L;0;1;d1;d2;P;Q")}},
      {"a trailing space stays in the label", "L \n0\n0\nP\nQ\n----\n", {QStringLiteral("L ;0;0;P;Q;-")}},
      {"an empty file", "", {}},
      {"blank lines only", "\n\r\n\n", {}},
  };
  // Each failing case is labelled with its what text.
  for (const ReadCase& c : cases) EXPECT_EQ(ReadDescribed(c.file), c.entries) << c.what;
}

// Each tail stops before the entry's plist name. The partial entry must vanish while the complete
// kMoradex before it stays.
TEST(CatalogueReadTest, AnEntryTheFileCutsShortIsDropped) {
  // The last tail has its plist name, but it gives a folder count of 3 and only two names. So an
  // entry cut inside its folder list is dropped as well.
  const QByteArray tails[] = {"Cut\n",           "Cut\n1\n",       "Cut\n2\nname\nAPPLabcd\n",
                              "Cut\n0\n2\nd1\n", "Cut\n0\n0\nP\n", "Cut\n0\n0\nP\nQ\n3\na\nb\n"};
  for (const QByteArray& tail : tails) {
    EXPECT_EQ(ReadDescribed(kMoradex + tail), QStringList{kMoradexRead}) << tail.constData();
  }
}

// An entry whose file ends right after its plist name is whole. Blank lines before or after the
// name, or no final line end, change nothing, and it reads with no folder part ("-").
TEST(CatalogueReadTest, AnEntryTheFileEndsAfterItsPlistNameIsKept) {
  for (const QByteArray& tail : {QByteArray("Last\n0\n1\nd\nP\nQ\n"), QByteArray("Last\n0\n1\nd\nP\n\nQ"),
                                 QByteArray("Last\n0\n1\nd\nP\nQ\n\n\n")}) {
    EXPECT_EQ(ReadDescribed(kMoradex + tail), (QStringList{kMoradexRead, QStringLiteral("Last;0;1;d;P;Q;-")}))
        << tail.constData();
  }
}

// A name that cannot stand for an item finds nothing when it is looked up; the entry keeps it as it stands,
// with its other names, and its neighbours are read as ever.
TEST(CatalogueReadTest, AnOddNameKeepsItsEntry) {
  // The NUL-holding name is built with an explicit length of 3, since a plain literal would end at
  // the NUL. The last name ends in a CR.
  const QByteArray odd[] = {".", "..", "a/b", "/abs", QByteArray("x\0y", 3), "..\r"};
  const auto entry = [](const QByteArray& pref, const QByteArray& plist, const QByteArray& folder) {
    return "Odd\n0\n1\nok\n" + pref + "\n" + plist + "\n2\n" + folder + "\nok\n";
  };
  const auto read = [](const QByteArray& pref, const QByteArray& plist, const QByteArray& folder) {
    return QStringLiteral("Odd;0;1;ok;%1;%2;2;%3;ok")
        .arg(QString::fromUtf8(pref), QString::fromUtf8(plist), QString::fromUtf8(folder));
  };
  for (const QByteArray& name : odd) {
    const QByteArray cleaned = QByteArray(name).replace("\r", "");  // a CR ends the line
    for (const auto& [pref, plist, folder] :
         {std::tuple{name, QByteArray("ok"), QByteArray("ok")}, std::tuple{QByteArray("ok"), name, QByteArray("ok")},
          std::tuple{QByteArray("ok"), QByteArray("ok"), name}}) {
      // Only the field that held the odd name is expected in its CR-less form; the "ok" fields are
      // expected as they were written.
      const auto stored = [&](const QByteArray& value) { return value == name ? cleaned : value; };
      // The odd entry sits between two normal ones, so the test also shows that its neighbours
      // read unchanged.
      EXPECT_EQ(ReadDescribed(kMoradex + entry(pref, plist, folder) + kQuillet),
                (QStringList{kMoradexRead, read(stored(pref), stored(plist), stored(folder)), kQuilletRead}))
          << entry(pref, plist, folder).toPercentEncoding().constData();
    }
  }
  // Only list lines can be blank: an empty folder name.
  EXPECT_EQ(ReadDescribed(kMoradex + entry("ok", "ok", "") + kQuillet),
            (QStringList{kMoradexRead, read("ok", "ok", ""), kQuilletRead}));
}

// A document type is only compared with codes and extensions, never made into a path: whatever its line
// holds, the entry keeps its applications, preference items and folders.
TEST(CatalogueReadTest, AnyDocumentTypeLineKeepsItsEntry) {
  // The empty type line is a value because it sits inside the counted list of two document types.
  // "  " keeps its spaces.
  const QByteArray types[] = {"", ".", "..", "a/b", "/abs", QByteArray("x\0y", 3), "  ", "Tbx3qZw1"};
  for (const QByteArray& type : types) {
    const QByteArray file =
        kMoradex + "Odd\n1\nOdd\nAPPLqZw9\n2\n" + type + "\n.odd\nOdd初期設定\nOdd\n1\nOdd\n" + kQuillet;
    EXPECT_EQ(ReadDescribed(file), (QStringList{kMoradexRead,
                                                QStringLiteral("Odd;1;Odd:APPLqZw9;2;") + QString::fromUtf8(type) +
                                                    QStringLiteral(";.odd;Odd初期設定;Odd;1;Odd"),
                                                kQuilletRead}))
        << type.toPercentEncoding().constData();
  }
}

TEST(CatalogueReadTest, HostileCountsStopAtTheEndOfTheFileOrAtTheCap) {
  // No integer type holds this count. Only two lines follow it, so the entry is cut short and
  // dropped, and the read ends without trying to gather that many lines.
  EXPECT_EQ(ReadDescribed(kMoradex + "Huge\n99999999999999999999999999\na\nb\n"), QStringList{kMoradexRead});

  // A count above the cap reads the cap's number of lines and is stored as the cap, so no reader of the
  // entry counts lines it does not hold; the line after them goes on to the next state.
  QByteArray file = "L\n0\n" + QByteArray::number(Catalogue::kMaxCount + 1) + "\n";
  for (int i = 0; i <= Catalogue::kMaxCount; ++i) file += "d\n";
  file += "P\n----\n";
  const auto entries = Catalogue::Read(file);
  ASSERT_EQ(entries.size(), 1u);
  // The stored docCount is the cap as a whole number, not the original text.
  EXPECT_EQ(Number(entries[0], QStringLiteral("docCount")), Catalogue::kMaxCount);
  EXPECT_EQ(entries[0].Text(Key("docType", Catalogue::kMaxCount)), QStringLiteral("d"));
  // The "d" line left over after the capped list becomes prefName, and "P" becomes plistNam. The
  // "----" after them means no folders.
  EXPECT_EQ(entries[0].Text(QStringLiteral("prefName")), QStringLiteral("d"));
  EXPECT_EQ(entries[0].Text(QStringLiteral("plistNam")), QStringLiteral("P"));
}

// The entries are kept in file order while they have room; the entry that finds none and every later one are
// left out, and reading stops there: a line longer than the room is neither held nor read to its end.
TEST(CatalogueReadTest, EntriesAreKeptWhileTheyHaveRoom) {
  const QByteArray file = kMoradex + kQuillet + kMoradex;
  const QStringList all = ReadDescribed(file);
  ASSERT_EQ(all.size(), 3);
  qsizetype kept = 0;
  // The room grows by 64 bytes until all three entries fit. At each step the result must be a
  // prefix of the full read and no shorter than the previous step's.
  for (qint64 room = 0; kept < all.size(); room += 64) {
    // A fresh stream each round, so every read starts at the top of the file.
    platform::TextInputStream lines(file);
    const QStringList read = DescribeAll(Catalogue::Read(lines, room));
    ASSERT_GE(read.size(), kept) << room;
    ASSERT_EQ(read, all.mid(0, read.size())) << room;
    kept = read.size();
  }

  TempTree tree;
  // kHuge is 2^30, or 1073741824 bytes.
  constexpr qint64 kHuge = qint64{1} << 30;
  // The line that starts with "Long" is meant to run past the room, so only kMoradex is expected
  // back and kQuillet at the file's end is never reached.
  tree.Sparse(QStringLiteral("appList.txt"), kHuge, kMoradex + "Long", "\n" + kQuillet);
  // platform::FileBytesRead is read before and after, so only this read's bytes are counted.
  const qint64 before = platform::FileBytesRead();
  const auto entries = Catalogue::ReadFirstUsable({tree.Item(QStringLiteral("appList.txt"))});
  ASSERT_TRUE(entries);
  EXPECT_EQ(DescribeAll(*entries), QStringList{kMoradexRead});
  // The bytes read must stay within half of kMaxKeptBytes plus one read chunk. This shows the
  // reader gives up inside the long line instead of reading the whole file.
  EXPECT_LE(platform::FileBytesRead() - before, Catalogue::kMaxKeptBytes / 2 + platform::kReadChunkBytes);
}

TEST(CatalogueReadTest, CountValueIsStrictAndCapped) {
  // Leading spaces, a tab or "+" are allowed before the digits, and reading stops at the first
  // non-digit. So "2.9" and "2 apps" give 2, "1e3" gives 1 and "0012" gives 12. Text with no
  // leading digit, and zero or negative values, give 0. Text counts above 1000 give 1000.
  const std::pair<const char*, int> texts[] = {{"2", 2},
                                               {"2.9", 2},
                                               {"2 apps", 2},
                                               {" 2", 2},
                                               {"\t2", 2},
                                               {"+2", 2},
                                               {"abc", 0},
                                               {"0", 0},
                                               {"-1", 0},
                                               {"-0", 0},
                                               {"0x10", 0},
                                               {"inf", 0},
                                               {"nan", 0},
                                               {"1e3", 1},
                                               {"", 0},
                                               {"1000", 1000},
                                               {"1001", 1000},
                                               {"99999999999999999999999", 1000},
                                               {"\xEF\xBC\x92", 0},
                                               {"0012", 12},
                                               {".5", 0}};
  for (const auto& [text, value] : texts) {
    EXPECT_EQ(Catalogue::CountValue(QString::fromUtf8(text)), value) << text;
  }
  // A whole number passes through, a negative one gives 0 and 2^40 gives kMaxCount. A bool or an
  // empty variant gives 0.
  EXPECT_EQ(Catalogue::CountValue(qint64{2}), 2);
  EXPECT_EQ(Catalogue::CountValue(qint64{-5}), 0);
  EXPECT_EQ(Catalogue::CountValue(qint64{1} << 40), Catalogue::kMaxCount);
  EXPECT_EQ(Catalogue::CountValue(true), 0);
  EXPECT_EQ(Catalogue::CountValue(platform::Variant()), 0);
}

TEST(CatalogueKindTest, KindsFollowTheTypeForms) {
  // "APPL" followed by any four characters, in either case, gives kind 1. The dotted forms shown
  // give 1 or 2 by their prefix, in any case. Other types, the three-letter "APP" and the empty
  // type give no appKind key.
  const std::pair<const char*, qint64> types[] = {{"APPLqZw4", 1},
                                                  {"applqzw4", 1},
                                                  {"APPL----", 1},
                                                  {"APPL.TAVONSoftwareJP.x", 1},
                                                  {"jp.TAVONSoftwareJP.Quillet", 2},
                                                  {"JP.tavonsoftwarejp.QUILLET", 2},
                                                  {"com.example.other", 0},
                                                  {"APP", 0},
                                                  {"", 0}};
  Dictionary entry;
  // appCount is stored as the text "9", so DeriveAppKinds reaches the count through CountValue's
  // text path.
  entry.SetValue(QStringLiteral("appCount"), QStringLiteral("%1").arg(std::size(types)));
  int n = 0;
  for (const auto& type : types) entry.SetValue(Key("appType", ++n), QString::fromUtf8(type.first));
  std::vector<Dictionary> entries{entry};
  Catalogue::DeriveAppKinds(entries);
  // A copy taken after the first run. A second run must leave every kind as it was, including the
  // absent ones.
  const Dictionary once = entries[0];
  Catalogue::DeriveAppKinds(entries);
  n = 0;
  for (const auto& [type, kind] : types) {
    ++n;
    if (kind == 0) {
      EXPECT_FALSE(entries[0].HasKey(Key("appKind", n))) << type;
    } else {
      EXPECT_EQ(Number(entries[0], Key("appKind", n)), kind) << type;
    }
    EXPECT_EQ(Number(entries[0], Key("appKind", n)), Number(once, Key("appKind", n))) << "run twice: " << type;
  }
}

class CataloguePlacesTest : public ::testing::Test {
 protected:
  // Globals::gItem is process-wide, so clearing it on both sides keeps entries from leaking
  // between tests.
  void SetUp() override { Globals::gItem.clear(); }
  void TearDown() override { Globals::gItem.clear(); }

  QStringList Labels() const {
    QStringList labels;
    for (const Dictionary& entry : Globals::gItem) labels << entry.Text(QStringLiteral("appLabel"));
    return labels;
  }

  // Members are built in declaration order: the tree first, then exe and dialogs, which use it,
  // then app. They are destroyed in reverse order.
  TempTree tree;
  app_test::ScopedExecutable exe{tree, app_test::kBundleExe};
  platform::ScopedScriptedDialogs dialogs;
  App app;
};

TEST_F(CataloguePlacesTest, TheBundlesFileWinsOverTheDefaultFolders) {
  tree.File(app_test::kLproj + QStringLiteral("/appList.txt"), kMoradex);
  tree.File(app_test::kDefaultFolder + QStringLiteral("/appList.txt"), kQuillet);
  // The bundle's Japanese.lproj file is loaded and the default folder's kQuillet is not. LoadFile
  // also derives kinds, so kMoradex's APPLqZw4 gives appKind1 of 1.
  EXPECT_TRUE(app.LoadFile());
  EXPECT_EQ(DescribeAll(Globals::gItem), QStringList{kMoradexRead});
  EXPECT_EQ(Number(Globals::gItem[0], QStringLiteral("appKind1")), 1);
  EXPECT_TRUE(dialogs->Messages().empty());
}

// The bundle's file wins whatever its size: it is read a chunk at a time, to its end.
TEST_F(CataloguePlacesTest, ALargeFileInTheBundleWins) {
  // The 2 MiB label is far longer than the room the entry-limited read allows. The bundle's file
  // must still be read whole.
  const QByteArray longLabel(2 * 1024 * 1024, 'L');
  tree.File(app_test::kLproj + QStringLiteral("/appList.txt"),
            longLabel + kMoradex.mid(kMoradex.indexOf('\n')) + kQuillet);
  tree.File(app_test::kDefaultFolder + QStringLiteral("/appList.txt"), kMoradex);
  EXPECT_TRUE(app.LoadFile());
  ASSERT_EQ(Globals::gItem.size(), 2u);
  EXPECT_EQ(Globals::gItem[0].Text(QStringLiteral("appLabel")), QString::fromLatin1(longLabel));
  EXPECT_EQ(Describe(Globals::gItem[1]), kQuilletRead);
  EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(CataloguePlacesTest, TheDefaultFolderServesWhenTheBundleHasNoReadableFile) {
  tree.File(app_test::kDefaultFolder + QStringLiteral("/appList.txt"), kQuillet);
  // No Japanese.lproj at all, then a folder and a FIFO in the file's place: none of them can be read.
  tree.Folder(app_test::kResources);
  const QString inBundle = tree.Path(app_test::kLproj + QStringLiteral("/appList.txt"));
  // Three states of the bundle path, applied in turn without undoing the earlier one: absent, then
  // a folder in the file's place, then a FIFO that replaces that folder. Each time LoadFile must
  // fall back to the default folder's kQuillet.
  const std::function<void()> blockers[] = {[] {},
                                            [&] { tree.Folder(app_test::kLproj + QStringLiteral("/appList.txt")); },
                                            [&] {
                                              QDir(inBundle).removeRecursively();
                                              // mkfifo returns 0 on success, and 0600 gives the
                                              // owner read and write.
                                              ASSERT_EQ(::mkfifo(QFile::encodeName(inBundle).constData(), 0600), 0);
                                            }};
  for (const auto& block : blockers) {
    block();
    // Cleared each round, so the comparison sees only what this LoadFile added.
    Globals::gItem.clear();
    EXPECT_TRUE(app.LoadFile());
    EXPECT_EQ(DescribeAll(Globals::gItem), QStringList{kQuilletRead});
  }
  EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(CataloguePlacesTest, NoFileInEitherPlaceSaysSoOnceAndUsesTheBuiltInCatalogue) {
  // A folder in the bundle's place and no default file: InitApp shows "not found." once and falls
  // back to the six built-in entries. Every application in them gets kind 1.
  tree.Folder(app_test::kLproj + QStringLiteral("/appList.txt"));
  app.InitApp();
  EXPECT_EQ(dialogs->Messages(), std::vector<QString>{QStringLiteral("not found.")});
  EXPECT_EQ(Labels(),
            (QStringList{QStringLiteral("Pellidore II"), QStringLiteral("Moradex"), QStringLiteral("Quillet"),
                         QStringLiteral("Larkpage mini"), QStringLiteral("Glimmet"), QStringLiteral("Dorvane nano")}));
  for (const Dictionary& entry : Globals::gItem) {
    const int apps = Catalogue::CountValue(entry.Value(QStringLiteral("appCount")));
    for (int n = 1; n <= apps; ++n) EXPECT_EQ(entry.Integer(Key("appKind", n)), 1);
  }
}

// A file that is read but holds no whole entry is an empty catalogue: no message, no built-in entries, and
// the default folder's file is not read when the bundle holds this one.
TEST_F(CataloguePlacesTest, AFileWithoutAWholeEntryIsAnEmptyCatalogue) {
  const QString inBundle = app_test::kLproj + QStringLiteral("/appList.txt");
  const QString inDefault = app_test::kDefaultFolder + QStringLiteral("/appList.txt");
  // Each of these reads without error but yields no whole entry; the last one is binary bytes.
  const QByteArray files[] = {"", "\n\r\n\n", "Cut\n0\n0\nP\n", "Cut\n0\n2\nd1\n", QByteArray("\x00\xff\x01", 3)};
  for (const QByteArray& file : files) {
    SCOPED_TRACE(file.toPercentEncoding().constData());
    // When bundled is true, the default folder also holds kQuillet, which must stay unread. When
    // false, the bundle file was just removed and the default folder holds the file under test.
    for (const bool bundled : {true, false}) {
      QFile::remove(tree.Path(inBundle));
      tree.File(bundled ? inBundle : inDefault, file);
      if (bundled) tree.File(inDefault, kQuillet);
      Globals::gItem.clear();
      dialogs->ClearEvents();
      app.InitApp();
      EXPECT_TRUE(dialogs->Messages().empty());
      EXPECT_TRUE(Globals::gItem.empty()) << DescribeAll(Globals::gItem).join(QLatin1Char('|')).toStdString();
      // LoadFile returns true for an empty catalogue as well, and adds nothing.
      EXPECT_TRUE(app.LoadFile());
      EXPECT_TRUE(Globals::gItem.empty());
    }
  }
}

// A file that cannot be read is treated as a missing one: the next place is looked at, and with none left the
// message says so and the built-in catalogue serves.
TEST_F(CataloguePlacesTest, AnUnreadableFileCountsAsMissing) {
  const QString inBundle = app_test::kLproj + QStringLiteral("/appList.txt");
  const QString inDefault = app_test::kDefaultFolder + QStringLiteral("/appList.txt");
  // A place may hold a folder or a file, so each is removed the way that suits it.
  const auto remove = [&](const QString& relative) {
    const QString path = tree.Path(relative);
    if (QFileInfo(path).isDir()) {
      QDir(path).removeRecursively();
    } else {
      QFile::remove(path);
    }
  };
  // Writes kMoradex, then clears every permission bit, so opening the file fails for a non-root
  // user.
  const auto unreadable = [&](const QString& relative) {
    tree.File(relative, kMoradex);
    ::chmod(QFile::encodeName(tree.Path(relative)).constData(), 0);
  };
  struct Case {
    const char* what;
    std::function<void(const QString&)> make;
  };
  const Case cases[] = {
      {"a folder", [&](const QString& at) { tree.Folder(at); }},
      {"unreadable", unreadable},
  };
  for (const Case& c : cases) {
    if (QByteArrayView(c.what) == "unreadable" && ::geteuid() == 0) continue;  // root reads any file
    SCOPED_TRACE(c.what);
    // Each place in turn holds the unusable item while the other place holds nothing, so both fall
    // through to the built-in catalogue.
    for (const QString& at : {inBundle, inDefault}) {
      remove(inBundle);
      remove(inDefault);
      c.make(at);
      Globals::gItem.clear();
      dialogs->ClearEvents();
      app.InitApp();
      EXPECT_EQ(dialogs->Messages(), std::vector<QString>{QStringLiteral("not found.")});
      // Six built-in entries, the first labelled "Pellidore II".
      ASSERT_EQ(Labels().size(), 6);
      EXPECT_EQ(Labels().front(), QStringLiteral("Pellidore II"));
    }
    // An unusable file in the bundle leaves the default folder's file to serve, without a message.
    remove(inDefault);
    // The default folder gets a good kQuillet before the bundle gets the unusable item.
    tree.File(inDefault, kQuillet);
    remove(inBundle);
    c.make(inBundle);
    Globals::gItem.clear();
    dialogs->ClearEvents();
    app.InitApp();
    EXPECT_TRUE(dialogs->Messages().empty());
    EXPECT_EQ(DescribeAll(Globals::gItem), QStringList{kQuilletRead});
  }
}

TEST(BuiltInCatalogueTest, HoldsTheSixEntriesUnderTheKeysTheReadersAskFor) {
  Globals::gItem.clear();
  App app;
  // InitDictionary fills gItem with the six built-in entries directly. None of them has a folder
  // count or a derived kind, and entries 3 to 5 have no document types.
  app.InitDictionary();
  ASSERT_EQ(Globals::gItem.size(), 6u);
  const Dictionary& first = Globals::gItem[0];
  EXPECT_EQ(first.Text(QStringLiteral("appType1")), QStringLiteral("APPLqZw1"));
  EXPECT_EQ(first.Text(QStringLiteral("docType2")), QStringLiteral("Lfx3qZw1"));
  // The built-in appCount is a whole number, not text, which is why Number finds it.
  EXPECT_EQ(Number(first, QStringLiteral("appCount")), 2);
  EXPECT_EQ(Globals::gItem[5].Text(QStringLiteral("appName1")), QStringLiteral("dorvane"));
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_FALSE(Globals::gItem[i].HasKey(QStringLiteral("apSpCount")));
    EXPECT_FALSE(Globals::gItem[i].HasKey(QStringLiteral("appKind1")));
    if (i >= 3) {
      EXPECT_EQ(Globals::gItem[i].Integer(QStringLiteral("docCount")), 0);
      EXPECT_FALSE(Globals::gItem[i].HasKey(QStringLiteral("doctype1")));
    }
  }
  Globals::gItem.clear();
}

TEST(BuiltInCatalogueTest, TheShippedFileHoldsTheSameEntries) {
  QFile shipped(QStringLiteral(TAVON_SOURCE_DIR "/resources/Japanese.lproj/appList.txt"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  // Read before the built-in entries are made, since InitDictionary writes into the shared gItem.
  const auto fromFile = Catalogue::Read(shipped.readAll());
  Globals::gItem.clear();
  App app;
  app.InitDictionary();
  const std::vector<Dictionary> builtIn = Globals::gItem;
  Globals::gItem.clear();
  ASSERT_EQ(fromFile.size(), builtIn.size());
  for (size_t i = 0; i < builtIn.size(); ++i) {
    // The file lists the built-in Application Support name as the entry's one folder, where it has one.
    QString described = Describe(builtIn[i]);
    const QString folder = builtIn[i].Text(QStringLiteral("apSpName"));
    // Built-in counts are whole numbers, which Describe shows as "#2". The expression strips the
    // "#" so they match the text counts read from the file.
    described.replace(QRegularExpression(QStringLiteral(";#(\\d+)")), QStringLiteral(";\\1"));
    // Drops the "-" Describe adds for the missing apSpCount. It is replaced by the file's form:
    // "1;" and the built-in apSpName, or "-" when that name is empty.
    described.chop(1);
    described += folder.isEmpty() ? QStringLiteral("-") : QStringLiteral("1;") + folder;
    EXPECT_EQ(Describe(fromFile[i]), described);
  }
}
