#pragma once

// Helpers of the toolbar's tests: a home folder and the built bundle for the life of a test, the class-wide
// state of the bridge as a new process has it, and ways to reach the toolbar of a window.

#include <QFile>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "WindowTestSupport.h"
#include "mainwindow/CocoaToolBar.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ToolbarAutosave.h"
#include "platform/toolbar/ToolbarView.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Window.h"
#include "support/TempTree.h"

namespace toolbar_test {

using platform::objc::Id;
using platform::objc::Send;

inline const QString kAuto = QStringLiteral("My Open Toolbar Item");
inline const QString kDelete = QStringLiteral("My Save Toolbar Item");
inline const QString kSelect = QStringLiteral("My Save As Toolbar Item");
inline const QString kFinder = QStringLiteral("My Export Toolbar Item");
inline const QString kStop = QStringLiteral("My Anvsy Toolbar Item");
inline const QString kClear = QStringLiteral("My Page Setup Toolbar Item");
inline const QString kSpace = QStringLiteral("NSToolbarSpaceItem");
inline const QString kFlexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");

inline const QStringList kDefaultArrangement{kAuto, kDelete, kSpace, kSelect, kFinder, kSpace, kStop, kSpace, kClear};

// Each test starts as a new process would: a home folder of its own, the built bundle's pictures, scripted
// dialogs, and no classes registered yet.
class ToolbarFixture : public ::testing::Test {
 protected:
  ToolbarFixture() : home_(tree_) { CocoaToolBar::ResetForTesting(); }
  ~ToolbarFixture() override { CocoaToolBar::ResetForTesting(); }

  QString PreferencePath() const { return platform::ApplicationPreferencesFile()->NativePath(); }
  void WritePreferences(const QByteArray& content) const {
    tree_.File(QStringLiteral("home/Library/Preferences/com.TAVONSoftwareJP.Uninstaller.plist"), content);
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  window_test::ScopedBundle bundle_;
  platform::ScopedScriptedDialogs dialogs_;
};

inline Id ToolbarOf(platform::Window& window) { return Send(platform::objc::WindowHandle(window), "toolbar").ToId(); }

inline platform::objc::ToolbarObject& Native(const Id& toolbar) {
  return platform::objc::Self<platform::objc::ToolbarObject>(toolbar);
}

inline platform::ToolbarView* ViewOf(platform::Window& window) { return Native(ToolbarOf(window)).View(); }

inline Id ItemNamed(platform::Window& window, const QString& identifier) {
  for (const Id& item : Native(ToolbarOf(window)).Items()) {
    if (Send(item, "itemIdentifier").ToText() == identifier) return item;
  }
  return nullptr;
}

inline Id ControlOf(platform::Window& window, const QString& identifier) {
  return Send(ItemNamed(window, identifier), "view").ToId();
}

inline QString ClassNameOf(const Id& object) {
  return platform::objc::StringFromClass(platform::objc::AsClass(Send(object, "class").ToId()));
}

// A menu item or a one-segment control carrying a tag, as a click would send them.
inline Id MenuItemWithTag(qint64 tag) {
  const Id item = Send(Send(platform::objc::ClassNamed(QStringLiteral("NSMenuItem")), "alloc").ToId(), "init").ToId();
  Send(item, "setTag:", {tag});
  return item;
}

inline Id ControlWithTag(qint64 tag) {
  const Id control =
      Send(Send(platform::objc::ClassNamed(QStringLiteral("NSSegmentedControl")), "alloc").ToId(), "init").ToId();
  Send(control, "setSegmentCount:", {1});
  Send(Send(control, "cell").ToId(), "setTag:forSegment:", {tag, 0});
  return control;
}

// Clicks the item's toolbar button as the user does and lets the run that it starts end. False when there is
// no such button, it is disabled, or the run does not end.
inline bool ClickAndWait(Window1& window, const QString& identifier) {
  QToolButton* button = ViewOf(window)->ButtonFor(ItemNamed(window, identifier));
  if (button == nullptr || !button->isEnabled()) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  if (!window_test::WaitFor([&] { return window_test::RunEnded(window); })) return false;
  window_test::Settle();
  return true;
}

}  // namespace toolbar_test
