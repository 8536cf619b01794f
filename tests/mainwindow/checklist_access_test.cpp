// The result list as a screen reader reads and works it, through the accessibility interface of the real
// window offscreen: a cell with a check box says whether it is checked and toggles as a click does (a
// group's check passes to its items), a row without one offers no check, the columns the window does not
// show are not offered at all, and a group opened or closed by keyboard is told on its cell.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QSet>
#include <QTest>
#include <QTreeView>
#include <utility>
#include <vector>

#include "AccessibilityTestSupport.h"
#include "WindowTestSupport.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TempTree.h"

namespace {

using window_test::AppendGroup;
using window_test::FreshWindow;
using window_test::RunEnded;
using window_test::ScopedRunBody;
using window_test::SearchEntry;
using window_test::Settle;
using window_test::WaitFor;

// The name of a check box's action that screen readers look for: Orca takes a table cell for a check box
// only when it offers an action of exactly this name.
const QString kToggle = QStringLiteral("toggle");

// The cells whose check changed, as assistive technology was told, by row.
std::vector<int>& CheckNotices() {
  static std::vector<int> rows;
  return rows;
}

// The groups opened or closed, as assistive technology was told: the row and whether it is open now.
std::vector<std::pair<int, bool>>& ExpandNotices() {
  static std::vector<std::pair<int, bool>> notices;
  return notices;
}

void RecordCheckNotice(QAccessibleEvent* event) {
  if (event->type() != QAccessible::StateChanged) return;
  const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
  QAccessibleInterface* cell = event->accessibleInterface();
  if (cell == nullptr || cell->tableCellInterface() == nullptr) return;
  const int row = cell->tableCellInterface()->rowIndex();
  if (changed.checked) CheckNotices().push_back(row);
  if (changed.expanded) ExpandNotices().emplace_back(row, cell->state().expanded);
}

class ChecklistAccessTest : public ::testing::Test {
 protected:
  ChecklistAccessTest() : home_(tree_) {}

  QAccessibleInterface* List() { return QAccessible::queryAccessibleInterface(window_->Listbox1()->NativeHandle()); }
  QAccessibleTableInterface* Table() { return List()->tableInterface(); }
  QAccessibleInterface* CellAt(int row, int column) { return Table()->cellAt(row, column); }

  bool Checkable(int row, int column) { return CellAt(row, column)->state().checkable; }
  bool Checked(int row, int column) { return CellAt(row, column)->state().checked; }
  bool OffersToggle(int row, int column) {
    QAccessibleActionInterface* actions = CellAt(row, column)->actionInterface();
    return actions != nullptr && actions->actionNames().contains(kToggle);
  }
  void Toggle(int row) {
    CellAt(row, 0)->actionInterface()->doAction(kToggle);
    Settle(0);
  }
  std::vector<bool> Checks() {
    std::vector<bool> checks;
    for (int row = 0; row < Table()->rowCount(); ++row) checks.push_back(Checked(row, 0));
    return checks;
  }

  // Pellidore (rows 0-2) and Moradex (rows 3-5), each a group of two checked items, open.
  void ListTwoGroups();

