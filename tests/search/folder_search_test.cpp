// The folder search on real trees: what it lists and in which order, with the test catalogue and the shipped
// one; the same over the roads a long path or many open folders take; the stop; and the item tests' catalogue
// rules on single items.

#include <gtest/gtest.h>

#include <sys/statfs.h>

#include <QDir>
#include <fstream>

#include "SearchTree.h"
#include "mainwindow/WindowTestSupport.h"
#include "platform/system/XattrAt.h"
#include "search/FileSystems.h"
#include "search/FolderWalk.h"
#include "search/WalkItem.h"

namespace {

using search_test::Row;
using search_test::Rows;
using search_test::ScopedCatalogue;
using search_test::SearchTree;

using search_test::kApp;
using search_test::kDoc;
using search_test::kMoradex;
using search_test::kPellidore;
using search_test::kQuillet;

// The search of a folder, run to its end on the calling thread.
std::vector<platform::Dictionary> Search(const QString& folder) {
  window_test::FreshWindow window;
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = window.Get();
  worker->pMode = QStringLiteral("FindItem");
  worker->pFI = platform::FolderItem::FromNativePath(folder);
  worker->FindItem();
  return window->pList;
}

class SearchTreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tree_ = new SearchTree; }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static Row R(const QString& relative, const QString& label) {
    return {QFileInfo(relative).fileName(), label, tree_->Path(relative)};
  }
  static SearchTree* tree_;
};
SearchTree* SearchTreeTest::tree_ = nullptr;

TEST_F(SearchTreeTest, TestCatalogueListsTheExpectedTable) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  EXPECT_EQ(Rows(Search(tree_->Root())), search_test::ExpectedWithTestCatalogue(*tree_));
}

TEST_F(SearchTreeTest, ShippedCatalogueListsCodesOnly) {
  ScopedCatalogue catalogue(search_test::ShippedCatalogue());
  const std::vector<Row> expected{
      Row{QStringLiteral("Pellidore II.app"), kPellidore + kApp, tree_->Outside(QStringLiteral("Pellidore II.app"))},
      R(QStringLiteral("02 Editor.app"), kPellidore + kApp),
      R(QStringLiteral("07 Quillet.app"), kQuillet + kApp),
      R(QStringLiteral("08 DocApp.app"), kMoradex + kDoc),
      R(QStringLiteral("09 Report"), kPellidore + kDoc),
      R(QStringLiteral("10 slate"), kMoradex + kDoc),
      Row{QStringLiteral("Deep Editor.app"), kPellidore + kApp, tree_->DeepBottom("Deep Editor.app")},
  };
  EXPECT_EQ(Rows(Search(tree_->Root())), expected);
}

// Without the relative attribute call the walk reads attributes by path (through the open folder past
// PATH_MAX); with few folders open it reopens each on the way back, from its child or, after a link, by path.
TEST_F(SearchTreeTest, SameTableOverEveryRoad) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  for (const bool relative : {false, true}) {
    for (const int openFolders : {1, 3}) {
      platform::SetGetxattratForTesting(relative);
      search::FolderWalk::SetOpenFolderLimitForTesting(openFolders);
      EXPECT_EQ(Rows(Search(tree_->Root())), search_test::ExpectedWithTestCatalogue(*tree_))
          << relative << " " << openFolders;
    }
  }
  platform::SetGetxattratForTesting(true);
  search::FolderWalk::SetOpenFolderLimitForTesting(0);
}

TEST(FolderSearchTest, ChosenFolderItselfIsNeverListed) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  testing_support::TempTree tree;
  const QByteArray appCode = "APPLqZw1";
  tree.Package(QStringLiteral("Chosen.pdbs/Editor.app"), &appCode, nullptr);
  const auto rows = Rows(Search(tree.Path(QStringLiteral("Chosen.pdbs"))));
  EXPECT_EQ(rows, (std::vector<Row>{{QStringLiteral("Editor.app"), kPellidore + kApp,
                                     tree.Path(QStringLiteral("Chosen.pdbs/Editor.app"))}}));
  // An application package chosen as the folder is walked as a folder.
  EXPECT_TRUE(Search(tree.Path(QStringLiteral("Chosen.pdbs/Editor.app"))).empty());
}

