// The main window as it opens: its controls, their start state and how they follow a resize; the
// self-removal check box; the lower opening position on newer systems.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "AccessibilityTestSupport.h"
#include "WindowTestSupport.h"
#include "application/App.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Timer.h"
#include "support/TempTree.h"

namespace {

using window_test::FreshWindow;
using window_test::Settle;

class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() : home_(tree_) {}
  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(LayoutTest, TheWindowOpensInItsStartState) {
  FreshWindow window;
  EXPECT_EQ(window->Title(), QStringLiteral("TAVON アンインストーラー"));
  EXPECT_TRUE(window->IsVisible());
  platform::ListBox* list = window->Listbox1();
  EXPECT_EQ(list->ListCount(), 0);
  EXPECT_EQ(list->ColumnCount(), 6);
  EXPECT_EQ(list->ColumnWidths(), QStringLiteral("*,*,*,0,0,0"));
  // The view shows three columns; the other three are no part of it, though their cells keep their texts.
  ASSERT_EQ(list->Model()->columnCount(), 3);
  const char* const headings[] = {"名前", "修正日", "種別"};
  for (int column = 0; column < 3; ++column) {
    EXPECT_GT(list->ColumnWidth(column), 0);
    EXPECT_EQ(list->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8(headings[column]));
  }
  for (int column = 3; column < 6; ++column) EXPECT_EQ(list->ColumnWidth(column), 0);
  EXPECT_FALSE(window->StaticText1()->Visible());
  EXPECT_FALSE(window->ProgressWheel1()->Visible());
  EXPECT_FALSE(window->CheckBox1()->Value());
  EXPECT_EQ(window->CheckBox1()->Caption(), QStringLiteral("終了後に自分自身をアンインストールする"));
  EXPECT_EQ(window->Timer1()->Mode(), platform::TimerMode::Off);
  EXPECT_EQ(window->Timer2()->Period(), 100);
  EXPECT_EQ(window->pMode, QString());
  EXPECT_EQ(window->pCountGet, 0);
}

TEST_F(LayoutTest, ControlsKeepTheirEdgesAtTheSmallestSize) {
  FreshWindow window;
  window->NativeHandle()->resize(100, 100);  // held at the minimum size
  Settle();
  const QSize area = window->Content()->size();
  EXPECT_EQ(area.width(), 550);
  const QRect list = window->Listbox1()->NativeHandle()->geometry();
  EXPECT_EQ(list, QRect(-1, -1, area.width() + 2, area.height() - 20));
  EXPECT_EQ(window->ProgressWheel1()->NativeHandle()->geometry(), QRect(10, area.height() - 18, 16, 16));
  EXPECT_EQ(window->StaticText1()->NativeHandle()->geometry(), QRect(30, area.height() - 21, area.width() - 300, 20));
  EXPECT_EQ(window->CheckBox1()->NativeHandle()->geometry(), QRect(area.width() - 260, area.height() - 21, 250, 20));
}

// The self-removal follows what the box shows, whichever way its state was changed, in any order.
TEST_F(LayoutTest, TheCheckBoxSetsTheSelfRemovalHoweverItIsChanged) {
  App app;
  FreshWindow window;
  QCheckBox* box = window->CheckBox1()->NativeHandle();
  box->setFocus();
  const auto accessibleToggle = [box] {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  };
  struct Change {
    const char* how;
    std::function<void()> change;
  };
  const Change changes[] = {
      {"mouse", [box] { QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center()); }},
      {"accessibility toggle", accessibleToggle},
      {"keyboard", [box] { QTest::keyClick(box, Qt::Key_Space); }},
      {"accessibility toggle", accessibleToggle},
      {"program", [&window] { window->CheckBox1()->SetValue(!window->CheckBox1()->Value()); }},
      {"accessibility toggle", accessibleToggle},
      {"mouse", [box] { QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center()); }},
  };
  bool shown = false;
  for (const Change& c : changes) {
    c.change();
    ASSERT_TRUE(window_test::WaitFor([&] { return box->isChecked() != shown; })) << c.how;
    shown = box->isChecked();
    EXPECT_EQ(app.pUninst, shown) << c.how;
  }
}

// What assistive technology was told, as it was told: the object and the name it had then.
std::vector<std::pair<QObject*, QString>>& Heard() {
  static std::vector<std::pair<QObject*, QString>> heard;
  return heard;
}

void RecordNameChange(QAccessibleEvent* event) {
  if (event->type() != QAccessible::NameChanged) return;
  QAccessibleInterface* accessible = event->accessibleInterface();
  Heard().emplace_back(event->object(), accessible != nullptr ? accessible->text(QAccessible::Name) : QString());
}

// The notices shown, as a screen reader speaks them when they appear. Like the accessibility library under
// most readers, it keeps the name it once read of an object until it is told that the name changed.
std::vector<QString>& Notices() {
  static std::vector<QString> notices;
  return notices;
}

std::map<QAccessible::Id, QString>& KeptNames() {
  static std::map<QAccessible::Id, QString> names;
  return names;
}

void RecordNameChangeAndNotice(QAccessibleEvent* event) {
  RecordNameChange(event);
  QAccessibleInterface* accessible = event->accessibleInterface();
  if (accessible == nullptr) return;
  const QAccessible::Id id = QAccessible::uniqueId(accessible);
  if (event->type() == QAccessible::NameChanged) KeptNames().erase(id);
  if (event->type() == QAccessible::ObjectShow && accessible->role() == QAccessible::Notification) {
    Notices().push_back(KeptNames().try_emplace(id, accessible->text(QAccessible::Name)).first->second);
  }
}

