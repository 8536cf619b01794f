/*
 * Builds the main window's toolbar through the Objective-C runtime. Two NSObject subclasses are
 * registered at run time: a delegate whose methods list the item identifiers and build each item,
 * and a target whose methods forward clicks and menu validation to the two stored handlers. The
 * constructor stores the handlers and calls SetToolbar, which makes the toolbar and a delegate
 * instance and hands the toolbar to the window. AppKit then calls back through the entry points
 * below into the static routines. The six items come from one table, so the allowed list, the
 * lookup and the built items agree, and all state is static and shared.
 */
#include "mainwindow/CocoaToolBar.h"

#include <QSet>
#include <span>

#include "platform/toolbar/ObjcAppKit.h"
#include "platform/ui/Dialogs.h"
#include "shared/Globals.h"
#include "shared/NSGlobals.h"

using platform::objc::Arguments;
using platform::objc::ClassNamed;
using platform::objc::ClassRef;
using platform::objc::Id;
using platform::objc::IMP;
using platform::objc::Sel;
using platform::objc::SelRegisterName;
using platform::objc::Send;
using platform::objc::Value;

// These texts are only keys: labels and pictures come from the item table below. With the
// configuration autosaved, a saved arrangement refers to the items by these texts.
QString CocoaToolBar::AutoToolbarItemIdentifier = QStringLiteral("My Open Toolbar Item");
QString CocoaToolBar::DeleteToolbarItemIdentifier = QStringLiteral("My Save Toolbar Item");
QString CocoaToolBar::SelectToolbarItemIdentifier = QStringLiteral("My Save As Toolbar Item");
QString CocoaToolBar::FinderToolbarItemIdentifier = QStringLiteral("My Export Toolbar Item");
QString CocoaToolBar::StopToolbarItemIdentifier = QStringLiteral("My Anvsy Toolbar Item");
QString CocoaToolBar::ClearToolbarItemIdentifier = QStringLiteral("My Page Setup Toolbar Item");
// Each constructor replaces the previous handlers. Until one is set, clicks do nothing and menu
// forms are refused.
CocoaToolBar::ActionDelegate CocoaToolBar::ActionHandler;
CocoaToolBar::ActionDelegate1 CocoaToolBar::ActionHandler1;
// The one target instance, shared by every item; it stays null until a registration of the target
// class succeeds.
Id CocoaToolBar::TargetInstance;

