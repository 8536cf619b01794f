/*
 * Defines the toolbar item, toolbar and window classes and implements ToolbarObject, which holds a
 * toolbar's arrangement of items. The flow starts when a window handle receives setToolbar:. That
 * builds a ToolbarView and calls Load, which takes the autosaved arrangement or the delegate's
 * defaults and gets each item from the delegate. Each later change to the arrangement or the
 * display mode rebuilds the view and schedules a save. The save runs after the current handler and
 * writes only when the configuration differs from the last one saved. A window's handle is found
 * again through a HandleHolder child of its native widget, and ToolbarObject's methods assert that
 * they run on the main thread.
 */
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "platform/system/Scheduler.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ObjcNative.h"
#include "platform/toolbar/ToolbarAutosave.h"
#include "platform/toolbar/ToolbarView.h"
#include "platform/ui/Window.h"

namespace platform::objc {

// MakeItem answers these two identifiers itself; the delegate is never asked for them.
QString ToolbarSpaceItemIdentifier() { return QStringLiteral("NSToolbarSpaceItem"); }
QString ToolbarFlexibleSpaceItemIdentifier() { return QStringLiteral("NSToolbarFlexibleSpaceItem"); }

// --- NSToolbarItem ---------------------------------------------------------------------------------------

Id ToolbarItemObject::MenuForm() {
  // The form is made once and cached. After that, label changes reach it only through setLabel:.
  if (menuForm_ == nullptr) {
    menuForm_ = ClassFromString(QStringLiteral("NSMenuItem"))->CreateInstance();
    Self<MenuItemObject>(menuForm_).title = label;
  }
  return menuForm_;
}

namespace {

// A pointer-to-member template, so each plain getter is a single table entry that turns the field
// into a Value.
template <auto Member>
Value GetItemField(const Id& self, const Sel&, Arguments) {
  return Self<ToolbarItemObject>(self).*Member;
}

void DefineToolbarItemClass() {
  DefineNativeClass(
      "NSToolbarItem", "NSObject", &Make<ToolbarItemObject>,
      {
          {"initWithItemIdentifier:", "@@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarItemObject>(self).identifier = args[0].ToText();
             return self;
           }},
          {"itemIdentifier", "@@:", &GetItemField<&ToolbarItemObject::identifier>},
          {"label", "@@:", &GetItemField<&ToolbarItemObject::label>},
          {"setLabel:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             auto& item = Self<ToolbarItemObject>(self);
             // A menu form that still carries the old label follows the new one.
             auto form = As<MenuItemObject>(item.MenuForm());
             if (form->title == item.label) form->title = args[0].ToText();
             item.label = args[0].ToText();
             return {};
           }},
          {"paletteLabel", "@@:", &GetItemField<&ToolbarItemObject::paletteLabel>},
          {"setPaletteLabel:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarItemObject>(self).paletteLabel = args[0].ToText();
             return {};
           }},
          {"toolTip", "@@:", &GetItemField<&ToolbarItemObject::toolTip>},
          {"setToolTip:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarItemObject>(self).toolTip = args[0].ToText();
             return {};
           }},
          {"view", "@@:", &GetItemField<&ToolbarItemObject::view>},
          {"setView:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarItemObject>(self).view = args[0].ToId();
             return {};
           }},
          // An item with a control passes its target and action on to the control, which sends the clicks.
          {"target", "@@:", &GetItemField<&ToolbarItemObject::target>},
          {"setTarget:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             auto& item = Self<ToolbarItemObject>(self);
             item.target = args[0].ToId();
             // The target goes on to the view only if the view answers setTarget:; otherwise it
             // stays on the item alone. setAction: below follows the same rule.
             if (RespondsToSelector(item.view, SelRegisterName("setTarget:")))
               Send(item.view, "setTarget:", {item.target});
             return {};
           }},
          {"action", ":@:", &GetItemField<&ToolbarItemObject::action>},
          {"setAction:", "v@::",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             auto& item = Self<ToolbarItemObject>(self);
             item.action = args[0].ToSel();
             if (RespondsToSelector(item.view, SelRegisterName("setAction:")))
               Send(item.view, "setAction:", {item.action});
             return {};
           }},
          {"menuFormRepresentation", "@@:",
           [](const Id& self, const Sel&, Arguments) -> Value { return Self<ToolbarItemObject>(self).MenuForm(); }},
          {"image", "@@:", &GetItemField<&ToolbarItemObject::image>},
          {"setImage:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarItemObject>(self).image = args[0].ToId();
             return {};
           }},
          {"tag", "q@:", &GetItemField<&ToolbarItemObject::tag>},
          {"setTag:", "v@:q",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarItemObject>(self).tag = args[0].ToInteger();
             return {};
           }},
          {"isEnabled", "c@:", &GetItemField<&ToolbarItemObject::enabled>},
          {"setEnabled:", "v@:c",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarItemObject>(self).enabled = args[0].ToBool();
             return {};
           }},
      });
}

