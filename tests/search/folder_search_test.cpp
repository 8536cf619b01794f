// The folder search on real trees: what it lists and in which order, with the test catalogue and the shipped
// one; the same over the roads a long path or many open folders take; the stop; and the item tests' catalogue
// rules on single items.

#include <gtest/gtest.h>

#include <QDir>

#include "SearchTree.h"
#include "mainwindow/WindowTestSupport.h"
#include "search/FolderWalk.h"
#include "search/WalkItem.h"
#include "search/XattrAt.h"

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
      R(QStringLiteral("02 Editor.app"), kPellidore + kApp), R(QStringLiteral("07 Quillet.app"), kQuillet + kApp),
      R(QStringLiteral("08 DocApp.app"), kMoradex + kDoc),   R(QStringLiteral("09 Report"), kPellidore + kDoc),
      R(QStringLiteral("10 slate"), kMoradex + kDoc),
  };
  EXPECT_EQ(Rows(Search(tree_->Root())), expected);
}

// Without the relative attribute call the walk reads attributes by path (through the open folder past
// PATH_MAX); with few folders open it reopens each on the way back, from its child or, after a link, by path.
TEST_F(SearchTreeTest, SameTableOverEveryRoad) {
  ScopedCatalogue catalogue(search_test::ReadCatalogue(search_test::kTestCatalogue));
  for (const bool relative : {false, true}) {
    for (const int openFolders : {1, 3}) {
      search::SetGetxattratForTesting(relative);
      search::FolderWalk::SetOpenFolderLimitForTesting(openFolders);
      EXPECT_EQ(Rows(Search(tree_->Root())), search_test::ExpectedWithTestCatalogue(*tree_))
          << relative << " " << openFolders;
    }
  }
  search::SetGetxattratForTesting(true);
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
