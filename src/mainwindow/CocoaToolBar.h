#pragma once

#include <QString>
#include <functional>

#include "platform/toolbar/Objc.h"

namespace platform {
class Window;
}

// Gives the main window its toolbar: a toolbar object with a delegate and an action target, two classes
// registered at run time whose methods are the routines below, and the six command items, each a
// one-segment control with a picture, a label, a tool tip, a menu form and its command tag. Clicks go to
// the window's click handler, menu-form validation to its validation handler. The bridge keeps its state
// class-wide; an instance is made only to build the toolbar and is dropped at once.
class CocoaToolBar {
 public:
  using ActionDelegate = std::function<void(const platform::objc::Id& sender)>;
  using ActionDelegate1 = std::function<bool(const platform::objc::Id& menuItem)>;

  CocoaToolBar(platform::Window& window, ActionDelegate handler, ActionDelegate1 handler1);
  void SetToolbar(platform::Window& window);

  static QString AutoToolbarItemIdentifier;
  static QString DeleteToolbarItemIdentifier;
  static QString SelectToolbarItemIdentifier;
  static QString FinderToolbarItemIdentifier;
  static QString StopToolbarItemIdentifier;
  static QString ClearToolbarItemIdentifier;
  static ActionDelegate ActionHandler;
  static ActionDelegate1 ActionHandler1;
  static platform::objc::Id TargetInstance;

  static platform::objc::Id makeDelegate();
  static platform::objc::Id makeTarget(const QString& className);
  static platform::objc::Id setToolItemSCbutton(const QString& identifier, const QString& paletteLabel,
                                                const QString& label, const QString& toolTip, const QString& symbolName,
                                                const QString& imageName, const QString& extension, qint64 tag);
  static platform::objc::Id iconImage(const QString& symbolName, const QString& imageName, const QString& extension);
  static platform::objc::Id makeMenuDummy();

  // The routines behind the registered classes' methods.
  static platform::objc::Id toolbarAllowedItemIdentifiers(const platform::objc::Id& toolbar);
  static platform::objc::Id toolbarDefaultItemIdentifiers(const platform::objc::Id& toolbar);
  static platform::objc::Id toolbarSelectableItemIdentifiers(const platform::objc::Id& toolbar);
  static platform::objc::Id toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(const platform::objc::Id& toolbar,
                                                                                  const QString& identifier,
                                                                                  bool willBeInserted);
  static void actionEvent(const platform::objc::Id& sender);
  static bool validateToolbarItem(const platform::objc::Id& item);
  static bool validateMenuItem(const platform::objc::Id& menuItem);

  // Tests: the class-wide state as a new process has it, with the classes registered at run time forgotten.
  static void ResetForTesting();
};