// A screen reader finds the list and the wheel by Japanese names and roles, and hears the status line
// change as a run starts, is stopped and starts again: each change once as a name change, and once as a
// notice shown, which is what it speaks unasked, with the text the line shows then. The wheel is busy while
// it turns.
TEST_F(LayoutTest, AssistiveTechnologyHearsTheControlsNamesAndTheStatusChanges) {
  FreshWindow window;
  const auto face = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); };
  QWidget* wheel = window->ProgressWheel1()->NativeHandle();
  QWidget* status = window->StaticText1()->NativeHandle();
  EXPECT_EQ(face(window->Listbox1()->NativeHandle())->text(QAccessible::Name), QStringLiteral("結果の一覧"));
  EXPECT_EQ(face(window->Listbox1()->NativeHandle())->role(), QAccessible::Tree);
  EXPECT_EQ(face(wheel)->text(QAccessible::Name), QStringLiteral("進行状況"));
  EXPECT_EQ(face(wheel)->role(), QAccessible::ProgressBar);
  EXPECT_FALSE(face(wheel)->state().busy);
  ASSERT_EQ(face(status)->role(), QAccessible::StatusBar);
  ASSERT_EQ(face(status)->childCount(), 1);
  EXPECT_EQ(face(status)->child(0)->role(), QAccessible::Notification);

  window_test::ScopedAccessibility accessibility;
  Heard().clear();
  Notices().clear();
  KeptNames().clear();
  {
    window_test::ScopedAccessibilityListener listener(&RecordNameChangeAndNotice);
    window_test::Gate gate;
    // Stopped on request, the worker leaves its stop mark, and the line keeps saying so.
    window_test::ScopedRunBody body([&](Thread1& t) {
      gate.Wait();
      t.pWin1->pMode = QStringLiteral("killAuto");
    });
    window->GetItem(QStringLiteral("AutoItem"));
    ASSERT_TRUE(window_test::WaitFor([&] { return gate.Reached() && !Notices().empty(); }));
    EXPECT_TRUE(face(wheel)->state().busy);
    window->pStopThread1 = true;
    gate.Open();
    ASSERT_TRUE(window_test::WaitFor([&] { return window_test::RunEnded(*window) && Notices().size() >= 2; }));
    window_test::Settle();
    EXPECT_FALSE(face(wheel)->state().busy);

    window_test::ScopedRunBody again([](Thread1&) {});
    window->GetItem(QStringLiteral("AutoItem"));
    ASSERT_TRUE(window_test::WaitFor([&] { return window_test::RunEnded(*window) && Notices().size() >= 3; }));
    window_test::Settle();
  }

  std::vector<QString> told;
  for (const auto& [object, text] : Heard()) {
    if (object == status) told.push_back(text);
  }
  const std::vector<QString> changes{QStringLiteral("取得中..."), QStringLiteral("処理が中止されました。"),
                                     QStringLiteral("取得中...")};
  EXPECT_EQ(told, changes);
  EXPECT_EQ(Notices(), changes);
}

// A removal that moves every checked item hides the line, as one ends, and keeps the list; a screen reader still
// hears that it ended, with no change on the screen. One that leaves a report is heard through its report.
TEST_F(LayoutTest, AssistiveTechnologyHearsThatARemovalEnded) {
  window_test::ScopedBundle bundle;
  FreshWindow window;
  const auto file = platform::FolderItem::FromNativePath(tree_.File(QStringLiteral("home/Documents/a.qlt"), "a"));
  ASSERT_TRUE(file.has_value());
  {
    window_test::ScopedRunBody body([&](Thread1& t) {
      window_test::AppendGroup(*t.pWin1, QStringLiteral("Quillet"), {{*file, "DD"}});
    });
    window->GetItem(QStringLiteral("AutoItem"));
    ASSERT_TRUE(window_test::WaitFor([&] { return window_test::RunEnded(*window); }));
  }
  const int rows = window->Listbox1()->ListCount();
  window_test::ScopedAccessibility accessibility;
  Notices().clear();
  KeptNames().clear();
  {
    window_test::ScopedAccessibilityListener listener(&RecordNameChangeAndNotice);
    dialogs_->QueueAnswer(platform::DialogButton::Action);
    window->DeleteItem();
    ASSERT_TRUE(window_test::WaitFor([&] { return window_test::RunEnded(*window) && Notices().size() >= 2; }));
    Settle();
  }
  EXPECT_FALSE(file->Exists());
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_EQ(Notices(), (std::vector<QString>{QStringLiteral("ゴミ箱に移動中..."),
                                             QStringLiteral("ゴミ箱への移動が終わりました。")}));
  EXPECT_FALSE(window->StaticText1()->Visible());
  EXPECT_EQ(window->Listbox1()->ListCount(), rows);
}

TEST_F(LayoutTest, NewerSystemsOpenTheWindowLower) {
  Globals::gBigSur = false;
  int top = 0;
  {
    FreshWindow window;
    top = window->Top();
  }
  Globals::gBigSur = true;
  {
    FreshWindow window;
    EXPECT_EQ(window->Top(), top + 8);
  }
  Globals::gBigSur = false;
}

}  // namespace
