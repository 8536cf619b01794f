/*
 * Tests the lookups that find a product's document folder from its preference files in a temporary
 * home. Each test gets a DocFolderTest fixture: a temporary tree, a home in it, the bundle's
 * resolver, a fresh main window and a worker wired to that window. The table from Readers() drives
 * the per-reader tests. Each case writes a file holding three stored paths (fields 17 to 19),
 * calls the reader, and compares the folder it returns with the line it writes to
 * window->pErrorMsg or pHeldMsg. The last tests go through GetItemDoc, which takes a list string
 * and a document type, and check the returned list and the folders in window->pFI.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "collection/Thread1.h"
#include "mainwindow/Window1Texts.h"
#include "mainwindow/WindowTestSupport.h"
#include "platform/system/Streams.h"
#include "support/EnigmaEncode.h"
#include "support/PrefFiles.h"
#include "support/TempTree.h"

using testing_support::StoredPaths;
using testing_support::TempTree;

namespace {

using Found = std::optional<platform::FolderItem>;

// Wraps the bytes with PrefBytes().Long. The tests use the result as a 4-byte length followed by
// the bytes: they search a written file for it and step past the length with "+ 4".
QByteArray PrefBytesLong(const QByteArray& bytes) { return testing_support::PrefBytes().Long(bytes).Bytes(); }

// A home with the products' preference folders, the real bundle's resolver and the main window of a run.
class DocFolderTest : public ::testing::Test {
 protected:
  // The tests read pErrorMsg, pHeldMsg and pFI from this window, so the worker must point at it
  // before any reader runs.
  DocFolderTest() { worker->pWin1 = window.Get(); }

  // A path relative to the tree's root, in the form that tree.File and tree.Path take.
  QString Prefs(const QString& relative) const { return QStringLiteral("home/Library/Preferences/") + relative; }
  void WritePref(const QString& relative, const QByteArray& bytes) const { tree.File(Prefs(relative), bytes); }
  // Makes the folder before taking its item, because the readers are handed a folder that exists.
  platform::FolderItem PrefFolder(const QString& name) const {
    tree.Folder(Prefs(name));
    return tree.Item(Prefs(name));
  }
  // Gives the folder's path as UTF-8 bytes, the form the stored fields and
  // FolderItem::FromNativeBytes take.
  QByteArray DocsFolder(const QString& name) const { return tree.Folder(QStringLiteral("Docs/") + name).toUtf8(); }
  // Each pFI entry becomes its native path, a space and its kind, so one comparison checks order,
  // path and kind together.
  std::vector<QString> Registered() const {
    std::vector<QString> paths;
    for (const auto& entry : window->pFI) {
      paths.push_back(entry.Item(QStringLiteral("item"))->NativePath() + QLatin1Char(' ') +
                      entry.Text(QStringLiteral("kind")));
    }
    return paths;
  }

  TempTree tree;
  // Declared after tree because it is built from it. Members are made in declaration order and
  // destroyed in reverse, so this ends before tree does.
  testing_support::ScopedHome home{tree};
  window_test::ScopedBundle bundle;
  window_test::FreshWindow window;
  std::shared_ptr<Thread1> worker = std::make_shared<Thread1>();
};

// The readers of the binary preference files, each with the problem line it writes for field 17, 18 and 19
// ("" for a field that it does not resolve).
struct ReaderCase {
  // Shown by SCOPED_TRACE, so a failure names the reader.
  const char* name;
  // Folder under Preferences that is handed to the reader.
  const char* prefFolder;
  // File name inside prefFolder that write's bytes go to.
  const char* file;
  // Builds the whole file from the three stored paths, in the reader's own layout.
  std::function<QByteArray(const StoredPaths&)> write;
  // Calls the reader on the preference folder and returns what it resolved.
  std::function<Found(Thread1&, const platform::FolderItem&)> read;
  // Indexed by k, for field 17 + k. An empty entry means the reader ignores that field, so a bad
  // value there still yields field 19's folder.
  std::array<const char*, 3> lines;
};

// Pellidore and Pellidore III use the same method with a different second argument. Quillet alone
// stores plain paths.
std::vector<ReaderCase> Readers() {
  using testing_support::EncipheredPrefFile;
  using testing_support::PlainPrefFile;
  // Shared by the three enciphered readers whose file takes one leading number.
  const auto one = [](const StoredPaths& paths) { return EncipheredPrefFile({1}, paths); };
  return {
      {"Pellidore",
       "Pellidore初期設定",
       "pref2",
       one,
       [](Thread1& t, const platform::FolderItem& f) { return t.GetItemDocDPell2(f, 1); },
       {"", "Pellidore or II : 書類フォルダ", "Pellidore or II : 書類フォルダ"}},
      {"Pellidore III",
       "Pellidore初期設定",
       "pref3",
       one,
       [](Thread1& t, const platform::FolderItem& f) { return t.GetItemDocDPell2(f, 3); },
       {"", "Pellidore III : 書類フォルダ", "Pellidore III : 書類フォルダ"}},
      {"Moradex",
       "Moradex初期設定",
       "pref2",
       one,
       [](Thread1& t, const platform::FolderItem& f) { return t.GetItemDocDMorad2(f); },
       {"Moradex", "Moradex : 拡張クリップボード", "Moradex : 書類フォルダ"}},
      {"Moradex II",
       "Moradex初期設定",
       "pref3",
       [](const StoredPaths& paths) {
         // Moradex II's file takes two leading numbers where the other enciphered files take one.
         return EncipheredPrefFile({2, 1}, paths);
       },
       [](Thread1& t, const platform::FolderItem& f) { return t.GetItemDocDMoradII2(f); },
       {"Moradex II", "Moradex II : 拡張クリップボード", "Moradex II : 書類フォルダ"}},
      {"Quillet",
       "Quillet初期設定",
       "pref",
       [](const StoredPaths& paths) { return PlainPrefFile({2}, paths); },
       [](Thread1& t, const platform::FolderItem& f) { return t.GetItemDocDQlt2(f); },
       {"Quillet : 書類フォルダ", "Quillet : 書類フォルダ", "Quillet : 書類フォルダ"}},
  };
}

TEST_F(DocFolderTest, EachReaderResolvesItsFieldsAndWritesItsLineForTheFirstThatFails) {
  // An ampersand and non-ASCII characters in the name check that the path bytes survive storing
  // and resolving unchanged.
  const QByteArray docs = DocsFolder(QStringLiteral("書類 & more"));
  const QByteArray other = DocsFolder(QStringLiteral("clip"));
  for (const ReaderCase& reader : Readers()) {
    SCOPED_TRACE(reader.name);
    const platform::FolderItem folder = PrefFolder(QString::fromUtf8(reader.prefFolder));
    const QString file = QString::fromUtf8(reader.prefFolder) + QLatin1Char('/') + QString::fromUtf8(reader.file);
    const auto readWith = [&](const StoredPaths& paths) {
      window->pErrorMsg.clear();
      WritePref(file, reader.write(paths));
      return reader.read(*worker, folder);
    };

    // Only field 19 is set, and it alone gives the result.
    EXPECT_EQ(readWith({"", "", docs}), platform::FolderItem::FromNativeBytes(docs));
    // Resolvable fields 17 and 18, one with trailing slashes, change neither the result nor the
    // silence.
    EXPECT_EQ(readWith({other, other + "//", docs}), platform::FolderItem::FromNativeBytes(docs));
    EXPECT_EQ(window->pErrorMsg, QString());
    // An empty field 19 gives nothing and writes no line.
    EXPECT_EQ(readWith({other, other, ""}), std::nullopt);
    EXPECT_EQ(window->pErrorMsg, QString());

    // A relative path, or one with a ".." that only the system can climb, is one that the resolver cannot
    // resolve.
    for (const QByteArray& unresolvable : {QByteArray("relative/path"), other + "/../clip"}) {
      // k picks the field: 0 is field 17, 2 is field 19.
      for (std::size_t k = 0; k < 3; ++k) {
        StoredPaths paths = {other, other, docs};
        paths[k] = unresolvable;
        const Found found = readWith(paths);
        const QString line = QString::fromUtf8(reader.lines[k]);
        if (line.isEmpty()) {
          EXPECT_EQ(found, platform::FolderItem::FromNativeBytes(docs)) << "field " << 17 + k;
          EXPECT_EQ(window->pErrorMsg, QString());
        } else {
          EXPECT_EQ(found, std::nullopt) << "field " << 17 + k << " " << unresolvable.constData();
          EXPECT_EQ(window->pErrorMsg, line + QLatin1Char('\n'));
        }
      }
    }
    // Only the first field that fails writes its line.
    readWith({"relative/17", "relative/18", "relative/19"});
    // For Pellidore, whose field 17 entry is empty, the first line written is field 18's.
    const char* first = *reader.lines[0] != '\0' ? reader.lines[0] : reader.lines[1];
    EXPECT_EQ(window->pErrorMsg, QString::fromUtf8(first) + QLatin1Char('\n'));

    // The Documents folder itself and the home are never offered: each is there, and held back with its path and
    // why. A user folder that is not there is missing: the reader writes its document-folder line.
    const QByteArray documents = tree.Folder(QStringLiteral("home/Documents")).toUtf8();
    // Both paths exist, so they take the held path, not the missing one.
    for (const QByteArray& kept : {documents, tree.Path(QStringLiteral("home")).toUtf8()}) {
      window->pHeldMsg.clear();
      EXPECT_EQ(readWith({"", "", kept}), std::nullopt);
      EXPECT_EQ(window->pErrorMsg, QString());
      EXPECT_EQ(window->pHeldMsg, QString::fromUtf8(reader.lines[2]) + QStringLiteral("（") + QString::fromUtf8(kept) +
                                      QStringLiteral("）\n　") + Window1Texts::kHeldProtected + QLatin1Char('\n'));
    }
    window->pHeldMsg.clear();
    // tree.Path names the folder without making it, so Desktop is absent here.
    EXPECT_EQ(readWith({"", "", tree.Path(QStringLiteral("home/Desktop")).toUtf8()}), std::nullopt);
    EXPECT_EQ(window->pErrorMsg, QString::fromUtf8(reader.lines[2]) + QLatin1Char('\n'));
    EXPECT_EQ(window->pHeldMsg, QString());

    // Without the file: nothing, in silence.
    QFile::remove(tree.Path(Prefs(file)));
    window->pErrorMsg.clear();
    EXPECT_EQ(reader.read(*worker, folder), std::nullopt);
    EXPECT_EQ(window->pErrorMsg, QString());
  }
}

// A stored path with one damaged symbol must not name the folder that its sound beginning spells: that is a
// different folder, with other files in it. It is reported like any path that cannot be resolved.
TEST_F(DocFolderTest, AStoredPathThatDoesNotDecipherWholeNamesNoFolder) {
  const QByteArray work = DocsFolder(QStringLiteral("Work"));
  const QByteArray docs = DocsFolder(QStringLiteral("Work/Pellidore Docs"));
  // Two stored symbols per path byte. The writer puts the path last, so its cipher is the file's
  // final cipherLength bytes.
  const qsizetype cipherLength = docs.size() * 2;
  // With a "Work" path of 10 bytes, the "/" is byte 10 of docs and its symbols start at offset 20
  // of the cipher.
  const qsizetype damagedAt = work.size() * 2;  // the "/" before "Pellidore Docs"
  for (const ReaderCase& reader : Readers()) {
    if (QByteArray(reader.file) == "pref") continue;  // Quillet stores its paths plain
    SCOPED_TRACE(reader.name);
    const platform::FolderItem folder = PrefFolder(QString::fromUtf8(reader.prefFolder));
    const QString file = QString::fromUtf8(reader.prefFolder) + QLatin1Char('/') + QString::fromUtf8(reader.file);
    const QByteArray sound = reader.write({"", "", docs});
    for (const char stray : {'\x01', '-', ' '}) {
      QByteArray damaged = sound;
      // Overwrites one byte of the "/" symbols, leaving the "Work" part intact.
      damaged[sound.size() - cipherLength + damagedAt] = stray;
      WritePref(file, damaged);
      window->pErrorMsg.clear();
      EXPECT_EQ(reader.read(*worker, folder), std::nullopt) << "stray " << int(stray);
      EXPECT_EQ(window->pErrorMsg, QString::fromUtf8(reader.lines[2]) + QLatin1Char('\n'));
    }
    // An odd length: the field's 32-bit length grows by one and a symbol more is stored.
    QByteArray odd = sound.left(sound.size() - cipherLength - 4) + PrefBytesLong(sound.right(cipherLength) + "R");
    WritePref(file, odd);
    window->pErrorMsg.clear();
    EXPECT_EQ(reader.read(*worker, folder), std::nullopt);
    EXPECT_EQ(window->pErrorMsg, QString::fromUtf8(reader.lines[2]) + QLatin1Char('\n'));

    // The undamaged file still resolves, so the damage alone made the reads above fail.
    WritePref(file, sound);
    window->pErrorMsg.clear();
    EXPECT_EQ(reader.read(*worker, folder), platform::FolderItem::FromNativeBytes(docs));
  }
  EXPECT_TRUE(window->pFI.empty());
}

// A path field of 60 MB (all zeros, on no disk) names no path, and its bytes are passed over unread: field 17
// before the fields that are read after it, and field 19 at the file's end.
TEST_F(DocFolderTest, AStoredPathFarLongerThanAnyPathIsPassedOverUnread) {
  constexpr qint64 kLong = 60 * 1024 * 1024;
  const QByteArray docs = DocsFolder(QStringLiteral("書類"));
  const QByteArray other = DocsFolder(QStringLiteral("clip"));
  const QByteArray marker = "/marked/for/the/long/field";
  for (const ReaderCase& reader : Readers()) {
    SCOPED_TRACE(reader.name);
    const platform::FolderItem folder = PrefFolder(QString::fromUtf8(reader.prefFolder));
    const QString file = QString::fromUtf8(reader.prefFolder) + QLatin1Char('/') + QString::fromUtf8(reader.file);
    const bool enciphered = QByteArray(reader.file) != "pref";  // Quillet stores its paths plain
    // The marker as the writer stores it, so it can be found in the written bytes.
    const QByteArray stored = enciphered ? testing_support::EnigmaEncode(marker, "9w") : marker;
    // Field 17 has fields after it; field 19 sits at the file's end.
    for (const std::size_t k : {std::size_t{0}, std::size_t{2}}) {
      StoredPaths paths = {other, other, docs};
      paths[k] = marker;
      const QByteArray sound = reader.write(paths);
      // Offset of the field's length prefix, so at + 4 is where its stored bytes start.
      const qsizetype at = sound.indexOf(PrefBytesLong(stored));
      ASSERT_GE(at, 0);
      // Head is everything before the field plus a length of kLong; tail is everything after it.
      // If at is 100, the marker stored 26 bytes and the file 300, the size is 100 + 4 + kLong +
      // 170, with the gap left unwritten.
      tree.Sparse(Prefs(file), at + 4 + kLong + (sound.size() - at - 4 - stored.size()),
                  sound.left(at) + testing_support::PrefBytes().Int32(kLong).Bytes(),
                  sound.mid(at + 4 + stored.size()));
      window->pErrorMsg.clear();
      const qint64 before = platform::FileBytesRead();
      const Found found = reader.read(*worker, folder);
      // At most two chunks read proves the 60 MB were skipped rather than read.
      EXPECT_LE(platform::FileBytesRead() - before, 2 * platform::kReadChunkBytes) << "field " << 17 + k;
      const QString line = QString::fromUtf8(reader.lines[k]);
      // Pellidore ignores field 17, so its long field there still gives docs.
      EXPECT_EQ(found, line.isEmpty() ? platform::FolderItem::FromNativeBytes(docs) : std::nullopt) << 17 + k;
      EXPECT_EQ(window->pErrorMsg, line.isEmpty() ? QString() : line + QLatin1Char('\n')) << 17 + k;
    }
  }
}

TEST_F(DocFolderTest, QuilletsSecondGenerationTakesItsColonPathThroughTheResolverAndReportsNothing) {
  const QByteArray docs = DocsFolder(QStringLiteral("QuilletDocs"));
  // The folder as a colon path with a trailing colon.
  const QByteArray colonPath = testing_support::ColonPath(QString::fromUtf8(docs)) + ":";
  const platform::FolderItem folder = PrefFolder(QStringLiteral("Quillet初期設定"));
  const auto readWith = [&](const StoredPaths& paths) {
    WritePref(QStringLiteral("Quillet初期設定/pref2"), testing_support::PlainPrefFile({3, 0}, paths, 25));
    return worker->GetItemDocDQltII2(folder);
  };

  // Which volumes a colon path can name depends on the machine, so a resolver of the test's own names this
  // one; it must be handed the stored bytes, and fields 17 and 18 are never handed to it.
  const QString fakeBundle = QStringLiteral("fake/TAVON Uninstaller.app/Contents/");
  // The script appends each argument on its own line to a file named after itself plus ".args",
  // and prints docs as the resolved path.
  const QString resolver = tree.Script(fakeBundle + QStringLiteral("Applications/absCommand"),
                                       "printf '%s\\n' \"$@\" >>\"$0.args\"; printf '%s' '" + docs + "'\n");
  {
    // A bundle whose executable sits beside the script's Applications folder, so the script is the
    // resolver while fake lives.
    window_test::ScopedBundle fake(tree.File(fakeBundle + QStringLiteral("MacOS/tavon-uninstaller")));
    EXPECT_EQ(readWith({"relative", "relative", colonPath}), platform::FolderItem::FromNativeBytes(docs));
    QFile args(resolver + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Exactly one call, with the colon path in hex and its length. Fields 17 and 18 hold
    // "relative" and would have shown up as extra lines.
    EXPECT_EQ(args.readAll(), colonPath.toHex() + "\n" + QByteArray::number(colonPath.size()) + "\n");
  }

  // Through the bundle's resolver: what it cannot resolve, or a volume that is not there, lists nothing and
  // writes no line.
  window_test::ScopedBundle real;
  EXPECT_EQ(readWith({"", "", "relative"}), std::nullopt);
  EXPECT_EQ(readWith({"", "", ""}), std::nullopt);
  // Checked only by the silence and the empty pFI below.
  readWith({"", "", "Gone Volume:nowhere:書類"});
  // The list comes back unchanged when nothing is found.
  EXPECT_EQ(worker->GetItemDocDQlt(QStringLiteral("7:"), 2), QStringLiteral("7:"));
  EXPECT_EQ(window->pErrorMsg, QString());
  EXPECT_TRUE(window->pFI.empty());
}

// Quillet's first generation stores its paths in Mac Japanese; the folder on disk is named in UTF-8.
TEST_F(DocFolderTest, AStoredPathInMacJapaneseFindsTheFolderNamedInUtf8) {
  const QByteArray docs = DocsFolder(QStringLiteral("書類"));
  const platform::FolderItem folder = PrefFolder(QStringLiteral("Quillet初期設定"));
  const QByteArray stored = tree.Path(QStringLiteral("Docs")).toUtf8() + "/\x8f\x91\x97\xde";
  WritePref(QStringLiteral("Quillet初期設定/pref"), testing_support::PlainPrefFile({0}, {"", "", stored}));
  EXPECT_EQ(worker->GetItemDocDQlt2(folder), platform::FolderItem::FromNativeBytes(docs));
  EXPECT_EQ(window->pErrorMsg, QString());
}

TEST_F(DocFolderTest, TheDocumentTypeChoosesProductAndGenerationAndEachFolderIsListedOnce) {
  using testing_support::EncipheredPrefFile;
  using testing_support::PlainPrefFile;
  const QByteArray pell = DocsFolder(QStringLiteral("pell")), pell3 = DocsFolder(QStringLiteral("pell3"));
  const QByteArray morad = DocsFolder(QStringLiteral("morad")), moradII = DocsFolder(QStringLiteral("moradII"));
  const QByteArray qlt = DocsFolder(QStringLiteral("qlt")), qltII = DocsFolder(QStringLiteral("qltII"));
  WritePref(QStringLiteral("Pellidore初期設定/pref2"), EncipheredPrefFile({0}, {"", "", pell}));
  WritePref(QStringLiteral("Pellidore初期設定/pref3"), EncipheredPrefFile({0}, {"", "", pell3}));
  WritePref(QStringLiteral("Moradex初期設定/pref2"), EncipheredPrefFile({0}, {"", "", morad}));
  WritePref(QStringLiteral("Moradex初期設定/pref3"), EncipheredPrefFile({0, 0}, {"", "", moradII}));
  WritePref(QStringLiteral("quillet初期設定/pref"), PlainPrefFile({0}, {"", "", qlt}));
  WritePref(QStringLiteral("quillet初期設定/pref2"), PlainPrefFile({0, 0}, {"", "", qltII}));

  // Each call feeds in the list from the one before. The list grows only when a folder not yet
  // listed is found, so these eleven calls add six entries.
  const std::pair<const char*, const char*> steps[] = {
      {"Tbx3qZw1", "0:"},         {"Lfx3qZw1", "0:"},        {"nothing known", "0:"},  {".PDBS", "0:1:"},
      {".pdcs", "0:1:"},          {".MXSL", "0:1:2:"},       {".mxsls", "0:1:2:3:"},   {"SlatqZw4", "0:1:2:3:"},
      {"QletqZw5", "0:1:2:3:4:"}, {".qltd", "0:1:2:3:4:5:"}, {".qlt", "0:1:2:3:4:5:"},
  };
  QString list;
  for (const auto& [docType, expected] : steps) {
    list = worker->GetItemDoc(list, QString::fromUtf8(docType));
    EXPECT_EQ(list, QString::fromUtf8(expected)) << docType;
  }
  const auto dd = [](const QByteArray& path) { return QString::fromUtf8(path) + QStringLiteral(" DD"); };
  // Each folder appears once, in the order it was first found, with kind DD.
  EXPECT_EQ(Registered(), (std::vector<QString>{dd(pell), dd(pell3), dd(morad), dd(moradII), dd(qlt), dd(qltII)}));
  EXPECT_EQ(window->pErrorMsg, QString());
}

TEST_F(DocFolderTest, AFolderThatIsGoneOrAProductThatIsMissingAddsNothing) {
  WritePref(QStringLiteral("Moradex初期設定/pref2"),
            testing_support::EncipheredPrefFile({0}, {"", "", tree.Path(QStringLiteral("gone")).toUtf8()}));
  // The stored folder is gone, so the list stays "3:" and no line is written.
  EXPECT_EQ(worker->GetItemDoc(QStringLiteral("3:"), QStringLiteral("SlatqZw4")), QStringLiteral("3:"));
  // No preference file for this type exists, and the list is still unchanged.
  EXPECT_EQ(worker->GetItemDoc(QStringLiteral("3:"), QStringLiteral("Tbx1qZw1")), QStringLiteral("3:"));
  EXPECT_EQ(window->pErrorMsg, QString());
  EXPECT_TRUE(window->pFI.empty());
}

TEST_F(DocFolderTest, AStopRequestEndsTheRunAtAFrontEndBeforeItLooks) {
  bool after = false;
  // The body sets the stop flag before it looks. after stays false only if GetItemDoc ends the run
  // instead of returning.
  window_test::ScopedRunBody body([&](Thread1& run) {
    run.pWin1->pStopThread1 = true;
    run.GetItemDoc(QString(), QStringLiteral("Tbx1qZw1"));
    after = true;
  });
  // Starts the run that executes the body above.
  window->GetItem(QStringLiteral("AutoItem"));
  ASSERT_TRUE(window_test::WaitFor([&] { return window_test::RunEnded(*window); }));
  // A run ended by the stop request leaves this mode behind.
  EXPECT_EQ(window->pMode, QStringLiteral("killAuto"));
  EXPECT_FALSE(after);
}

}  // namespace