TEST(FolderSearchTest, UnreadableFolderIsPassedOverInSilence) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  testing_support::TempTree tree;
  tree.File(QStringLiteral("a/locked/inside.pdbs"));
  tree.File(QStringLiteral("b.pdbs"));
  QFile::setPermissions(tree.Path(QStringLiteral("a/locked")), QFileDevice::Permissions());
  const auto rows = Rows(Search(tree.Root()));
  QFile::setPermissions(tree.Path(QStringLiteral("a/locked")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(rows,
            (std::vector<Row>{{QStringLiteral("b.pdbs"), kPellidore + kDoc, tree.Path(QStringLiteral("b.pdbs"))}}));
}

TEST(FolderSearchTest, ChildThatVanishedAfterTheListingIsNoItem) {
  testing_support::TempTree tree;
  tree.File(QStringLiteral("a/gone/inside.pdbs"));
  tree.File(QStringLiteral("a/stays"));
  search::FolderWalk walk(tree.Item(QStringLiteral("a")).NativeBytes());
  QDir(tree.Path(QStringLiteral("a/gone"))).removeRecursively();
  ASSERT_TRUE(walk.HasNext());
  EXPECT_EQ(walk.Next(), nullptr);
  const search::WalkItem* stays = walk.Next();
  ASSERT_NE(stays, nullptr);
  EXPECT_EQ(stays->path, platform::EncodeName(tree.Path(QStringLiteral("a/stays"))));
  EXPECT_FALSE(walk.HasNext());
}

// --- Links that reach one place again --------------------------------------------------------------------------

// Folders that link to one another every way round: walked by what lies on the path, they would be walked again
// and again down every order of the links.
TEST(FolderSearchTest, EachFolderIsWalkedOnceWhateverLinksLeadToIt) {
  testing_support::TempTree tree;
  const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
  for (const QString& name : names) {
    tree.File(name + QStringLiteral("/file"));
    for (const QString& other : names) tree.Link(name + QStringLiteral("/to ") + other, tree.Path(other));
    tree.Link(name + QStringLiteral("/top"), QStringLiteral(".."));
  }
  search::FolderWalk walk(platform::EncodeName(tree.Root()));
  QStringList entered;
  int files = 0;
  while (walk.Depth() > 0) {
    if (!walk.HasNext()) {
      walk.Pop();
      continue;
    }
    const search::WalkItem* item = walk.Next();
    if (item == nullptr) continue;
    const QString path = QFileInfo(platform::DecodeName(item->path)).canonicalFilePath();
    if (!item->folder) {
      ++files;
    } else if (walk.Enter()) {
      entered << path;
    }
  }
  QStringList expected;
  for (const QString& name : names) expected << QFileInfo(tree.Path(name)).canonicalFilePath();
  entered.sort();
  EXPECT_EQ(entered, expected);
  EXPECT_EQ(files, 4);
}

TEST(FolderSearchTest, AnItemThatLinksReachAgainIsListedOnce) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  testing_support::TempTree tree;
  const QByteArray appCode = "APPLqZw1";
  tree.Package(QStringLiteral("Apps/Pellidore.app"), &appCode, nullptr);
  tree.Link(QStringLiteral("1 shortcut"), tree.Path(QStringLiteral("Apps")));
  tree.Link(QStringLiteral("2 shortcut"), QStringLiteral("Apps"));
  tree.Link(QStringLiteral("3 Pellidore.app"), QStringLiteral("Apps/Pellidore.app"));
  tree.Link(QStringLiteral("Docs/4 note"), QStringLiteral("../Notes/Note.pdbs"));
  tree.File(QStringLiteral("Notes/Note.pdbs"));
  // A hard link is a name of its own in another folder: both names are listed.
  tree.Folder(QStringLiteral("Copy"));
  ASSERT_EQ(::link(platform::EncodeName(tree.Path(QStringLiteral("Notes/Note.pdbs"))).constData(),
                   platform::EncodeName(tree.Path(QStringLiteral("Copy/Note.pdbs"))).constData()),
            0);
  const QString root = QFileInfo(tree.Root()).canonicalFilePath();
  const std::vector<Row> expected{
      {QStringLiteral("Pellidore.app"), kPellidore + kApp, root + QStringLiteral("/Apps/Pellidore.app")},
      {QStringLiteral("Note.pdbs"), kPellidore + kDoc, tree.Path(QStringLiteral("Copy/Note.pdbs"))},
      {QStringLiteral("Note.pdbs"), kPellidore + kDoc, root + QStringLiteral("/Notes/Note.pdbs")},
  };
  EXPECT_EQ(Rows(Search(tree.Root())), expected);
}

