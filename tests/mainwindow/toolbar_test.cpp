// The toolbar bridge and the main window's side of it: the items and classes the bridge builds, the saved
// arrangement, the command states and the click handling.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "ToolbarTestSupport.h"
#include "shared/Globals.h"

namespace {

using namespace toolbar_test;
using platform::objc::ClassFromString;
using platform::objc::SelRegisterName;

// The bridge on a plain window, with handlers that record what reaches them.
class BridgeTest : public ToolbarFixture {
 protected:
  void Build(platform::Window& window) {
    CocoaToolBar(
        window, [this](const Id& sender) { clicks_.push_back(sender); },
        [this](const Id& menuItem) { return Send(menuItem, "tag").ToInteger() != 602; });
  }

  std::vector<Id> clicks_;
};

TEST_F(BridgeTest, BuildsTheDefaultArrangementOfSixCommands) {
  platform::Window window;
  Build(window);
  const Id toolbar = ToolbarOf(window);
  EXPECT_EQ(Send(toolbar, "identifier").ToText(), QStringLiteral("MySampleToolbar"));
  EXPECT_TRUE(Send(toolbar, "allowsUserCustomization").ToBool());
  EXPECT_TRUE(Send(toolbar, "autosavesConfiguration").ToBool());
  EXPECT_EQ(Send(toolbar, "displayMode").ToInteger(), 1);
  EXPECT_EQ(Native(toolbar).ItemIdentifiers(), kDefaultArrangement);
  EXPECT_EQ(Native(toolbar).AllowedItemIdentifiers(),
            (QStringList{kAuto, kDelete, kSelect, kFinder, kStop, kClear, kSpace, kFlexibleSpace}));
  EXPECT_TRUE(Send(Send(toolbar, "delegate").ToId(), "toolbarSelectableItemIdentifiers:", {toolbar}).IsNone());

  struct Expected {
    const QString& identifier;
    const char* label;
    const char* toolTip;
    qint64 tag;
  };
  const Expected items[] = {{kAuto, "自動で取得", "アイテムを自動で取得します", 601},
                            {kDelete, "ゴミ箱に移動", "チェックされたアイテムをゴミ箱に移動します", 602},
                            {kSelect, "指定場所を探す", "場所を指定してアイテムを探します", 603},
                            {kFinder, "Finderに表示", "Finderに表示します", 604},
                            {kStop, "中止", "処理を中止します", 605},
                            {kClear, "リストをクリア", "リストをクリアします", 606}};
  for (const Expected& expected : items) {
    SCOPED_TRACE(expected.tag);
    const Id item = ItemNamed(window, expected.identifier);
    EXPECT_EQ(ClassNameOf(item), QStringLiteral("NSToolbarItem"));
    EXPECT_EQ(Send(item, "label").ToText(), QString::fromUtf8(expected.label));
    EXPECT_EQ(Send(item, "paletteLabel").ToText(), QString::fromUtf8(expected.label));
    EXPECT_EQ(Send(item, "toolTip").ToText(), QString::fromUtf8(expected.toolTip));
    EXPECT_EQ(Send(item, "target").ToId(), CocoaToolBar::TargetInstance);
    EXPECT_EQ(Send(item, "action").ToSel(), SelRegisterName("action:"));

    const Id control = Send(item, "view").ToId();
    EXPECT_EQ(ClassNameOf(control), QStringLiteral("NSSegmentedControl"));
    EXPECT_EQ(Send(control, "frame").ToRect().width, 40);
    EXPECT_EQ(Send(control, "segmentCount").ToInteger(), 1);
    EXPECT_EQ(Send(control, "widthForSegment:", {0}).ToDouble(), 36);
    EXPECT_FALSE(Send(control, "isSelectedForSegment:", {0}).ToBool());
    const Id cell = Send(control, "cell").ToId();
    EXPECT_EQ(Send(cell, "tagForSegment:", {0}).ToInteger(), expected.tag);
    const Id dummy = Send(cell, "menuForSegment:", {0}).ToId();
    EXPECT_EQ(Send(dummy, "numberOfItems").ToInteger(), 1);
    EXPECT_TRUE(Send(Send(dummy, "itemAtIndex:", {0}).ToId(), "isSeparatorItem").ToBool());
    const Id image = Send(control, "imageForSegment:", {0}).ToId();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(Send(image, "isTemplate").ToBool());

    const Id form = Send(item, "menuFormRepresentation").ToId();
    EXPECT_EQ(Send(form, "target").ToId(), CocoaToolBar::TargetInstance);
    EXPECT_EQ(Send(form, "action").ToSel(), SelRegisterName("action:"));
    EXPECT_EQ(Send(form, "tag").ToInteger(), expected.tag);
    EXPECT_TRUE(Send(form, "image").IsNone());
  }

  // Every request builds a new item with a new control.
  const Id again = Native(toolbar).MakeItem(kAuto, false);
  EXPECT_NE(again, ItemNamed(window, kAuto));
  EXPECT_NE(Send(again, "view").ToId(), ControlOf(window, kAuto));
  EXPECT_EQ(Native(toolbar).MakeItem(QStringLiteral("An Older Toolbar Item"), true), nullptr);

  // The target class is named after the first item built; the delegate class by its own name.
  EXPECT_EQ(ClassNameOf(CocoaToolBar::TargetInstance), kAuto);
  EXPECT_NE(ClassFromString(QStringLiteral("myNSToolbarDelegate")), nullptr);
  EXPECT_FALSE(Send(CocoaToolBar::TargetInstance, "validateToolbarItem:", {ItemNamed(window, kAuto)}).ToBool());
  EXPECT_TRUE(dialogs_->Messages().empty());
  // Nobody changed the toolbar: the preference file is left alone.
  window_test::Settle(20);
  EXPECT_FALSE(QFile::exists(PreferencePath()));
}

TEST_F(BridgeTest, ClicksAndValidationReachTheHandlers) {
  platform::Window window;
  Build(window);
  const Id form = Send(ItemNamed(window, kDelete), "menuFormRepresentation").ToId();
  EXPECT_FALSE(Send(CocoaToolBar::TargetInstance, "validateMenuItem:", {form}).ToBool());
  Send(CocoaToolBar::TargetInstance, "action:", {form});
  ASSERT_EQ(clicks_.size(), 1u);
  EXPECT_EQ(clicks_[0], form);

  // Built again in the same process: the classes registered the first time serve again.
  platform::Window second;
  Build(second);
  EXPECT_EQ(Native(ToolbarOf(second)).ItemIdentifiers(), kDefaultArrangement);
  EXPECT_EQ(Send(ItemNamed(second, kClear), "target").ToId(), CocoaToolBar::TargetInstance);
  EXPECT_TRUE(dialogs_->Messages().empty());
}

TEST_F(BridgeTest, SavedArrangementDecidesTheFirstItemAndItsClassName) {
  WritePreferences(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>NSToolbar Configuration MySampleToolbar</key><dict>"
      "<key>TB Display Mode</key><integer>3</integer>"
      "<key>TB Item Identifiers</key><array><string>My Save Toolbar Item</string>"
      "<string>An Older Toolbar Item</string><string>NSToolbarFlexibleSpaceItem</string>"
      "<string>My Open Toolbar Item</string></array></dict></dict></plist>\n");
  platform::Window window;
  Build(window);
  const Id toolbar = ToolbarOf(window);
  // The unknown identifier gives no item.
  EXPECT_EQ(Native(toolbar).ItemIdentifiers(), (QStringList{kDelete, kFlexibleSpace, kAuto}));
  EXPECT_EQ(Send(toolbar, "displayMode").ToInteger(), 3);
  EXPECT_EQ(ClassNameOf(CocoaToolBar::TargetInstance), kDelete);
  EXPECT_EQ(ClassFromString(kAuto), nullptr);
}

TEST_F(BridgeTest, ArrangementAndDisplayModeAreKeptAcrossARestart) {
  {
    platform::Window window;
    Build(window);
    QMenu* menu = ViewOf(window)->MakeContextMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == QStringLiteral("アイコンのみ")) action->trigger();
    }
    Native(ToolbarOf(window)).RemoveItem(1);
    window_test::Settle(20);
  }
  ASSERT_TRUE(QFile::exists(PreferencePath()));
  CocoaToolBar::ResetForTesting();

  platform::Window window;
  Build(window);
  EXPECT_EQ(Send(ToolbarOf(window), "displayMode").ToInteger(), 2);
  QStringList expected = kDefaultArrangement;
  expected.removeAt(1);
  EXPECT_EQ(Native(ToolbarOf(window)).ItemIdentifiers(), expected);
  EXPECT_EQ(ViewOf(window)->ButtonFor(ItemNamed(window, kAuto))->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST_F(BridgeTest, AMethodThatCannotBeAddedShowsErrorOnce) {
  // Another class already holds the name the target class would take.
  const auto taken =
      platform::objc::AllocateClassPair(ClassFromString(QStringLiteral("NSObject")), "My Open Toolbar Item", 0);
  platform::objc::RegisterClassPair(taken);
  platform::Window window;
  Build(window);
  EXPECT_EQ(dialogs_->Messages(), std::vector<QString>{QStringLiteral("error.")});
  EXPECT_EQ(Native(ToolbarOf(window)).ItemIdentifiers(), kDefaultArrangement);
  const Id item = ItemNamed(window, kAuto);
  EXPECT_TRUE(Send(item, "target").IsNone());
  EXPECT_TRUE(Send(Send(item, "menuFormRepresentation").ToId(), "target").IsNone());
  // A click that has no target goes nowhere.
  ViewOf(window)->ButtonFor(item)->click();
  EXPECT_TRUE(clicks_.empty());
  // The next item built registers the target under its own name, and the ones after it share it.
  EXPECT_EQ(ClassNameOf(CocoaToolBar::TargetInstance), kDelete);
  EXPECT_EQ(Send(ItemNamed(window, kClear), "target").ToId(), CocoaToolBar::TargetInstance);
}

TEST_F(BridgeTest, WithoutADelegateTheToolbarIsEmpty) {
  platform::objc::RegisterClassPair(
      platform::objc::AllocateClassPair(ClassFromString(QStringLiteral("NSObject")), "myNSToolbarDelegate", 0));
  platform::Window window;
  Build(window);
  EXPECT_EQ(dialogs_->Messages(), std::vector<QString>{QStringLiteral("error.")});
  EXPECT_TRUE(Send(ToolbarOf(window), "delegate").IsNone());
  EXPECT_TRUE(Native(ToolbarOf(window)).Items().empty());
}

TEST_F(BridgeTest, ImageChoice) {
  struct Case {
    bool bigSur;
    const char* symbol;
    const char* image;
    const char* extension;
    bool found;
    bool isTemplate;
  };
  const Case cases[] = {
      {false, "trash", "trash", "png", true, true},
      {false, "trash", "trash.png", "", true, false},  // an empty extension: the named image as it stands
      {false, "trash", "none", "png", false, false},
      {true, "trash", "none", "png", true, false},              // no symbol: the named image of the symbol's name
      {true, "play.circle", "play.circle", "png", true, true},  // then the bundle picture
  };
  const bool saved = Globals::gBigSur;
  for (const Case& c : cases) {
    Globals::gBigSur = c.bigSur;
    const Id image = CocoaToolBar::iconImage(QString::fromUtf8(c.symbol), QString::fromUtf8(c.image),
                                             QString::fromUtf8(c.extension));
    EXPECT_EQ(image != nullptr, c.found) << c.symbol << " " << c.bigSur;
    EXPECT_EQ(Send(image, "isTemplate").ToBool(), c.isTemplate) << c.symbol << " " << c.bigSur;
  }
  Globals::gBigSur = saved;
}

// --- The main window's side ------------------------------------------------------------------------------

class WindowToolbarTest : public ToolbarFixture {};

TEST_F(WindowToolbarTest, StartStateOfTheCommands) {
  window_test::FreshWindow window;
  for (qint64 tag = 595; tag <= 615; ++tag) {
    const bool expected = tag >= 600 && tag <= 610 && tag != 602 && tag != 604 && tag != 605;
    EXPECT_EQ(window->MenuItemClicked(MenuItemWithTag(tag)), expected) << tag;
  }
  for (const auto& [identifier, enabled] :
       {std::pair{kAuto, true}, {kDelete, false}, {kSelect, true}, {kFinder, false}, {kStop, false}, {kClear, true}}) {
    EXPECT_EQ(Send(ControlOf(*window, identifier), "isEnabledForSegment:", {0}).ToBool(), enabled)
        << identifier.toStdString();
    EXPECT_EQ(ViewOf(*window)->ButtonFor(ItemNamed(*window, identifier))->isEnabled(), enabled);
  }
  EXPECT_EQ(window->ToolbarItemGetButton(603), ControlOf(*window, kSelect));
  EXPECT_EQ(window->ToolbarItemGetButton(607), nullptr);
  // The start writes nothing into the preference file.
  window_test::Settle(20);
  EXPECT_FALSE(QFile::exists(PreferencePath()));
}

TEST_F(WindowToolbarTest, ResetToolbarModeLaysOutOnceInAnotherMode) {
  std::vector<qint64> modes;
  platform::objc::SetMessageTracerForTesting(
      [&](const Id&, const platform::objc::Sel& sel, platform::objc::Arguments args) {
        if (sel.Name() == "setDisplayMode:") modes.push_back(args[0].ToInteger());
      });
  window_test::FreshWindow window;
  EXPECT_EQ(modes, (std::vector<qint64>{1, 2, 1}));
  for (const auto& [mode, other] : {std::pair{2, 3}, {3, 1}, {0, 2}}) {
    Send(ToolbarOf(*window), "setDisplayMode:", {mode});
    modes.clear();
    window->ResetToolbarMode();
    EXPECT_EQ(modes, (std::vector<qint64>{other, mode}));
    EXPECT_EQ(Send(ToolbarOf(*window), "displayMode").ToInteger(), mode);
  }
  platform::objc::SetMessageTracerForTesting(nullptr);
}

TEST_F(WindowToolbarTest, ClickTable) {
  window_test::FreshWindow window;
  struct Case {
    qint64 tag;
    bool leftSelected;
  };
  // Outside the range: nothing, and the segment stays as the click left it. Inside: the selection is cleared.
  for (const Case& c : {Case{550, true}, Case{750, true}, Case{499, true}, Case{600, false}, Case{650, false},
                        Case{605, false}, Case{602, false}, Case{604, false}}) {
    const Id control = ControlWithTag(c.tag);
    Send(control, "setSelected:forSegment:", {true, 0});
    window->ToolbarItemClicked(control);
    EXPECT_EQ(Send(control, "isSelectedForSegment:", {0}).ToBool(), c.leftSelected) << c.tag;
    window->ToolbarItemClicked(MenuItemWithTag(c.tag));
  }
  // None of them ran a command: 602, 604 and 605 are disabled at the start.
  EXPECT_FALSE(window->pStopThread1);
  EXPECT_FALSE(window->pStopThread2);
  EXPECT_TRUE(dialogs_->Events().empty());

  // Enabled, stop only sets the two flags; the menu form runs the same command as the button.
  window->ToolbarItemEnableSet(605, true);
  window->ToolbarItemClicked(MenuItemWithTag(605));
  EXPECT_TRUE(window->pStopThread1);
  EXPECT_TRUE(window->pStopThread2);
  dialogs_->QueueAnswer(platform::DialogButton::Cancel);
  window->ToolbarItemClicked(MenuItemWithTag(606));
  ASSERT_EQ(dialogs_->EventsOf(platform::ScriptedDialogs::Kind::MessageDialog).size(), 1u);
  EXPECT_EQ(dialogs_->Events().back().spec.message, QStringLiteral("本当にクリアしますか？"));

  // A sender of another kind: "No Define"; a search field: nothing.
  dialogs_->ClearEvents();
  window->ToolbarItemClicked(Send(platform::objc::ClassNamed(QStringLiteral("NSMenu")), "new").ToId());
  window->ToolbarItemClicked(nullptr);
  const auto field = platform::objc::AllocateClassPair(ClassFromString(QStringLiteral("NSObject")), "NSSearchField", 0);
  platform::objc::RegisterClassPair(field);
  window->ToolbarItemClicked(Send(field, "new").ToId());
  EXPECT_EQ(dialogs_->Messages(), (std::vector<QString>{QStringLiteral("No Define"), QStringLiteral("No Define")}));
}

TEST_F(WindowToolbarTest, AClickOnAButtonRunsItsCommand) {
  window_test::FreshWindow window;
  window->ToolbarItemEnableSet(605, true);
  QToolButton* stop = ViewOf(*window)->ButtonFor(ItemNamed(*window, kStop));
  ASSERT_TRUE(stop->isEnabled());
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_TRUE(window->pStopThread1);
  EXPECT_TRUE(window->pStopThread2);
  EXPECT_FALSE(Send(ControlOf(*window, kStop), "isSelectedForSegment:", {0}).ToBool());
  EXPECT_FALSE(stop->isChecked());

  // A disabled button cannot be clicked.
  window->pStopThread1 = false;
  window->ToolbarItemEnableSet(605, false);
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_FALSE(window->pStopThread1);
}

// Pressed by assistive technology or from the keyboard, a button runs its command through the window's click
// handling, in every display mode; a disabled command runs from none of them.
TEST_F(WindowToolbarTest, PressesAndKeysRunTheCommandsAsAClickDoes) {
  window_test::FreshWindow window;
  const auto button = [&](const QString& identifier) {
    return ViewOf(*window)->ButtonFor(ItemNamed(*window, identifier));
  };
  const auto accessiblePress = [&](const QString& identifier) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button(identifier));
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  };
  for (const qint64 mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    Send(ToolbarOf(*window), "setDisplayMode:", {mode});
    window->ToolbarItemEnableSet(605, true);
    window_test::Settle(20);

    window->pStopThread1 = window->pStopThread2 = false;
    accessiblePress(kStop);
    EXPECT_TRUE(window_test::WaitFor([&] { return window->pStopThread1 && window->pStopThread2; }));
    EXPECT_FALSE(Send(ControlOf(*window, kStop), "isSelectedForSegment:", {0}).ToBool());
    window->pStopThread1 = window->pStopThread2 = false;
    QTest::keyClick(button(kStop), Qt::Key_Return);
    EXPECT_TRUE(window->pStopThread1 && window->pStopThread2);

    dialogs_->ClearEvents();
    dialogs_->QueueAnswer(platform::DialogButton::Cancel);
    accessiblePress(kClear);
    EXPECT_TRUE(window_test::WaitFor(
        [&] { return dialogs_->EventsOf(platform::ScriptedDialogs::Kind::MessageDialog).size() == 1; }, 2000));
    EXPECT_EQ(dialogs_->Events().back().spec.message, QStringLiteral("本当にクリアしますか？"));

    // The removal is off until something is listed: no press, key or click reaches it.
    dialogs_->ClearEvents();
    ASSERT_FALSE(button(kDelete)->isEnabled());
    accessiblePress(kDelete);
    QTest::keyClick(button(kDelete), Qt::Key_Space);
    QTest::keyClick(button(kDelete), Qt::Key_Return);
    QTest::mouseClick(button(kDelete), Qt::LeftButton);
    window_test::Settle(150);
    EXPECT_TRUE(dialogs_->Events().empty());
  }
}