namespace {

// The entry points of the registered methods: each calls its routine with the message's arguments.
Value AllowedEntry(const Id&, const Sel&, Arguments args) {
  return CocoaToolBar::toolbarAllowedItemIdentifiers(args[0].ToId());
}
Value DefaultEntry(const Id&, const Sel&, Arguments args) {
  return CocoaToolBar::toolbarDefaultItemIdentifiers(args[0].ToId());
}
Value SelectableEntry(const Id&, const Sel&, Arguments args) {
  return CocoaToolBar::toolbarSelectableItemIdentifiers(args[0].ToId());
}
// The arguments follow the selector's parts: the toolbar, the identifier, then the insertion flag.
Value ItemEntry(const Id&, const Sel&, Arguments args) {
  return CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(args[0].ToId(), args[1].ToText(),
                                                                             args[2].ToBool());
}
Value ActionEntry(const Id&, const Sel&, Arguments args) {
  CocoaToolBar::actionEvent(args[0].ToId());
  return {};
}
Value ValidateToolbarItemEntry(const Id&, const Sel&, Arguments args) {
  return CocoaToolBar::validateToolbarItem(args[0].ToId());
}
Value ValidateMenuItemEntry(const Id&, const Sel&, Arguments args) {
  return CocoaToolBar::validateMenuItem(args[0].ToId());
}

// One method to add: the selector, its Objective-C type encoding and the entry point. In "@@:@@c"
// the first "@" is the returned object, "@:" the receiver and selector, and the rest the
// arguments, "c" being a BOOL.
struct MethodRow {
  const char* selector;
  const char* types;
  IMP imp;
};

// The same rows also serve, on a later build, to check that a class already under the name is this
// one.
const MethodRow kDelegateMethods[] = {
    {"toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:", "@@:@@c", &ItemEntry},
    {"toolbarAllowedItemIdentifiers:", "@@:@", &AllowedEntry},
    {"toolbarDefaultItemIdentifiers:", "@@:@", &DefaultEntry},
    {"toolbarSelectableItemIdentifiers:", "@@:@", &SelectableEntry},
};

// Both validations return a BOOL, hence the leading "c" in their encodings.
const MethodRow kTargetMethods[] = {
    {"action:", "@@:@", &ActionEntry},
    {"validateToolbarItem:", "c@:@", &ValidateToolbarItemEntry},
    {"validateMenuItem:", "c@:@", &ValidateMenuItemEntry},
};

// The identifier points at the static string rather than holding a copy, so the table follows the
// definitions above.
struct ItemRow {
  const QString* identifier;
  QString label;
  QString toolTip;
  QString symbol;
  qint64 tag;
};

// The index must stay below kItemCount, and kItemCount must equal the number of rows here.
const ItemRow& ItemTable(std::size_t index) {
  static const ItemRow rows[] = {
      {&CocoaToolBar::AutoToolbarItemIdentifier, QStringLiteral("自動で取得"),
       QStringLiteral("アイテムを自動で取得します"), QStringLiteral("play.circle"), 601},
      {&CocoaToolBar::DeleteToolbarItemIdentifier, QStringLiteral("ゴミ箱に移動"),
       QStringLiteral("チェックされたアイテムをゴミ箱に移動します"), QStringLiteral("trash"), 602},
      {&CocoaToolBar::SelectToolbarItemIdentifier, QStringLiteral("指定場所を探す"),
       QStringLiteral("場所を指定してアイテムを探します"), QStringLiteral("magnifyingglass"), 603},
      {&CocoaToolBar::FinderToolbarItemIdentifier, QStringLiteral("Finderに表示"), QStringLiteral("Finderに表示します"),
       QStringLiteral("arrowshape.turn.up.left"), 604},
      {&CocoaToolBar::StopToolbarItemIdentifier, QStringLiteral("中止"), QStringLiteral("処理を中止します"),
       QStringLiteral("stop.circle"), 605},
      {&CocoaToolBar::ClearToolbarItemIdentifier, QStringLiteral("リストをクリア"),
       QStringLiteral("リストをクリアします"), QStringLiteral("xmark.square"), 606},
  };
  return rows[index];
}
constexpr std::size_t kItemCount = 6;

// Names whose registration failed. The failure was shown once; asking for the class again answers none.
QSet<QString>& FailedClassNames() {
  static QSet<QString> names;
  return names;
}

// True only when the class exists and, for every row, its own method for the selector is exactly
// this file's entry point; a class of the same name with other methods is not taken for this one.
bool HasTheseMethods(const ClassRef& cls, std::span<const MethodRow> methods) {
  if (cls == nullptr) return false;
  for (const MethodRow& row : methods) {
    if (cls->OwnInstanceMethod(SelRegisterName(row.selector)) != row.imp) return false;
  }
  return true;
}

// Registers a subclass of NSObject under the name with the methods, and answers its one instance.
Id RegisterClass(const QString& name, std::span<const MethodRow> methods) {
  // A name that failed once answers none at once, so the error box is not shown again on every
  // later build.
  if (FailedClassNames().contains(name)) return nullptr;
  const QByteArray cName = name.toUtf8();
  // Allocating a class pair answers none when the name is already taken, as on a second build in
  // the same process.
  ClassRef cls = platform::objc::AllocateClassPair(platform::objc::ClassFromString(QStringLiteral("NSObject")),
                                                   cName.constData(), 0);
  platform::objc::RegisterClassPair(cls);
  if (cls == nullptr && HasTheseMethods(platform::objc::ClassFromString(name), methods)) {
    // The toolbar is built again in the same process: the class registered the first time is this one.
    cls = platform::objc::ClassFromString(name);
  } else {
    // Methods are added in row order; the first refusal records the name, shows the message and
    // answers none, so no instance is made.
    for (const MethodRow& row : methods) {
      if (!platform::objc::ClassAddMethod(cls, SelRegisterName(row.selector), row.imp, row.types)) {
        FailedClassNames().insert(name);
        platform::MsgBox(QStringLiteral("error."));
        return nullptr;
      }
    }
  }
  // Each call makes a new instance, so each built toolbar gets its own delegate object.
  return Send(Send(cls, "alloc").ToId(), "init").ToId();
}

Id NewMutableArray(const QStringList& texts) {
  // An autoreleased empty array, filled with the texts in their given order.
  Id array = Send(ClassNamed(QStringLiteral("NSMutableArray")), "array").ToId();
  for (const QString& text : texts) Send(array, "addObject:", {text});
  return array;
}

// Identifiers are matched without regard to case, so "my open toolbar item" finds the first row.
bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

CocoaToolBar::CocoaToolBar(platform::Window& window, ActionDelegate handler, ActionDelegate1 handler1) {
  ActionHandler = std::move(handler);
  ActionHandler1 = std::move(handler1);
  SetToolbar(window);
}

// The release comes last, once the window holds the toolbar, so the window's reference is what
// keeps it alive. A fresh delegate is made for every call.
void CocoaToolBar::SetToolbar(platform::Window& window) {
  const Id toolbar = Send(Send(ClassNamed(QStringLiteral("NSToolbar")), "alloc").ToId(),
                          "initWithIdentifier:", {QStringLiteral("MySampleToolbar")})
                         .ToId();
  Send(toolbar, "setAllowsUserCustomization:", {true});
  Send(toolbar, "setAutosavesConfiguration:", {true});
  Send(toolbar, "setDisplayMode:", {1});
  Send(toolbar, "setDelegate:", {makeDelegate()});
  Send(platform::objc::WindowHandle(window), "setToolbar:", {toolbar});
  Send(toolbar, "release");
}

Id CocoaToolBar::makeDelegate() { return RegisterClass(QStringLiteral("myNSToolbarDelegate"), kDelegateMethods); }

// The first successful call registers a class under the given name, which is the identifier of
// whichever item is built first, and its instance then serves every item; later names are ignored.
// A failed registration leaves the cache null, so the next call tries again under its own name.
Id CocoaToolBar::makeTarget(const QString& className) {
  if (TargetInstance != nullptr) return TargetInstance;
  Id instance = RegisterClass(className, kTargetMethods);
  if (instance != nullptr) TargetInstance = instance;
  return instance;
}

Id CocoaToolBar::setToolItemSCbutton(const QString& identifier, const QString& paletteLabel, const QString& label,
                                     const QString& toolTip, const QString& symbolName, const QString& imageName,
                                     const QString& extension, qint64 tag) {
  // The picture is fetched first; the control shows it in one 36-point segment of a 40 by 24
  // frame.
  const Id image = iconImage(symbolName, imageName, extension);

  const NSGlobals::NSRect frame = NSGlobals::NSMakeRect(0, 0, 40, 24);
  const Id control = Send(Send(ClassNamed(QStringLiteral("NSSegmentedControl")), "alloc").ToId(),
                          "initWithFrame:", {platform::objc::Rect{frame.x, frame.y, frame.width, frame.height}})
                         .ToId();
  Send(control, "setSegmentCount:", {1});
  Send(control, "setImage:forSegment:", {image, 0});
  Send(control, "setWidth:forSegment:", {36.0, 0});
  Send(control, "setSelected:forSegment:", {false, 0});

  const Id cell = Send(control, "cell").ToId();
  // The tag goes both on the segment and on the menu form, so either route carries the same
  // command tag.
  Send(cell, "setTag:forSegment:", {tag, 0});
  Send(cell, "setMenu:forSegment:", {makeMenuDummy(), 0});

  const Id item =
      Send(Send(ClassNamed(QStringLiteral("NSToolbarItem")), "alloc").ToId(), "initWithItemIdentifier:", {identifier})
          .ToId();
  Send(item, "setLabel:", {label});
  Send(item, "setPaletteLabel:", {paletteLabel});
  Send(item, "setToolTip:", {toolTip});

  // The menu form is what the toolbar shows when the item is displayed as text or overflows. It
  // gets the same target, action and tag as the button, but no picture, and its validation goes
  // through validateMenuItem.
  const Id menuForm = Send(item, "menuFormRepresentation").ToId();
  Send(menuForm, "setTarget:", {makeTarget(identifier)});
  Send(menuForm, "setAction:", {SelRegisterName("action:")});
  Send(menuForm, "setTag:", {tag});
  Send(menuForm, "setImage:", {nullptr});

  // The item holds the control as its view, so this file's own reference is released afterwards.
  // The item itself is returned to AppKit as made.
  Send(item, "setView:", {control});
  Send(item, "setTarget:", {makeTarget(identifier)});
  Send(item, "setAction:", {SelRegisterName("action:")});
  Send(control, "release");
  return item;
}

// When gBigSur is set, the system symbol is tried first, then a bundled image under the symbol's
// name. Only when both answer none does the older path run: an extension makes a file name,
// "trash" with "png" giving "trash.png", and marks the picture as a template so it takes the
// toolbar's tint. With no extension, the name is used as it is and the picture is left as found.
Id CocoaToolBar::iconImage(const QString& symbolName, const QString& imageName, const QString& extension) {
  const Id images = ClassNamed(QStringLiteral("NSImage"));
  if (Globals::gBigSur) {
    Id image = Send(images, "imageWithSystemSymbolName:accessibilityDescription:", {symbolName, QString()}).ToId();
    if (image == nullptr) image = Send(images, "imageNamed:", {symbolName}).ToId();
    if (image != nullptr) return image;
  }
  if (extension.isEmpty()) return Send(images, "imageNamed:", {imageName}).ToId();
  const Id image = Send(images, "imageNamed:", {imageName + QLatin1Char('.') + extension}).ToId();
  Send(image, "setTemplate:", {true});
  return image;
}

// Each call makes a new menu that holds a single separator.
Id CocoaToolBar::makeMenuDummy() {
  const Id menu = Send(Send(ClassNamed(QStringLiteral("NSMenu")), "alloc").ToId(), "init").ToId();
  Send(menu, "addItem:", {Send(ClassNamed(QStringLiteral("NSMenuItem")), "separatorItem").ToId()});
  return menu;
}

// Every table identifier in table order, followed by the system's space and flexible space: eight
// entries for the customisation palette.
Id CocoaToolBar::toolbarAllowedItemIdentifiers(const Id&) {
  QStringList identifiers;
  for (std::size_t i = 0; i < kItemCount; ++i) identifiers << *ItemTable(i).identifier;
  identifiers << platform::objc::ToolbarSpaceItemIdentifier() << platform::objc::ToolbarFlexibleSpaceItemIdentifier();
  return NewMutableArray(identifiers);
}

// Nine entries: the six items in groups of two, two, one and one, parted by three plain spaces.
Id CocoaToolBar::toolbarDefaultItemIdentifiers(const Id&) {
  const QString space = platform::objc::ToolbarSpaceItemIdentifier();
  return NewMutableArray({AutoToolbarItemIdentifier, DeleteToolbarItemIdentifier, space, SelectToolbarItemIdentifier,
                          FinderToolbarItemIdentifier, space, StopToolbarItemIdentifier, space,
                          ClearToolbarItemIdentifier});
}

Id CocoaToolBar::toolbarSelectableItemIdentifiers(const Id&) { return nullptr; }

// A new item is built on every call from the matching row, with the row's symbol as both the
// symbol and the image name, and "png" as the extension. An identifier not in the table answers
// none.
Id CocoaToolBar::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(const Id&, const QString& identifier, bool) {
  for (std::size_t i = 0; i < kItemCount; ++i) {
    const ItemRow& row = ItemTable(i);
    if (SameText(identifier, *row.identifier)) {
      return setToolItemSCbutton(*row.identifier, row.label, row.label, row.toolTip, row.symbol, row.symbol,
                                 QStringLiteral("png"), row.tag);
    }
  }
  return nullptr;
}

// Without a click handler set, the click is dropped.
void CocoaToolBar::actionEvent(const Id& sender) {
  if (ActionHandler) ActionHandler(sender);
}

bool CocoaToolBar::validateToolbarItem(const Id&) { return false; }

// Menu forms are enabled only as the validation handler answers; with no handler set they stay
// disabled.
bool CocoaToolBar::validateMenuItem(const Id& menuItem) { return ActionHandler1 ? ActionHandler1(menuItem) : false; }

// Clears the handlers and the cached target, and empties the failed names so that registration is
// tried afresh after the classes are forgotten.
void CocoaToolBar::ResetForTesting() {
  ActionHandler = nullptr;
  ActionHandler1 = nullptr;
  TargetInstance = nullptr;
  FailedClassNames().clear();
  platform::objc::ForgetRegisteredClassesForTesting();
}