// --- File systems -----------------------------------------------------------------------------------------------

QByteArray MountTypeAt(const QByteArray& point) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  QByteArray type;
  while (std::getline(table, line)) {
    const QList<QByteArray> fields = QByteArray::fromStdString(line).split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() > 4 && dash > 0 && dash + 1 < fields.size() && fields[4] == point) type = fields[dash + 1];
  }
  return type;  // the last mount over the point is the one seen
}

TEST(FolderSearchTest, KernelFileSystemsAreNotEntered) {
  struct Case {
    long type;
    const char* mountType;
    bool searchable;
  };
  const Case cases[] = {
      {0xEF53, "", true},
      {0x9123683E, "", true},
      {0x6969, "", true},
      {0x65735546, "", true},
      {0x01021994, "tmpfs", true},
      {0x01021994, "", true},
      {0x794C7630, "", true},
      {0x01021994, "devtmpfs", false},
      {0x9FA0, "", false},
      {0x62656572, "", false},
      {0x63677270, "", false},
      {0x27E0EB, "", false},
      {0x64626720, "", false},
      {0x74726163, "", false},
      {0x1CD1, "", false},
      {0x65735546, "fuse.lxcfs", false},
      {0x65735546, "fuse.sshfs", true},
      {0x12345678, "", false},
      {static_cast<long>(0xFFFFFFFF9123683EULL), "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search::FileSystems::SearchableType(c.type, c.mountType), c.searchable) << std::hex << c.type;
  }

  // Links into the kernel's views are not entered, nor is such a folder when it is the one chosen; a link to a
  // folder on a disk is.
  testing_support::TempTree tree;
  tree.File(QStringLiteral("elsewhere/file"));
  tree.Link(QStringLiteral("search/real"), tree.Path(QStringLiteral("elsewhere")));
  tree.Link(QStringLiteral("search/kernel"), QStringLiteral("/proc/sys/kernel"));
  tree.Link(QStringLiteral("search/self"), QStringLiteral("/proc/self"));
  tree.Link(QStringLiteral("search/devices"), QStringLiteral("/sys/devices/virtual"));
  if (MountTypeAt("/dev") == "devtmpfs") tree.Link(QStringLiteral("search/dev"), QStringLiteral("/dev"));
  search::FolderWalk walk(platform::EncodeName(tree.Path(QStringLiteral("search"))));
  QStringList folders;
  QStringList entered;
  while (walk.Depth() > 0) {
    if (!walk.HasNext()) {
      walk.Pop();
      continue;
    }
    const search::WalkItem* item = walk.Next();
    if (item == nullptr || !item->folder) continue;
    const QString path = platform::DecodeName(item->path);
    folders << path;
    if (walk.Enter()) entered << path;
  }
  EXPECT_GE(folders.size(), 4) << folders.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(entered, QStringList{QFileInfo(tree.Path(QStringLiteral("elsewhere"))).canonicalFilePath()});
  EXPECT_EQ(search::FolderWalk(QByteArrayLiteral("/proc/sys/kernel")).Depth(), 0);
  EXPECT_EQ(search::FolderWalk(QByteArrayLiteral("/sys")).Depth(), 0);
}

// --- Names ------------------------------------------------------------------------------------------------------

TEST(FolderSearchTest, ControlCharactersInNamesShowAsMarksAndPathsStayExact) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  struct Case {
    QByteArray name;
    QString shown;
  };
  const Case cases[] = {
      {"a\nb.pdbs", QStringLiteral("a\u240Ab.pdbs")},
      {"\r\t\x01.pdbs", QStringLiteral("\u240D\u2409\u2401.pdbs")},
      {"del\x7f.pdbs", QStringLiteral("del\u2421.pdbs")},
      {"next\xc2\x85line\xe2\x80\xa8para\xe2\x80\xa9.pdbs", QStringLiteral("next\u2424line\u2424para\u2424.pdbs")},
      {"c1\xc2\x9b.pdbs", QStringLiteral("c1\uFFFD.pdbs")},
      {"plain \xe6\x9b\xb8\xe9\xa1\x9e.pdbs", QStringLiteral("plain 書類.pdbs")},
  };
  for (const Case& c : cases) {
    testing_support::TempTree one;
    const QByteArray path = search_test::FileNamedBytes(one.Root(), c.name);
    EXPECT_EQ(Rows(Search(one.Root())), (std::vector<Row>{{c.shown, kPellidore + kDoc, platform::DecodeName(path)}}))
        << c.name.toHex().toStdString();
  }
}