// --- NSToolbar -------------------------------------------------------------------------------------------

QStringList IdentifierList(const Value& answer) {
  // An answer that is not an array gives an empty list through ArrayItems. Entries that turn into
  // empty text are skipped, so an answer of "a", none, "b" gives "a", "b".
  QStringList identifiers;
  for (const Value& value : ArrayItems(answer.ToId())) {
    if (!value.ToText().isEmpty()) identifiers << value.ToText();
  }
  return identifiers;
}

void DefineToolbarClass() {
  DefineNativeClass(
      "NSToolbar", "NSObject", &Make<ToolbarObject>,
      {
          {"initWithIdentifier:", "@@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarObject>(self).identifier = args[0].ToText();
             return self;
           }},
          {"identifier",
           "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<ToolbarObject>(self).identifier; }},
          {"allowsUserCustomization", "c@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             return Self<ToolbarObject>(self).allowsUserCustomization;
           }},
          {"setAllowsUserCustomization:", "v@:c",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarObject>(self).allowsUserCustomization = args[0].ToBool();
             return {};
           }},
          {"autosavesConfiguration", "c@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             return Self<ToolbarObject>(self).autosavesConfiguration;
           }},
          {"setAutosavesConfiguration:", "v@:c",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarObject>(self).autosavesConfiguration = args[0].ToBool();
             return {};
           }},
          {"displayMode", "Q@:",
           [](const Id& self, const Sel&, Arguments) -> Value { return Self<ToolbarObject>(self).DisplayMode(); }},
          {"setDisplayMode:", "v@:Q",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             // SetDisplayMode does the range check, the rebuild and the save.
             Self<ToolbarObject>(self).SetDisplayMode(args[0].ToInteger());
             return {};
           }},
          {"delegate",
           "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<ToolbarObject>(self).delegate; }},
          {"setDelegate:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarObject>(self).delegate = args[0].ToId();
             return {};
           }},
          {"items", "@@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             const auto& items = Self<ToolbarObject>(self).Items();
             // A new immutable array built from the current items, so later changes to the
             // arrangement do not show in it and it cannot be added to.
             return MakeArray(std::vector<Value>(items.begin(), items.end()), false);
           }},
          {"visibleItems", "@@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             const auto items = Self<ToolbarObject>(self).VisibleItems();
             return MakeArray(std::vector<Value>(items.begin(), items.end()), false);
           }},
          {"insertItemWithItemIdentifier:atIndex:", "v@:@q",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             // The index is narrowed to int here; InsertItem checks its bounds.
             Self<ToolbarObject>(self).InsertItem(args[0].ToText(), static_cast<int>(args[1].ToInteger()));
             return {};
           }},
          {"removeItemAtIndex:", "v@:q",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ToolbarObject>(self).RemoveItem(static_cast<int>(args[0].ToInteger()));
             return {};
           }},
          {"validateVisibleItems", "v@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             // These calls do nothing for a toolbar that has no view, as before it is given to a
             // window.
             if (ToolbarView* view = Self<ToolbarObject>(self).View()) view->ValidateVisibleItems();
             return {};
           }},
          {"runCustomizationPalette:", "v@:@",
           [](const Id& self, const Sel&, Arguments) -> Value {
             if (ToolbarView* view = Self<ToolbarObject>(self).View()) view->RunCustomizationPalette();
             return {};
           }},
      });
}

