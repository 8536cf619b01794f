// "指定場所を探す" from end to end, offscreen: the toolbar's click, the folder chosen through the scripted dialog
// service, the worker's walk, and the rows the window lists; the question before a search that follows an
// automatic collection; "Finderに表示" with a row's path; and what "ゴミ箱に移動" does with search rows.

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QToolButton>

#include "SearchTree.h"
#include "mainwindow/ToolbarTestSupport.h"
#include "platform/ui/ListBox.h"

namespace {

using platform::ScriptedDialogs;
using search_test::Row;
using toolbar_test::ItemNamed;
using toolbar_test::ViewOf;
using window_test::RunEnded;
using window_test::WaitFor;

const QString kFindQuestion = QStringLiteral("本処理を実行すると、自動取得リストはクリアされます。続けますか？");

class SearchWindowTest : public toolbar_test::ToolbarFixture {
 protected:
  static void SetUpTestSuite() { tree_ = new search_test::SearchTree; }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  void Click(const QString& identifier) {
    QToolButton* button = ViewOf(*window_)->ButtonFor(ItemNamed(*window_, identifier));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Clicks the command and waits until the run it started has ended.
  void ClickAndWait(const QString& identifier) {
    Click(identifier);
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
    window_test::Settle(150);  // the end-of-run timer fires a period after the worker's end
  }

  std::vector<Row> ListedRows() const {
    platform::ListBox* list = window_->Listbox1();
    std::vector<Row> rows;
    for (int row = 0; row < list->ListCount(); ++row) {
      EXPECT_EQ(list->Cell(row, 4), QStringLiteral("DFS"));
      EXPECT_FALSE(list->Cell(row, 1).isEmpty());
      EXPECT_TRUE(list->Cell(row, 3).isEmpty());
      rows.push_back({list->Cell(row, 0), list->Cell(row, 2), list->Cell(row, 5)});
    }
    return rows;
  }

  static search_test::SearchTree* tree_;
  search_test::ScopedCatalogue catalogue_{search_test::ReadCatalogue(search_test::kTestCatalogue)};
  window_test::FreshWindow window_;
};
search_test::SearchTree* SearchWindowTest::tree_ = nullptr;

TEST_F(SearchWindowTest, ToolbarSearchListsTheTreeThenAsksAfterAnAutomaticCollection) {
  dialogs_->QueueFolder(platform::FolderItem::FromNativePath(tree_->Root()));
  ClickAndWait(toolbar_test::kSelect);
  const auto events = dialogs_->EventsOf(ScriptedDialogs::Kind::SelectFolder);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(dialogs_->EventsOf(ScriptedDialogs::Kind::MessageDialog).empty());

  EXPECT_EQ(ListedRows(), search_test::ExpectedWithTestCatalogue(*tree_));

  // After an automatic collection a search asks first; declined, nothing starts and the list stays.
  ClickAndWait(toolbar_test::kAuto);
  dialogs_->ClearEvents();
  dialogs_->QueueAnswer(platform::DialogButton::Cancel);
  Click(toolbar_test::kSelect);
  const auto questions = dialogs_->EventsOf(ScriptedDialogs::Kind::MessageDialog);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions.front().spec.message, kFindQuestion);
  EXPECT_TRUE(dialogs_->EventsOf(ScriptedDialogs::Kind::SelectFolder).empty());
  EXPECT_TRUE(RunEnded(*window_));

  // Accepted, the folder is chosen and searched.
  dialogs_->ClearEvents();
  dialogs_->QueueAnswer(platform::DialogButton::Action);
  dialogs_->QueueFolder(platform::FolderItem::FromNativePath(tree_->Path(QStringLiteral("06 Suite"))));
  ClickAndWait(toolbar_test::kSelect);
  EXPECT_EQ(dialogs_->EventsOf(ScriptedDialogs::Kind::MessageDialog).size(), 1u);
  EXPECT_EQ(ListedRows().size(), 2u);
}

TEST_F(SearchWindowTest, RevealRunsTheScriptWithTheRowsPath) {
  dialogs_->QueueFolder(platform::FolderItem::FromNativePath(tree_->Path(QStringLiteral("14 names"))));
  ClickAndWait(toolbar_test::kSelect);
  ASSERT_EQ(window_->Listbox1()->ListCount(), 3);

  // A bundle whose reveal script records its arguments, NUL after each.
  testing_support::TempTree bundle;
  platform::SetExecutableFileForTesting(bundle.File(QStringLiteral("X.app/Contents/MacOS/x")));
  const QString record = bundle.Path(QStringLiteral("record"));
  bundle.Script(QStringLiteral("X.app/Contents/Resources/revealFolderItem.scpt"),
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >'" + QFile::encodeName(record) + "'\n");
  for (int row = 0; row < 3; ++row) {
    window_->Listbox1()->SetListIndex(row);
    ASSERT_TRUE(window_->pEnable[4]);
    Click(toolbar_test::kFinder);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << row;
    const QList<QByteArray> fields = file.readAll().split('\0');
    ASSERT_GE(fields.size(), 1);
    EXPECT_EQ(platform::DecodeName(fields.front()), window_->Listbox1()->Cell(row, 5));
    QFile::remove(record);
  }
}

// Search rows carry no check box and the search leaves "ゴミ箱に移動" disabled: its click moves nothing.
TEST_F(SearchWindowTest, RemovalMovesNoSearchRow) {
  dialogs_->QueueFolder(platform::FolderItem::FromNativePath(tree_->Path(QStringLiteral("06 Suite"))));
  ClickAndWait(toolbar_test::kSelect);
  ASSERT_EQ(window_->Listbox1()->ListCount(), 2);
  for (int row = 0; row < 2; ++row) EXPECT_FALSE(window_->Listbox1()->CellCheck(row, 0));
  EXPECT_FALSE(window_->pEnable[2]);
  dialogs_->QueueAnswer(platform::DialogButton::Action);
  Click(toolbar_test::kDelete);
  window_test::Settle(300);
  EXPECT_TRUE(window_test::TrashedPaths().isEmpty());
  EXPECT_TRUE(QFile::exists(tree_->Path(QStringLiteral("06 Suite/Moradex.app"))));
}

}  // namespace
