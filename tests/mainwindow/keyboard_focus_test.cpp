// The keyboard's place in the main window, offscreen: a run started with Space on a toolbar button leaves the
// focus in the list, on a row that is drawn as the current one, and Tab into the list shows its row at once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <optional>

#include "ToolbarTestSupport.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListBox.h"

namespace {

using toolbar_test::ItemNamed;
using toolbar_test::ViewOf;
using window_test::RunEnded;
using window_test::WaitFor;

std::string Named(QWidget* widget) {
  if (widget == nullptr) return "nothing";
  if (auto* button = qobject_cast<QToolButton*>(widget)) return "the button " + button->text().toStdString();
  return widget->metaObject()->className();
}

class KeyboardFocusTest : public toolbar_test::ToolbarFixture {
 protected:
  KeyboardFocusTest() {
    const QByteArray pkgInfo = "APPLPeLL";
    tree_.Package(QStringLiteral("home/Applications/Pellidore.app"), &pkgInfo, nullptr);
    tree_.File(QStringLiteral("home/Library/Preferences/Pellidore初期設定/pref"), "settings");
    tree_.File(QStringLiteral("search/found.qlt"), "q");
  }

  QTreeView* List() const { return window_->Listbox1()->NativeHandle(); }
  QToolButton* Button(const QString& identifier) {
    return ViewOf(*window_)->ButtonFor(ItemNamed(*window_, identifier));
  }

  void Activate() {
    QWidget* top = window_->NativeHandle();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  }

  // What a collection run lists: a group with its two items, or one search row.
  window_test::ScopedRunBody Lists() {
    return window_test::ScopedRunBody([this](Thread1& t) {
      if (t.pMode == QStringLiteral("FindItem")) {
        t.pWin1->pList.push_back(window_test::SearchEntry(tree_.Item(QStringLiteral("search/found.qlt")),
                                                          QStringLiteral("Quillet（書類）")));
        return;
      }
      window_test::AppendGroup(*t.pWin1, QStringLiteral("Pellidore"),
                               {{tree_.Item(QStringLiteral("home/Applications/Pellidore.app")), "A"},
                                {tree_.Item(QStringLiteral("home/Library/Preferences/Pellidore初期設定")), "P"}});
    });
  }

  // Reaches the button with Tab, as the user does, and presses Space on it; the run it starts ends.
  void PressSpace(const QString& identifier) {
    QToolButton* button = Button(identifier);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }, 90000));
    window_test::Settle(200);  // the end-of-run timer fires a period after the worker's end
  }

  // Whether the list's current row is drawn differently from the same list with no current row.
  bool CurrentRowDrawn() {
    const QModelIndex current = List()->currentIndex();
    if (!current.isValid()) return false;
    const QRect cell = List()->visualRect(current);
    const QRect row(0, cell.top(), List()->viewport()->width(), cell.height());
    const QImage marked = List()->viewport()->grab(row).toImage();
    List()->selectionModel()->clearCurrentIndex();
    const QImage unmarked = List()->viewport()->grab(row).toImage();
    List()->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    return marked != unmarked;
  }

  void ExpectListFocusedOnRow(int row) {
    EXPECT_EQ(QApplication::focusWidget(), List()) << "the focus is on " << Named(QApplication::focusWidget());
    EXPECT_EQ(List()->currentIndex().row(), row);
    EXPECT_FALSE(List()->currentIndex().parent().isValid());
    EXPECT_TRUE(CurrentRowDrawn()) << "the current row is not shown";
  }

  window_test::FreshWindow window_;
};

// Each run switches its own button off, and its neighbours; the focus is then in the list and stays there,
// never on "リストをクリア", whose Space would ask to clear the list.
TEST_F(KeyboardFocusTest, ARunStartedWithSpaceLeavesTheFocusOnARowOfTheList) {
  ASSERT_NO_FATAL_FAILURE(Activate());
  const auto lists = Lists();
  struct Case {
    const char* name;
    const QString& button;
    bool confirmed;  // the command asks first
  };
  const Case cases[] = {
      {"自動で取得", toolbar_test::kAuto, false},
      {"ゴミ箱に移動", toolbar_test::kDelete, true},
      {"フォルダ検索", toolbar_test::kSelect, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.confirmed) dialogs_->QueueAnswer(platform::DialogButton::Action);
    if (&c.button == &toolbar_test::kSelect) dialogs_->QueueFolder(tree_.Item(QStringLiteral("search")));
    ASSERT_NO_FATAL_FAILURE(PressSpace(c.button));
    ASSERT_GT(window_->Listbox1()->ListCount(), 0);
    ExpectListFocusedOnRow(0);
  }
}

// Tab into a list whose rows came while the focus was elsewhere shows where the keys will act; a click
// started the run, which leaves the focus where it was.
TEST_F(KeyboardFocusTest, TabIntoTheListShowsItsRow) {
  ASSERT_NO_FATAL_FAILURE(Activate());
  const auto lists = Lists();
  QWidget* box = window_->CheckBox1()->NativeHandle();
  box->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(toolbar_test::ClickAndWait(*window_, toolbar_test::kAuto));
  ASSERT_EQ(QApplication::focusWidget(), box);
  ASSERT_GT(window_->Listbox1()->ListCount(), 1);

  QTest::keyClick(box, Qt::Key_Backtab);
  ExpectListFocusedOnRow(0);
}

// A dialog takes the keyboard while it is open; when it has gone, the window is active again with the focus where
// it was, while the work its answer started runs: the folder chooser's search, the confirmed removal, a worker's
// own message.
TEST_F(KeyboardFocusTest, EveryDialogGivesTheKeyboardBackWhileAWorkerRuns) {
  ASSERT_NO_FATAL_FAILURE(Activate());
  QWidget* top = window_->NativeHandle();
  QWidget* box = window_->CheckBox1()->NativeHandle();
  box->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), box);

  struct Case {
    const char* name;
    const QString& button;
    std::function<void()> script;
    std::function<void(Thread1&)> body;  // none: the run lists a group or a search row
  };
  const auto confirm = [this] { dialogs_->QueueAnswer(platform::DialogButton::Action); };
  const Case cases[] = {
      {"ゴミ箱に移動", toolbar_test::kDelete, confirm, nullptr},
      {"フォルダ検索", toolbar_test::kSelect,
       [this, confirm] {
         confirm();
         dialogs_->QueueFolder(tree_.Item(QStringLiteral("search")));
       },
       nullptr},
      {"a worker's message", toolbar_test::kAuto, [] {},
       [](Thread1&) { platform::MsgBox(QStringLiteral("取得できませんでした。")); }},
  };
  const auto lists = Lists();
  ASSERT_TRUE(toolbar_test::ClickAndWait(*window_, toolbar_test::kAuto));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<window_test::ScopedRunBody> body;
    if (c.body) body.emplace(c.body);
    dialogs_->ClearEvents();
    c.script();
    ASSERT_TRUE(toolbar_test::ClickAndWait(*window_, c.button));
    EXPECT_FALSE(dialogs_->Events().empty());
    EXPECT_EQ(QApplication::activeWindow(), top);
    EXPECT_EQ(QApplication::focusWidget(), box) << "the focus is on " << Named(QApplication::focusWidget());
  }
}

}  // namespace