// --- Large files -------------------------------------------------------------------------------------------------

// Files far larger than their kind ever is, in the packages of the searched folder: each is read no further than
// its test needs (an Info.plist to its end when nothing in it matches before), and the worker gives the main thread
// its turn between the chunks of a longer read. The first run is the ordinary one; the second goes yield by yield.
TEST(FolderSearchTest, LargeFilesInPackagesAreReadNoFurtherThanNeededBetweenYields) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  constexpr qint64 kLarge = 67108863;
  constexpr qint64 kMarkAtEnd = 2 * 1024 * 1024;
  testing_support::TempTree tree;
  const QString search = tree.Folder(QStringLiteral("search"));
  const auto package = [&](const char* name, const char* file, qint64 size, const QByteArray& head,
                           const QByteArray& tail) {
    const QString relative = QStringLiteral("search/") + QString::fromUtf8(name);
    tree.Sparse(relative + QStringLiteral("/Contents/") + QString::fromUtf8(file), size, head, tail);
    return tree.Path(relative);
  };
  const QString editor = package("Editor.app", "PkgInfo", kLarge, "APPLqZw1\n", {});
  package("Long.app", "PkgInfo", kLarge, "APPLqZw1", "\n");
  const QString tool = package("Tool.app", "Info.plist", kLarge, "<string>com.TAVONSoftwareJP.tool</string>\n", {});
  const QString maker =
      package("Moradex.app", "Info.plist", kMarkAtEnd, "<plist>\n", "<string>TAVON Software</string>\n");
  const std::vector<Row> expected = {{QStringLiteral("Editor.app"), kPellidore + kApp, editor},
                                     {QStringLiteral("Moradex.app"), kMoradex + kApp, maker},
                                     {QStringLiteral("Tool.app"), kMoradex + kApp, tool}};
  EXPECT_EQ(Rows(Search(search)), expected);

  window_test::FreshWindow window;
  window->pMode = QStringLiteral("FindItem");
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = window.Get();
  worker->pMode = QStringLiteral("FindItem");
  worker->pFI = platform::FolderItem::FromNativePath(search);
  worker->SetStepMode(true);
  const qint64 before = platform::FileBytesRead();
  qint64 mostInOneStep = 0;
  worker->Run();
  for (qint64 last = before; worker->Step();) {
    mostInOneStep = std::max(mostInOneStep, platform::FileBytesRead() - last);
    last = platform::FileBytesRead();
  }
  EXPECT_EQ(Rows(window->pList), expected);
  // A PkgInfo costs, for each type compared with it, the first bytes that tell its line from an eight-character
  // type: Editor.app's for the application it matches and for the document test, Long.app's for the catalogue's
  // three code applications and for the document test. The Info.plist with the mark at its end is read once and
  // whole; the one with the identifier on its first line only as far as its first chunk.
  constexpr qint64 kCodeHead = 3 * (8 + 1);
  EXPECT_EQ(platform::FileBytesRead() - before, (2 + 4) * kCodeHead + kMarkAtEnd + platform::kReadChunkBytes);
  EXPECT_LE(mostInOneStep, platform::kReadChunkBytes);
}