// --- NSWindow --------------------------------------------------------------------------------------------

void SetWindowToolbar(WindowObject& handle, const Id& toolbar) {
  // The same toolbar again, or a handle whose native widget is gone, changes nothing.
  if (handle.toolbar == toolbar || handle.native == nullptr) return;
  // Deleting the old view clears that toolbar's QPointer, so the old toolbar stops rebuilding and
  // View() answers null for it.
  if (auto old = As<ToolbarObject>(handle.toolbar)) delete old->View();
  handle.toolbar = toolbar;
  auto object = As<ToolbarObject>(toolbar);
  // Setting none clears the toolbar, after the old view has been deleted.
  if (object == nullptr) return;
  auto* view = new ToolbarView(object, *handle.window);
  // The view is attached before Load, so Load's Rebuild draws the loaded items. Load does nothing
  // for a toolbar that was loaded before, such as one moved to another window.
  object->SetView(view);
  handle.window->SetToolBar(view);
  object->Load();
}

void DefineWindowClass() {
  DefineNativeClass(
      "NSWindow", "NSObject", &Make<WindowObject>,
      {
          {"toolbar",
           "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<WindowObject>(self).toolbar; }},
          {"setToolbar:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             SetWindowToolbar(Self<WindowObject>(self), args[0].ToId());
             return {};
           }},
      });
}

// Keeps a window's handle with its native window, so the handle goes when the window goes.
class HandleHolder : public QObject {
 public:
  // Parented to the native widget, so Qt deletes the holder with the widget, and the holder's
  // reference to the handle goes with it.
  HandleHolder(QWidget* native, Id handle) : QObject(native), handle_(std::move(handle)) {}
  const Id& Handle() const { return handle_; }

 private:
  Id handle_;
};

}  // namespace

void DefineToolbarClasses() {
  DefineToolbarItemClass();
  DefineToolbarClass();
  DefineWindowClass();
}

Id WindowHandle(platform::Window& window) {
  AssertMainThread("WindowHandle");
  QWidget* native = window.NativeHandle();
  // Only direct children are searched. The holder is made one of them below, so the same window
  // keeps answering the same handle.
  for (QObject* child : native->children()) {
    if (auto* holder = dynamic_cast<HandleHolder*>(child)) return holder->Handle();
  }
  Id handle = ClassFromString(QStringLiteral("NSWindow"))->CreateInstance();
  Self<WindowObject>(handle).window = &window;
  Self<WindowObject>(handle).native = native;
  // The holder keeps the handle alive for as long as the widget lives; the returned Id shares it.
  new HandleHolder(native, handle);
  return handle;
}

// --- The toolbar's arrangement ---------------------------------------------------------------------------

ToolbarObject::~ToolbarObject() {
  // A save that is scheduled but has not run yet is written here, because the timer's weak pointer
  // would find nothing once the toolbar is gone.
  if (savePending_) SaveNow();
}

void ToolbarObject::SetDisplayMode(qint64 mode) {
  AssertMainThread("ToolbarObject::SetDisplayMode");
  // Setting the current mode again does nothing, so it causes neither a rebuild nor a save.
  if (mode < 0 || mode > 3 || mode == displayMode_) return;
  displayMode_ = mode;
  if (ToolbarView* view = View()) view->Rebuild();
  Save();
}

