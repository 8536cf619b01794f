// The automatic collection's list built from the entries alone: children in the order of their group's
// index list, each found through the first entry that names its index; the state a collapsed group's
// check box gives its children; and lookups that follow pList when a run refills it.

#include <gtest/gtest.h>

#include <optional>

#include "WindowTestSupport.h"
#include "mainwindow/Window1Texts.h"

namespace {

using window_test::FreshWindow;
using window_test::GroupEntry;

const QString kCell5 = QStringLiteral("Cell5");
const QString kCellCheck = QStringLiteral("CellCheck");

platform::Dictionary Child(const QString& name, const platform::Variant& index, bool checked = true) {
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("Fname"), name);
  entry.SetValue(QStringLiteral("CellType"), qint64{platform::ListBox::kCheckBoxCellType});
  entry.SetValue(kCellCheck, checked);
  entry.SetValue(QStringLiteral("Cell1"), QStringLiteral("2025/01/02 03:04:05"));
  entry.SetValue(QStringLiteral("Cell2"), QStringLiteral("label"));
  entry.SetValue(QStringLiteral("Cell4"), QStringLiteral("P"));
  entry.SetValue(kCell5, index);
  return entry;
}

platform::Dictionary Child(const QString& name, const QString& index, bool checked = true) {
  return Child(name, platform::Variant(index), checked);
}

// The answer by its definition: the first entry whose "Cell5", read as a whole number, is the index.
int FirstEntryNaming(const std::vector<platform::Dictionary>& list, qint64 index) {
  for (std::size_t j = 0; j < list.size(); ++j) {
    if (list[j].HasKey(kCell5) && Window1Texts::ParseIndex(list[j].Text(kCell5)) == index) return static_cast<int>(j);
  }
  return -1;
}

// The rows' texts, one word each.
QString Names(platform::ListBox* list) {
  QStringList names;
  for (int row = 0; row < list->ListCount(); ++row) names << list->Cell(row, 0);
  return names.join(QLatin1Char(' '));
}

TEST(ListTest, LookupsAnswerTheFirstEntryNamingTheIndexAlsoAfterARefill) {
  FreshWindow window;
  window->pList = {GroupEntry(QStringLiteral("G"), QStringLiteral("3:1:")),
                   Child(QStringLiteral("a"), QStringLiteral("3")),
                   Child(QStringLiteral("b"), QStringLiteral("1")),
                   Child(QStringLiteral("c"), QStringLiteral("3")),  // a later entry of index 3
                   Child(QStringLiteral("d"), QStringLiteral("01")),
                   Child(QStringLiteral("e"), platform::Variant(qint64{7})),  // no text: names nothing
                   Child(QStringLiteral("f"), QStringLiteral("7")),
                   Child(QStringLiteral("g"), QStringLiteral(""))};
  for (const qint64 index : {0, 1, 3, 7, 8}) {
    EXPECT_EQ(window->ExpRowIdx2(index), FirstEntryNaming(window->pList, index)) << index;
  }
  EXPECT_EQ(window->ExpRowIdx(QStringLiteral("3:1:"), 0), 1);
  EXPECT_EQ(window->ExpRowIdx(QStringLiteral("3:1:"), 1), 2);
  EXPECT_EQ(window->ExpRowIdx(QStringLiteral("3:1:"), 2), -1);

  // The next run refills pList in place, as long as before, and lists it: the lookups follow the new
  // entries, a missing one first.
  const platform::Dictionary* buffer = window->pList.data();
  std::vector<platform::Dictionary> refill = window->pList;
  std::swap(refill[1], refill[3]);                              // the other entry of index 3 comes first
  refill[2] = Child(QStringLiteral("b"), QStringLiteral("2"));  // index 1 is gone, 2 is new
  refill[6] = Child(QStringLiteral("f"), QStringLiteral("9"));  // 7 now only in an entry that names nothing
  window->pList.assign(refill.begin(), refill.end());
  ASSERT_EQ(window->pList.data(), buffer);
  window->GetItemDoneAuto();
  for (const qint64 index : {2, 9, 1, 3, 7}) {
    EXPECT_EQ(window->ExpRowIdx2(index), FirstEntryNaming(window->pList, index)) << index;
  }
}

TEST(ListTest, GroupsListTheirChildrenInIndexOrderAndACollapsedGroupsClickReachesThemAll) {
  FreshWindow window;
  platform::ListBox* list = window->Listbox1();
  // The children stand in pList apart from their groups; index 5 has no entry and gives no row.
  window->pList = {Child(QStringLiteral("y2"), QStringLiteral("4")),
                   GroupEntry(QStringLiteral("X"), QStringLiteral("2:0:5:1:")),
                   Child(QStringLiteral("x1"), QStringLiteral("0")),
                   GroupEntry(QStringLiteral("Y"), QStringLiteral("3:4:")),
                   Child(QStringLiteral("x3"), QStringLiteral("1"), false),
                   Child(QStringLiteral("x0"), QStringLiteral("2")),
                   Child(QStringLiteral("y1"), QStringLiteral("3"))};
  window->GetItemDoneAuto();
  EXPECT_EQ(Names(list), QStringLiteral("X x0 x1 x3 Y y1 y2"));
  EXPECT_TRUE(list->Expanded(0));
  EXPECT_TRUE(list->Expanded(4));
  EXPECT_FALSE(list->CellCheck(3, 0));
  EXPECT_EQ(list->Cell(3, 5), QStringLiteral("1"));

  // X collapsed and cleared: every child entry of X takes the state, Y's keep theirs.
  list->SetExpanded(0, false);
  ASSERT_EQ(Names(list), QStringLiteral("X Y y1 y2"));
  list->SetCellCheck(0, 0, false);
  window->Listbox1_CellAction(list, 0, 0);
  const auto checked = [&](int entry) { return window->pList[static_cast<std::size_t>(entry)].Boolean(kCellCheck); };
  EXPECT_FALSE(checked(2));
  EXPECT_FALSE(checked(4));
  EXPECT_FALSE(checked(5));
  EXPECT_TRUE(checked(0));
  EXPECT_TRUE(checked(6));

  // Checked again while collapsed, then expanded: the children show the stored state.
  list->SetCellCheck(0, 0, true);
  window->Listbox1_CellAction(list, 0, 0);
  list->SetExpanded(0, true);
  ASSERT_EQ(Names(list), QStringLiteral("X x0 x1 x3 Y y1 y2"));
  for (int row = 0; row < 4; ++row) EXPECT_TRUE(list->CellCheck(row, 0)) << row;

  // A click on an expanded group sets its listed children and their entries.
  list->SetCellCheck(4, 0, false);
  window->Listbox1_CellAction(list, 4, 0);
  EXPECT_FALSE(list->CellCheck(5, 0));
  EXPECT_FALSE(list->CellCheck(6, 0));
  EXPECT_FALSE(checked(0));
  EXPECT_FALSE(checked(6));
  EXPECT_TRUE(checked(2));
}

}  // namespace
