// The window's controls: the list with folder rows (against Qt's model checker and a plain reference), its
// events, column widths and painted background; the timer that a worker sets; the check box.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <atomic>
#include <random>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Window.h"

namespace {

using platform::ListBox;
using window_test::Settle;
using window_test::WaitFor;

// Converts UTF-8 literals to a QStringList, so a whole expected column can be compared with
// Column0 in one check.
QStringList Texts(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list.append(QString::fromUtf8(text));
  return list;
}

// A 500 by 400 window holding a six-column list whose model is watched by Qt's model checker from
// before the first row until the fixture ends.
class ListFixture : public ::testing::Test {
 protected:
  ListFixture() {
    window_.SetSize(500, 400);
    list_ = std::make_unique<ListBox>(window_, 0, 0, 500, 400, 6);
    // Fatal reporting makes any model signal that breaks Qt's item model rules stop the test at
    // the step that caused it, not warn and go on.
    tester_ = std::make_unique<QAbstractItemModelTester>(list_->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    window_.Show();
  }

  // Reads the list's own flat numbering through ListCount and Cell, where an expanded folder's
  // children follow it directly, so it sees rows the view has not yet been given.
  QStringList Column0() const {
    QStringList texts;
    for (int row = 0; row < list_->ListCount(); ++row) texts.append(list_->Cell(row, 0));
    return texts;
  }

  platform::Window window_;
  std::unique_ptr<ListBox> list_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

// The expand handler adds two children per folder and puts the folder name plus the child's number
// in column 5, so "b" gets "b/0" and "b/1" with "b0" and "b1".
TEST_F(ListFixture, FolderRowsFillOnExpandAndEmptyOnCollapse) {
  int expandEvents = 0;
  list_->OnExpandRow([&](int row) {
    ++expandEvents;
    const QString folder = list_->Cell(row, 0);
    for (int i = 0; i < 2; ++i) {
      list_->AddRow(folder + QStringLiteral("/") + QString::number(i));
      list_->SetCell(list_->LastIndex(), 5, folder + QString::number(i));
    }
  });
  for (const char* name : {"a", "b", "c"}) list_->AddFolder(QString::fromLatin1(name));
  list_->AddRow(QStringLiteral("plain"));
  // Appended rows reach the view in one batch; the list counts them at once.
  EXPECT_EQ(list_->ListCount(), 4);
  EXPECT_EQ(list_->Model()->rowCount(), 0);
  list_->FlushPendingRows();
  EXPECT_EQ(list_->Model()->rowCount(), 4);

  // Expanding from the last folder up keeps rows 0 to 2 naming a, b and c: no folder above the one
  // being opened has grown yet.
  for (int row = 2; row >= 0; --row) list_->SetExpanded(row, true);
  EXPECT_EQ(expandEvents, 3);
  EXPECT_EQ(Column0(), Texts({"a", "a/0", "a/1", "b", "b/0", "b/1", "c", "c/0", "c/1", "plain"}));
  // Row 5 is "b/1" once a and b are open, and its column 5 is "b" followed by "1".
  EXPECT_EQ(list_->Cell(5, 5), QStringLiteral("b1"));
  EXPECT_TRUE(list_->Expanded(3));
  EXPECT_FALSE(list_->RowIsFolder(4));
  EXPECT_FALSE(list_->RowIsFolder(9));

  // The user collapses "b": its rows go and no handler runs; expanding again asks the handler anew.
  QTreeView* view = list_->NativeHandle();
  // The view's index (1, 0) is "b" among the top-level rows, while the list calls it row 3; a
  // collapse made in the view removes the same rows.
  view->collapse(list_->Model()->index(1, 0));
  EXPECT_FALSE(list_->Expanded(3));
  EXPECT_EQ(Column0(), Texts({"a", "a/0", "a/1", "b", "c", "c/0", "c/1", "plain"}));
  // Reopening runs the handler again, so the count goes from 3 to 4 and the children are built
  // anew.
  view->expand(list_->Model()->index(1, 0));
  EXPECT_EQ(expandEvents, 4);
  EXPECT_EQ(Column0(), Texts({"a", "a/0", "a/1", "b", "b/0", "b/1", "c", "c/0", "c/1", "plain"}));

  // Expanding an expanded folder or a plain row does nothing.
  list_->SetExpanded(0, true);
  // Row 9 is "plain", which has nothing to expand.
  list_->SetExpanded(9, true);
  EXPECT_EQ(expandEvents, 4);
  // Ten rows and six columns: row 10 and column 6 are each one past the end.
  EXPECT_THROW(list_->Cell(10, 0), std::out_of_range);
  EXPECT_THROW(list_->Cell(0, 6), std::out_of_range);

  list_->RemoveAllRows();
  EXPECT_EQ(list_->ListCount(), 0);
  // An empty list reports -1 as its last index.
  EXPECT_EQ(list_->LastIndex(), -1);
  Settle();
}

// Random expansions and collapses of many folders, against a plain vector of the rows that should be listed.
TEST_F(ListFixture, RowNumbersFollowEveryExpansionAndCollapse) {
  // The fixed seed makes the run repeatable; the steps and the handler's child counts come from
  // the same generator, so the sequence depends on the order of these calls.
  std::mt19937 random(7);
  std::vector<int> childCount(40);
  list_->OnExpandRow([&](int row) {
    const QString folder = list_->Cell(row, 0);
    // Each opening picks 0 to 3 children anew and stores the count under the folder's number,
    // which is its name, so a reopened folder may list a different number than before.
    const int count = static_cast<int>(random() % 4);
    childCount[static_cast<std::size_t>(folder.toInt())] = count;
    for (int i = 0; i < count; ++i) list_->AddRow(folder + QStringLiteral(".") + QString::number(i));
  });
  for (int i = 0; i < 40; ++i) list_->AddFolder(QString::number(i));
  std::vector<bool> expanded(40, false);

  // Builds the rows that should be shown: each folder, then its current children "i.c" if it is
  // open.
  const auto expected = [&] {
    QStringList rows;
    for (int i = 0; i < 40; ++i) {
      rows.append(QString::number(i));
      if (!expanded[static_cast<std::size_t>(i)]) continue;
      for (int c = 0; c < childCount[static_cast<std::size_t>(i)]; ++c) {
        rows.append(QString::number(i) + QStringLiteral(".") + QString::number(c));
      }
    }
    return rows;
  };
  // The folder's flat row depends on which folders above it are open, so it is looked up in the
  // expected list at each step.
  const auto rowOf = [&](int folder) { return static_cast<int>(expected().indexOf(QString::number(folder))); };

  for (int step = 0; step < 300; ++step) {
    const int folder = static_cast<int>(random() % 40);
    // About two steps in three expand; expanding an open folder or collapsing a closed one must
    // leave the rows as they are.
    const bool expand = random() % 3 != 0;
    list_->SetExpanded(rowOf(folder), expand);
    expanded[static_cast<std::size_t>(folder)] = expand;
    // Stops at the first step whose rows differ and names that step.
    ASSERT_EQ(Column0(), expected()) << "step " << step;
  }
  Settle();
}

TEST_F(ListFixture, OnlyTheUsersClickOnACheckBoxRaisesItsEvent) {
  std::vector<std::pair<int, int>> actions;
  list_->OnCellAction([&](int row, int column) { actions.emplace_back(row, column); });
  for (int i = 0; i < 3; ++i) {
    list_->AddRow(QStringLiteral("row ") + QString::number(i));
    list_->SetCellType(i, 0, ListBox::kCheckBoxCellType);
  }
  // A check set from code changes the state but raises no cell action.
  list_->SetCellCheck(1, 0, true);
  EXPECT_TRUE(list_->CellCheck(1, 0));
  EXPECT_EQ(list_->CellType(1, 0), ListBox::kCheckBoxCellType);
  EXPECT_EQ(list_->CellType(1, 1), ListBox::kDefaultCellType);
  EXPECT_TRUE(actions.empty());

  // The row must be in the view and laid out before CheckBoxRect gives an area to click.
  list_->FlushPendingRows();
  Settle();
  const QRect box = list_->CheckBoxRect(2, 0);
  ASSERT_FALSE(box.isEmpty());
  // Clicks the centre of row 2's box in viewport coordinates, which must check it and raise
  // exactly one action for (2, 0).
  QTest::mouseClick(list_->NativeHandle()->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_TRUE(list_->CellCheck(2, 0));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], std::make_pair(2, 0));

  // A row without a check box has no check state to change.
  list_->AddRow(QStringLiteral("plain"));
  list_->FlushPendingRows();
  // The model refuses a check on a row without a check box, and no action is raised.
  EXPECT_FALSE(list_->Model()->setData(list_->Model()->index(3, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(actions.size(), 1u);
}

TEST_F(ListFixture, SelectionEventsIncludeTheLossOfTheSelectedRows) {
  int changes = 0;
  list_->OnChange([&] { ++changes; });
  list_->OnExpandRow([&](int) { list_->AddRow(QStringLiteral("child")); });
  list_->AddFolder(QStringLiteral("group"));
  list_->AddRow(QStringLiteral("plain"));
  // Opening the group adds "child" as row 1 and pushes "plain" to row 2.
  list_->SetExpanded(0, true);

  list_->SetListIndex(1);
  EXPECT_EQ(list_->ListIndex(), 1);
  EXPECT_EQ(changes, 1);

  // Collapsing the group takes the selected row away.
  list_->SetExpanded(0, false);
  // Collapsing removes the selected child, and that loss counts as a change.
  EXPECT_EQ(changes, 2);
  // The max keeps the lookup on row 0 when no row is selected and ListIndex is -1.
  EXPECT_NE(list_->Cell(std::max(0, list_->ListIndex()), 0), QStringLiteral("child"));

  list_->SetListIndex(1);
  EXPECT_EQ(changes, 3);
  list_->RemoveAllRows();
  EXPECT_EQ(list_->ListIndex(), -1);
  EXPECT_EQ(changes, 4);
  // Emptying the list always raises it, so the owner never keeps a state for a row that has gone.
  list_->RemoveAllRows();
  // A second emptying of an empty list still counts; setting -1 when nothing is selected does not.
  EXPECT_EQ(changes, 5);
  list_->SetListIndex(-1);
  EXPECT_EQ(changes, 5);
}

TEST_F(ListFixture, HiddenColumnsKeepTheirTextsAndStarColumnsShareTheWidth) {
  // Three star columns share the viewport width; the three columns of width 0 are hidden but keep
  // their texts.
  list_->SetColumnWidths(QStringLiteral("*,*,*,0,0,0"));
  list_->AddRow(QStringLiteral("name"));
  list_->SetCell(0, 4, QStringLiteral("DFS"));
  list_->SetCell(0, 5, QStringLiteral("/a/path"));
  Settle();
  for (int column = 3; column < 6; ++column) EXPECT_EQ(list_->ColumnWidth(column), 0);
  EXPECT_EQ(list_->Cell(0, 4), QStringLiteral("DFS"));
  EXPECT_EQ(list_->Cell(0, 5), QStringLiteral("/a/path"));
  const int total = list_->ColumnWidth(0) + list_->ColumnWidth(1) + list_->ColumnWidth(2);
  EXPECT_EQ(total, list_->NativeHandle()->viewport()->width());
  // The shares may differ by rounding, for example when the width does not divide by 3.
  EXPECT_LE(std::abs(list_->ColumnWidth(0) - list_->ColumnWidth(2)), 2);
}

// A column of width 0 is no part of the view's model; showing other columns later keeps what the user had
// expanded and selected, and tells the owner of no change.
TEST_F(ListFixture, ChangingTheShownColumnsKeepsExpansionAndSelection) {
  list_->SetHeadings(Texts({"h0", "h1", "h2", "h3", "h4", "h5"}));
  list_->OnExpandRow([&](int row) { list_->AddRow(list_->Cell(row, 0) + QStringLiteral("/item")); });
  int changes = 0;
  list_->OnChange([&] { ++changes; });
  list_->AddFolder(QStringLiteral("a"));
  list_->AddRow(QStringLiteral("b"));
  list_->SetExpanded(0, true);
  list_->SetCell(1, 2, QStringLiteral("two"));
  list_->SetCell(1, 4, QStringLiteral("four"));
  list_->SetListIndex(1);
  // Only what the change of widths does is counted from here on.
  changes = 0;

  list_->SetColumnWidths(QStringLiteral("*,0,*,0,*,0"));
  QAbstractItemModel* model = list_->Model();
  // With columns 0, 2 and 4 shown, model column 1 is list column 2 ("h2") and model column 2 is
  // list column 4.
  ASSERT_EQ(model->columnCount(), 3);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("h2"));
  // The child of "a" is list row 1, so its model column 2 reads the "four" set in list column 4.
  EXPECT_EQ(model->index(0, 2, model->index(0, 0)).data().toString(), QStringLiteral("four"));
  EXPECT_EQ(list_->ColumnWidth(1), 0);
  EXPECT_GT(list_->ColumnWidth(4), 0);
  EXPECT_TRUE(list_->NativeHandle()->isExpanded(model->index(0, 0)));
  EXPECT_EQ(list_->ListIndex(), 1);
  EXPECT_EQ(changes, 0);
  // A column hidden from the model still holds and returns texts through the list.
  EXPECT_EQ(list_->Cell(1, 1), QString());
  list_->SetCell(1, 1, QStringLiteral("one"));
  EXPECT_EQ(list_->Cell(1, 1), QStringLiteral("one"));
}

TEST_F(ListFixture, TheBackgroundHandlerPaintsTheCellsItIsAskedFor) {
  const QColor band(237, 243, 254);
  // Only even rows are filled with the band colour; odd rows keep what the view paints.
  list_->OnCellBackgroundPaint([&](platform::Graphics& g, int row, int) {
    if (row % 2 == 0) {
      g.SetFillColor(band);
      g.FillRect(0, 0, g.Width(), g.Height());
    }
    return false;
  });
  list_->SetColumnWidths(QStringLiteral("*,*,*,0,0,0"));
  for (int i = 0; i < 4; ++i) list_->AddRow(QString());
  list_->FlushPendingRows();
  Settle();
  // The list has the focus, whose frame tints its current row.
  list_->NativeHandle()->selectionModel()->clearCurrentIndex();
  const QImage image = list_->NativeHandle()->viewport()->grab().toImage();
  for (int row = 0; row < 4; ++row) {
    const QRect cell = list_->CellRect(row, 1);
    const QColor seen = image.pixelColor(cell.center());
    if (row % 2 == 0) {
      EXPECT_EQ(seen, band) << "row " << row;
    } else {
      EXPECT_NE(seen, band) << "row " << row;
    }
  }
}

TEST(TimerTest, AWorkersSettingFiresOnceOnTheMainThread) {
  // The worker sets the mode from its own thread; the action must still run on the main thread.
  platform::Timer timer(20);
  // Atomic because the count is read by WaitFor's condition while the timer may fire.
  std::atomic<int> fired{0};
  bool onMain = false;
  timer.OnAction([&](platform::Timer* which) {
    EXPECT_EQ(which, &timer);
    onMain = platform::IsMainThread();
    ++fired;
  });

  class Setter : public platform::Thread {
   public:
    explicit Setter(platform::Timer& t) : timer_(t) {}
    void Event_Run() override { timer_.SetMode(platform::TimerMode::Single); }

   private:
    platform::Timer& timer_;
  };
  auto worker = std::make_shared<Setter>(timer);
  worker->Run();
  // Joining first makes sure the setting is done before the mode is checked.
  worker->Join();
  EXPECT_EQ(timer.Mode(), platform::TimerMode::Single);
  ASSERT_TRUE(WaitFor([&] { return fired == 1; }));
  EXPECT_TRUE(onMain);
  // A single shot turns the timer back off once it has fired.
  EXPECT_EQ(timer.Mode(), platform::TimerMode::Off);
  // Waiting longer proves the single shot fires only once.
  Settle(100);
  EXPECT_EQ(fired, 1);
}

TEST(CheckBoxTest, EveryChangeOfItsStateRaisesItsAction) {
  platform::Window window;
  window.SetSize(300, 100);
  platform::CheckBox box(window, 10, 10, 250, 20);
  box.SetCaption(QStringLiteral("caption"));
  std::vector<bool> seen;
  box.OnAction([&](platform::CheckBox* b) { seen.push_back(b->Value()); });
  window.Show();
  box.SetValue(true);
  // Setting the same value again raises nothing, so the three actions come from one change from
  // code and two clicks that each flip the state.
  box.SetValue(true);  // no change, no action
  box.NativeHandle()->click();
  box.NativeHandle()->click();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

}  // namespace