QStringList ToolbarObject::ItemIdentifiers() const {
  AssertMainThread("ToolbarObject::ItemIdentifiers");
  QStringList identifiers;
  for (const Id& item : items_) identifiers << Self<ToolbarItemObject>(item).identifier;
  return identifiers;
}

std::vector<Id> ToolbarObject::VisibleItems() const {
  AssertMainThread("ToolbarObject::VisibleItems");
  ToolbarView* view = View();
  std::vector<Id> visible;
  for (const Id& item : items_) {
    // Without a view, every item counts as visible.
    if (view == nullptr || !view->IsOverflowed(item)) visible.push_back(item);
  }
  return visible;
}

QStringList ToolbarObject::AllowedItemIdentifiers() {
  AssertMainThread("ToolbarObject::AllowedItemIdentifiers");
  // A delegate that does not answer the message gives an empty list, as no delegate does.
  if (!RespondsToSelector(delegate, SelRegisterName("toolbarAllowedItemIdentifiers:"))) return {};
  return IdentifierList(Send(delegate, "toolbarAllowedItemIdentifiers:", {shared_from_this()}));
}

QStringList ToolbarObject::DefaultItemIdentifiers() {
  AssertMainThread("ToolbarObject::DefaultItemIdentifiers");
  if (!RespondsToSelector(delegate, SelRegisterName("toolbarDefaultItemIdentifiers:"))) return {};
  return IdentifierList(Send(delegate, "toolbarDefaultItemIdentifiers:", {shared_from_this()}));
}

Id ToolbarObject::MakeItem(const QString& itemIdentifier, bool willBeInserted) {
  AssertMainThread("ToolbarObject::MakeItem");
  const bool space = itemIdentifier == ToolbarSpaceItemIdentifier();
  if (space || itemIdentifier == ToolbarFlexibleSpaceItemIdentifier()) {
    Id item = ClassFromString(QStringLiteral("NSToolbarItem"))->CreateInstance();
    auto& native = Self<ToolbarItemObject>(item);
    native.identifier = itemIdentifier;
    // Space items get fixed palette labels here and no label of their own.
    native.paletteLabel = space ? QStringLiteral("スペース") : QStringLiteral("フレキシブルスペース");
    return item;
  }
  const Sel itemFor = SelRegisterName("toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:");
  // Without the delegate method the answer is none, and an answer that is not a toolbar item is
  // also turned into none.
  if (!RespondsToSelector(delegate, itemFor)) return nullptr;
  Id item = Send(delegate, itemFor, {shared_from_this(), itemIdentifier, willBeInserted}).ToId();
  return As<ToolbarItemObject>(item) != nullptr ? item : nullptr;
}

// An item the user puts into a live toolbar is a new control, enabled as made; its command may be disabled,
// so it takes the state its menu form validates to, as the buttons already there show theirs.
Id ToolbarObject::MakeItemForUser(const QString& itemIdentifier) {
  Id item = MakeItem(itemIdentifier, true);
  if (item != nullptr) TakeCommandState(item);
  return item;
}

bool ToolbarObject::InsertItem(const QString& itemIdentifier, int index) {
  AssertMainThread("ToolbarObject::InsertItem");
  // An index equal to the count appends. With 3 items, index 3 appends and index 4 is rejected.
  if (index < 0 || index > static_cast<int>(items_.size())) return false;
  Id item = MakeItemForUser(itemIdentifier);
  if (item == nullptr) return false;
  items_.insert(items_.begin() + index, item);
  ArrangementChanged();
  return true;
}

void ToolbarObject::RemoveItem(int index) {
  AssertMainThread("ToolbarObject::RemoveItem");
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  items_.erase(items_.begin() + index);
  ArrangementChanged();
}