  void Run(const QString& mode, const std::function<void(Thread1&)>& body) {
    ScopedRunBody scripted(body);
    window_->GetItem(mode);
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
    Settle();
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  platform::ScopedScriptedDialogs dialogs_;
  FreshWindow window_;
  window_test::ScopedAccessibility accessibility_;
};

void ChecklistAccessTest::ListTwoGroups() {
  const QByteArray pkgInfo = "APPLPeLL";
  tree_.Package(QStringLiteral("home/Applications/Pellidore.app"), &pkgInfo, nullptr);
  tree_.File(QStringLiteral("home/Library/Preferences/Pellidore初期設定/pref"), "settings");
  tree_.Package(QStringLiteral("home/Applications/Moradex フォルダ/Moradex.app"), &pkgInfo, nullptr);
  tree_.File(QStringLiteral("home/Library/Application Support/Moradex/clip"), "clipboard");
  const auto item = [&](const char* relative) { return tree_.Item(QString::fromUtf8(relative)); };
  Run(QStringLiteral("AutoItem"), [&](Thread1& t) {
    AppendGroup(
        *t.pWin1, QStringLiteral("Pellidore"),
        {{item("home/Applications/Pellidore.app"), "A"}, {item("home/Library/Preferences/Pellidore初期設定"), "P"}});
    AppendGroup(
        *t.pWin1, QStringLiteral("Moradex"),
        {{item("home/Applications/Moradex フォルダ"), "AD"}, {item("home/Library/Application Support/Moradex"), "AS"}});
  });
}

TEST_F(ChecklistAccessTest, CellsSayWhetherTheyAreCheckedAndToggleAsAClickDoes) {
  ListTwoGroups();
  platform::ListBox* list = window_->Listbox1();

  // A tree table of the three columns on screen, under their headings.
  ASSERT_NE(Table(), nullptr);
  EXPECT_EQ(List()->role(), QAccessible::Tree);
  ASSERT_EQ(Table()->rowCount(), 6);
  ASSERT_EQ(Table()->columnCount(), 3);
  EXPECT_EQ(List()->childCount(), (1 + 6) * 3);
  const char* const headings[] = {"名前", "修正日", "種別"};
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(List()->child(column)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(List()->child(column)->text(QAccessible::Name), QString::fromUtf8(headings[column]));
  }
  // The kinds and index lists of the hidden columns are nowhere among the children.
  QSet<QString> said;
  for (int index = 0; index < List()->childCount(); ++index) {
    QAccessibleInterface* child = List()->child(index);
    ASSERT_NE(child, nullptr) << index;
    EXPECT_EQ(List()->indexOfChild(child), index);
    said.insert(child->text(QAccessible::Name));
  }
  for (int row = 0; row < list->ListCount(); ++row) {
    for (int column = 3; column < 6; ++column) {
      const QString hidden = list->Cell(row, column).trimmed();
      if (!hidden.isEmpty()) {
        EXPECT_FALSE(said.contains(hidden)) << hidden.toStdString();
      }
    }
  }

  // The name cells are checkable and checked; the date and kind cells offer no check.
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(CellAt(row, 0)->text(QAccessible::Name), list->Cell(row, 0)) << row;
    EXPECT_TRUE(Checkable(row, 0)) << row;
    EXPECT_TRUE(Checked(row, 0)) << row;
    EXPECT_TRUE(OffersToggle(row, 0)) << row;
    for (const int column : {1, 2}) {
      EXPECT_FALSE(Checkable(row, column)) << row << "," << column;
      EXPECT_FALSE(OffersToggle(row, column)) << row << "," << column;
    }
  }
  EXPECT_TRUE(CellAt(0, 0)->state().expandable);
  EXPECT_TRUE(CellAt(0, 0)->state().expanded);

  // The toggle goes the way of a click: a group's check passes to its items, an item's stays its own,
  // the register follows, and each changed cell is announced.
  CheckNotices().clear();
  {
    window_test::ScopedAccessibilityListener listener(&RecordCheckNotice);
    Toggle(3);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_TRUE(Checkable(3, 0));
    EXPECT_EQ(QSet<int>(CheckNotices().begin(), CheckNotices().end()), (QSet<int>{3, 4, 5}));
    Toggle(5);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true, false, false, true}));
    Toggle(1);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true, false, false, true}));
  }
  for (int row = 0; row < 6; ++row) EXPECT_EQ(list->CellCheck(row, 0), Checked(row, 0)) << row;
  int checkedEntries = 0;
  for (const platform::Dictionary& entry : window_->pList) {
    if (entry.HasKey(QStringLiteral("Cell5")) && entry.Boolean(QStringLiteral("CellCheck"))) ++checkedEntries;
  }
  EXPECT_EQ(checkedEntries, 2);

  // Making a cell current selects its row, which the toolbar follows as it does for a click.
  CellAt(2, 1)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(list->ListIndex(), 2);
  EXPECT_EQ(Table()->selectedRows(), QList<int>{2});
  EXPECT_TRUE(CellAt(2, 0)->state().selected);

  // A collapsed group leaves the table with its rows.
  list->SetExpanded(0, false);
  EXPECT_EQ(Table()->rowCount(), 4);
  EXPECT_EQ(CellAt(1, 0)->text(QAccessible::Name), QStringLiteral("Moradex"));
  EXPECT_FALSE(CellAt(0, 0)->state().expanded);
}