TEST_F(WindowToolbarTest, MenuFormsFollowTheCommandStates) {
  window_test::FreshWindow window;
  // Shown by their labels only, the commands are their menu forms, validated by the window.
  Send(ToolbarOf(*window), "setDisplayMode:", {3});
  window->ToolbarItemEnableSet(604, true);
  window->ToolbarItemEnableSet(601, false);
  window_test::Settle(20);

  for (const auto& [identifier, enabled] :
       {std::pair{kAuto, false}, {kDelete, false}, {kSelect, true}, {kFinder, true}, {kStop, false}, {kClear, true}}) {
    EXPECT_EQ(ViewOf(*window)->ButtonFor(ItemNamed(*window, identifier))->isEnabled(), enabled)
        << identifier.toStdString();
  }
  // A command that sits in the overflow menu: the state goes into pEnable only, and its menu form follows it.
  Send(ToolbarOf(*window), "setDisplayMode:", {1});
  window->SetMinimumSize(100, 100);
  window->SetSize(300, 300);
  window_test::Settle(50);
  platform::ToolbarView* view = ViewOf(*window);
  ASSERT_TRUE(view->IsOverflowed(ItemNamed(*window, kClear)));
  EXPECT_EQ(window->ToolbarItemGetButton(606), nullptr);
  window->ToolbarItemEnableSet(606, false);
  EXPECT_FALSE(window->pEnable[6]);
  EXPECT_TRUE(Send(ControlOf(*window, kClear), "isEnabledForSegment:", {0}).ToBool());
  Q_EMIT view->OverflowMenu()->aboutToShow();
  QStringList disabled;
  for (QAction* action : view->OverflowMenu()->actions()) {
    if (!action->isEnabled()) disabled << action->text();
  }
  EXPECT_TRUE(disabled.contains(QStringLiteral("リストをクリア")));

  // An item the user removed from the toolbar: the same.
  Native(ToolbarOf(*window)).RemoveItem(0);
  window->ToolbarItemEnableSet(601, true);
  EXPECT_TRUE(window->pEnable[1]);
}