void ToolbarObject::MoveItem(int from, int to) {
  AssertMainThread("ToolbarObject::MoveItem");
  const int count = static_cast<int>(items_.size());
  // The item is erased first and then inserted into the shorter vector, so it ends up at index to.
  // For example, moving 0 to 2 turns a, b, c into b, c, a.
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  Id item = items_[static_cast<std::size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, item);
  ArrangementChanged();
}

void ToolbarObject::SetItemIdentifiers(const QStringList& identifiers) {
  AssertMainThread("ToolbarObject::SetItemIdentifiers");
  // Identifiers that make no item are dropped. A duplicate identifier makes a separate item each
  // time.
  items_.clear();
  for (const QString& itemIdentifier : identifiers) {
    if (Id item = MakeItemForUser(itemIdentifier)) items_.push_back(item);
  }
  ArrangementChanged();
}

void ToolbarObject::Load() {
  AssertMainThread("ToolbarObject::Load");
  if (loaded_) return;
  std::optional<ToolbarConfiguration> saved;
  // Only an autosaving toolbar reads a saved configuration. The display mode and the identifiers
  // are taken from it separately, and missing identifiers fall back to the delegate's defaults.
  if (autosavesConfiguration) saved = ReadToolbarConfiguration(identifier);
  if (saved && saved->displayMode) displayMode_ = *saved->displayMode;
  const QStringList identifiers = saved && saved->itemIdentifiers ? *saved->itemIdentifiers : DefaultItemIdentifiers();
  items_.clear();
  for (const QString& itemIdentifier : identifiers) {
    // MakeItem is used here instead of MakeItemForUser, so loaded items keep the state they were
    // made with.
    if (Id item = MakeItem(itemIdentifier, true)) items_.push_back(item);
  }
  // loaded_ must be set before Save can do anything. saved_ starts as the loaded state, so a
  // toolbar that nobody changes writes nothing.
  loaded_ = true;
  saved_ = Configuration();
  if (ToolbarView* view = View()) view->Rebuild();
}

void ToolbarObject::SetView(ToolbarView* view) {
  AssertMainThread("ToolbarObject::SetView");
  view_ = view;
}
ToolbarView* ToolbarObject::View() const {
  AssertMainThread("ToolbarObject::View");
  // The cast holds because view_ is written only by SetView, which takes a ToolbarView.
  return static_cast<ToolbarView*>(view_.data());
}

void ToolbarObject::ArrangementChanged() {
  if (ToolbarView* view = View()) view->Rebuild();
  Save();
}

ToolbarConfiguration ToolbarObject::Configuration() const { return {displayMode_, ItemIdentifiers()}; }

// Changes are written once the handler that made them has ended, so a mode that is set and set back at
// once writes nothing, and a toolbar nobody changed leaves the preference file alone.
void ToolbarObject::Save() {
  // A save that is already pending is not scheduled twice; the single run writes the state as it
  // is by then.
  if (!autosavesConfiguration || !loaded_ || identifier.isEmpty() || savePending_) return;
  savePending_ = true;
  // Without an application object there is no event loop to defer to, so the save is written at
  // once.
  if (QCoreApplication::instance() == nullptr) {
    SaveNow();
    return;
  }
  // A weak pointer, so the timer does not keep the toolbar alive; the destructor handles a toolbar
  // that is gone before the timer fires.
  std::weak_ptr<Object> weak = weak_from_this();
  QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
    if (auto toolbar = As<ToolbarObject>(weak.lock())) {
      // The flag is checked again because the destructor or another SaveNow may already have
      // written.
      if (toolbar->savePending_) toolbar->SaveNow();
    }
  });
}

void ToolbarObject::SaveNow() {
  // The flag is cleared first, so the next change can schedule a save even if this write fails.
  savePending_ = false;
  const ToolbarConfiguration current = Configuration();
  if (current == saved_) return;
  // saved_ moves on only after a successful write, so a failed write is tried again after the next
  // change.
  if (WriteToolbarConfiguration(identifier, current)) saved_ = current;
}

}  // namespace platform::objc