// Each catalogue application tests the package's code afresh: a PkgInfo changed after the first application read
// it is read as it is by then. The search is stepped yield by yield, and the file changed once it has been read.
TEST(FolderSearchTest, EachApplicationTestReadsThePackageCodeAgain) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue("Apps\n2\nOne\nAPPLaaa1\nTwo\nAPPLaaa2\n0\nP\nP\n----\n"));
  testing_support::TempTree tree;
  const QByteArray before = "APPLzzz9";
  const QString tool = tree.Package(QStringLiteral("Tool.app"), &before, nullptr);
  window_test::FreshWindow window;
  const qint64 start = platform::FileBytesRead();
  bool changed = false;
  window_test::StepCollection(window.Get(), QStringLiteral("FindItem"),
                              platform::FolderItem::FromNativePath(tree.Root()), [&] {
                                if (changed || platform::FileBytesRead() == start) return;
                                tree.File(QStringLiteral("Tool.app/Contents/PkgInfo"), "APPLaaa2");
                                changed = true;
                              });
  ASSERT_TRUE(changed);
  EXPECT_EQ(Rows(window->pList), (std::vector<Row>{{QStringLiteral("Tool.app"), QStringLiteral("Apps") + kApp, tool}}));
}

// --- The stop ----------------------------------------------------------------------------------------------------

struct StoppedRun {
  std::vector<platform::Dictionary> list;
  QString mode;
};

// A search run on the worker, step by step; the stop is requested once `stopAfter` entries are listed.
StoppedRun RunWithStop(const QString& folder, std::size_t stopAfter, bool stopAtStart = false) {
  window_test::FreshWindow window;
  window->pMode = QStringLiteral("FindItem");
  window->pStopThread1 = stopAtStart;
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = window.Get();
  worker->pMode = QStringLiteral("FindItem");
  worker->pFI = platform::FolderItem::FromNativePath(folder);
  worker->SetStepMode(true);
  worker->Run();
  while (worker->Step()) {
    if (window->pList.size() >= stopAfter) window->pStopThread1 = true;
  }
  return {window->pList, window->pMode};
}

TEST(FolderSearchTest, StopTakesEffectBeforeTheNextChildAtAnyDepth) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  testing_support::TempTree tree;
  tree.File(QStringLiteral("a/b/c/first.pdbs"));
  tree.File(QStringLiteral("a/b/c/second.pdbs"));
  tree.File(QStringLiteral("a/b/third.pdbs"));
  tree.File(QStringLiteral("fourth.pdbs"));

  const StoppedRun stopped = RunWithStop(tree.Root(), 1);
  EXPECT_EQ(Rows(stopped.list), (std::vector<Row>{{QStringLiteral("first.pdbs"), kPellidore + kDoc,
                                                   tree.Path(QStringLiteral("a/b/c/first.pdbs"))}}));
  EXPECT_EQ(stopped.mode, QStringLiteral("killFind"));

  const StoppedRun full = RunWithStop(tree.Root(), 99);
  EXPECT_EQ(full.list.size(), 4u);
  EXPECT_EQ(full.mode, QStringLiteral("FindItem"));

  // An empty folder makes no stop test: the run ends as a completed one.
  tree.Folder(QStringLiteral("empty"));
  EXPECT_EQ(RunWithStop(tree.Path(QStringLiteral("empty")), 0, true).mode, QStringLiteral("FindItem"));
  EXPECT_EQ(RunWithStop(tree.Root(), 0, true).mode, QStringLiteral("killFind"));
}