// The program reaches only the visible items, so a command's state can change while its button sits in the
// overflow menu: whenever a button is shown again, during a run or after it, it shows the state of now.
TEST_F(WindowToolbarTest, AButtonBackFromTheOverflowMenuShowsItsCommandsState) {
  window_test::FreshWindow window;
  window->SetMinimumSize(100, 100);
  const auto expectButtonsShowTheirCommands = [&](const char* when) {
    for (const QString& identifier : {kAuto, kDelete, kSelect, kFinder, kStop, kClear}) {
      const Id item = ItemNamed(*window, identifier);
      QToolButton* button = ViewOf(*window)->ButtonFor(item);
      ASSERT_NE(button, nullptr) << when << " " << identifier.toStdString();
      EXPECT_EQ(button->isEnabled(), window->MenuItemClicked(Send(item, "menuFormRepresentation").ToId()))
          << when << " " << identifier.toStdString();
    }
  };
  const auto resize = [&](int width) {
    window->SetSize(width, 300);
    window_test::Settle(50);
  };

  resize(300);
  ASSERT_TRUE(ViewOf(*window)->IsOverflowed(ItemNamed(*window, kStop)));
  ASSERT_TRUE(ViewOf(*window)->IsOverflowed(ItemNamed(*window, kClear)));
  window_test::Gate gate;
  window_test::ScopedRunBody body([&](Thread1&) { gate.Wait(); });
  window->GetItem(QStringLiteral("AutoItem"));
  ASSERT_TRUE(window_test::WaitFor([&] { return gate.Reached(); }));
  ASSERT_TRUE(window->pEnable[5]);
  resize(900);
  expectButtonsShowTheirCommands("widened during the run");

  resize(300);
  gate.Open();
  ASSERT_TRUE(window_test::WaitFor([&] { return window_test::RunEnded(*window); }));
  resize(900);
  expectButtonsShowTheirCommands("widened after the run");
  dialogs_->QueueAnswer(platform::DialogButton::Cancel);
  QTest::mouseClick(ViewOf(*window)->ButtonFor(ItemNamed(*window, kClear)), Qt::LeftButton);
  EXPECT_EQ(dialogs_->EventsOf(platform::ScriptedDialogs::Kind::MessageDialog).size(), 1u)
      << "the clear command runs from its button";

  // Shown by their labels only, the buttons are the menu forms: the same.
  Send(ToolbarOf(*window), "setDisplayMode:", {3});
  resize(200);
  ASSERT_TRUE(ViewOf(*window)->IsOverflowed(ItemNamed(*window, kClear)));
  window->ToolbarItemEnableSet(606, false);
  window->ToolbarItemEnableSet(605, true);
  resize(900);
  expectButtonsShowTheirCommands("label only");
}

}  // namespace