// Left and Right close and open the current group, each change told once on the group's cell; the items that
// appear as it opens are new, so the setting of their checks is no change to tell.
TEST_F(ChecklistAccessTest, AGroupOpenedOrClosedByKeyboardIsToldOnItsCell) {
  ListTwoGroups();
  QTreeView* view = window_->Listbox1()->NativeHandle();
  view->setFocus();
  window_->Listbox1()->SetListIndex(3);
  CheckNotices().clear();
  ExpandNotices().clear();
  {
    window_test::ScopedAccessibilityListener listener(&RecordCheckNotice);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(Table()->rowCount(), 4);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(Table()->rowCount(), 6);
    Settle(0);
  }
  EXPECT_EQ(ExpandNotices(), (std::vector<std::pair<int, bool>>{{3, false}, {3, true}}));
  EXPECT_EQ(CheckNotices(), std::vector<int>{});
  EXPECT_EQ(Checks(), std::vector<bool>(6, true));
}

// The focus notices assistive technology was given, in order: the row of the cell, or -1 for the list itself.
std::vector<int>& FocusNotices() {
  static std::vector<int> rows;
  return rows;
}

void RecordFocusNotice(QAccessibleEvent* event) {
  if (event->type() != QAccessible::Focus) return;
  QAccessibleInterface* target = event->accessibleInterface();
  QAccessibleTableCellInterface* cell = target != nullptr ? target->tableCellInterface() : nullptr;
  FocusNotices().push_back(cell != nullptr ? cell->rowIndex() : -1);
}

// Tab into the list is heard on its current row, the one drawn as current: the row made current as the list
// takes the focus, and one that was current before. A reader takes the last focus it is told, so the row must
// come after the list's own notice.
TEST_F(ChecklistAccessTest, TabIntoTheListIsToldOnItsCurrentRow) {
  ListTwoGroups();
  QWidget* top = window_->NativeHandle();
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  QTreeView* view = window_->Listbox1()->NativeHandle();
  QWidget* box = window_->CheckBox1()->NativeHandle();
  const auto tabIntoList = [&] {
    box->setFocus(Qt::TabFocusReason);
    FocusNotices().clear();
    window_test::ScopedAccessibilityListener listener(&RecordFocusNotice);
    QTest::keyClick(box, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), view);
    // What the focus change left for the event loop runs too.
    QCoreApplication::processEvents();
  };
  view->selectionModel()->clearCurrentIndex();
  tabIntoList();
  EXPECT_EQ(view->currentIndex().row(), 0);
  ASSERT_FALSE(FocusNotices().empty());
  EXPECT_EQ(FocusNotices().back(), 0);
  EXPECT_TRUE(CellAt(0, 0)->state().focused);

  // Row 4 made current by the keys, then the focus away and back.
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Down);
  ASSERT_TRUE(CellAt(4, 0)->state().focused);
  tabIntoList();
  ASSERT_FALSE(FocusNotices().empty());
  EXPECT_EQ(FocusNotices().back(), 4);
  EXPECT_TRUE(CellAt(4, 0)->state().focused);
}

TEST_F(ChecklistAccessTest, SearchRowsOfferNoCheck) {
  tree_.File(QStringLiteral("home/search/letter.qlt"), "a letter");
  tree_.File(QStringLiteral("home/search/memo.qlt"), "a memo");
  const platform::FolderItem letter = tree_.Item(QStringLiteral("home/search/letter.qlt"));
  const platform::FolderItem memo = tree_.Item(QStringLiteral("home/search/memo.qlt"));
  dialogs_->QueueFolder(tree_.Item(QStringLiteral("home/search")));
  Run(QStringLiteral("FindItem"), [&](Thread1& t) {
    t.pWin1->pList.push_back(SearchEntry(letter, QStringLiteral("Quillet（書類）")));
    t.pWin1->pList.push_back(SearchEntry(memo, QStringLiteral("Quillet（書類）")));
  });
  ASSERT_EQ(Table()->rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_FALSE(Checkable(row, column)) << row << "," << column;
      EXPECT_FALSE(Checked(row, column)) << row << "," << column;
      EXPECT_FALSE(OffersToggle(row, column)) << row << "," << column;
    }
  }
  // Nor is the native path of the hidden column read out.
  for (int index = 0; index < List()->childCount(); ++index) {
    EXPECT_NE(List()->child(index)->text(QAccessible::Name), letter.NativePath());
  }
}

}  // namespace