// --- The item tests' catalogue rules ------------------------------------------------------------------------------

platform::Dictionary Entry(const QString& label, const QString& docCount, const QStringList& docTypes,
                           const QString& appCount = QStringLiteral("0")) {
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("appLabel"), label);
  entry.SetValue(QStringLiteral("appCount"), appCount);
  entry.SetValue(QStringLiteral("docCount"), docCount);
  for (int m = 1; m <= docTypes.size(); ++m) entry.SetValue(Catalogue::Key("docType", m), docTypes[m - 1]);
  return entry;
}

TEST(FolderSearchTest, DocumentTestsTakeTheFirstEntryThatListsTheType) {
  ScopedCatalogue catalogue({
      Entry(QStringLiteral("None"), QStringLiteral("abc"), {QStringLiteral(".none")}),
      Entry(QStringLiteral("Cut"), QStringLiteral("2.9"),
            {QStringLiteral("pdbs"), QStringLiteral("."), QStringLiteral(".late")}),
      Entry(QStringLiteral("Codes"), QStringLiteral("3"),
            {QStringLiteral("Tbx3"), QStringLiteral("Tbx3qZw1"), QStringLiteral(".TXT")}),
      Entry(QStringLiteral("Again"), QStringLiteral("2"), {QStringLiteral("Tbx3qZw1"), QStringLiteral(".txt")}),
  });
  struct Case {
    const char* name;
    QByteArray type, creator;
    QString label;  // "" when nothing is listed
  };
  const Case cases[] = {
      {"Plain", {}, {}, QStringLiteral("Cut") + kDoc},        // no "." compares as "."
      {"Ends.", {}, {}, QStringLiteral("Cut") + kDoc},        // nor does a name that ends with one
      {"Report.pdbs", {}, {}, {}},                            // a type without its dot takes no part
      {"x.none", {}, {}, {}},                                 // the count "abc" gives no type
      {"x.late", {}, {}, {}},                                 // 2.9 gives two types
      {"Notes.Txt", {}, {}, QStringLiteral("Codes") + kDoc},  // case ignored, first entry wins
      {"TypeOnly.bin", "Tbx3", {}, QStringLiteral("Codes") + kDoc},
      {"Both.bin", "TBX3", "QZW1", QStringLiteral("Codes") + kDoc},
      {"Neither.bin", "ABCD", "EFGH", {}},
  };
  // Each file in a search of its own.
  for (const Case& c : cases) {
    testing_support::TempTree one;
    const QString path = one.File(QString::fromLatin1(c.name));
    if (!c.type.isEmpty()) search_test::SetCodes(path, c.type, c.creator);
    const auto rows = Rows(Search(one.Root()));
    if (c.label.isEmpty()) {
      EXPECT_TRUE(rows.empty()) << c.name;
    } else {
      EXPECT_EQ(rows, (std::vector<Row>{{QString::fromLatin1(c.name), c.label, path}})) << c.name;
    }
  }
}

TEST(FolderSearchTest, EmptyCatalogueListsNothing) {
  ScopedCatalogue catalogue({});
  testing_support::TempTree tree;
  const QByteArray appCode = "APPLqZw1";
  tree.Package(QStringLiteral("Editor.app"), &appCode, nullptr);
  search_test::SetCodes(tree.File(QStringLiteral("Report.pdbs")), "Tbx3", "qZw1");
  EXPECT_TRUE(Search(tree.Root()).empty());
}

}  // namespace
