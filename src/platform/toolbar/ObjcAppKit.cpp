/*
 * Defines the image, menu, menu item, segmented cell and segmented control classes of the object
 * model. Each class is a table of selector, type encoding and handler, registered through
 * DefineNativeClass. Handlers reach an instance's state through Self<T>, so each class's factory
 * must make the matching object type. The segment messages form one shared table. The cell
 * registers that table, and the control adds it again, so CellOf sends a control's calls on to a
 * cell made on first use. Every change to a segment ends in the cell's Changed hook.
 * DefineAppKitClasses must run before anything looks these classes up.
 */
#include "platform/toolbar/ObjcAppKit.h"

#include "platform/system/Bundle.h"
#include "platform/system/Streams.h"
#include "platform/toolbar/ObjcNative.h"

namespace platform::objc {

namespace {

// Bundle pictures are small; anything larger is not one of them.
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;

// A picture of the bundle by its file name, or by its name without ".png".
Id ImageNamed(const Id& cls, const QString& name) {
  // A missing resources folder or an empty name answers none before any file is read.
  const std::optional<FolderItem> resources = ResourcesFolder();
  if (!resources || name.isEmpty()) return nullptr;
  // The name as given is tried first. A name without a dot also gets a ".png" candidate, so "gear"
  // tries "gear" and then "gear.png", while "gear.tiff" tries only itself.
  QStringList candidates{name};
  if (!name.contains(QLatin1Char('.'))) candidates << name + QStringLiteral(".png");
  for (const QString& candidate : candidates) {
    const std::optional<FolderItem> file = resources->Child(candidate);
    // Each failed candidate moves on to the next rather than ending the lookup. A candidate fails
    // when it is missing, is not a regular file, gives no bytes from a read capped at
    // kMaxPictureBytes, or gives bytes that QImage cannot decode.
    if (!file || !file->IsRegularFile()) continue;
    const std::optional<QByteArray> bytes = ReadRegularFile(*file, kMaxPictureBytes);
    if (!bytes) continue;
    QImage picture = QImage::fromData(*bytes);
    if (picture.isNull()) continue;
    // cls is the class that received imageNamed:, so the instance is made by that class. The
    // stored name is the one asked for, not the candidate that matched.
    Id image = AsClass(cls)->CreateInstance();
    Self<ImageObject>(image).image = std::move(picture);
    Self<ImageObject>(image).name = name;
    return image;
  }
  return nullptr;
}

void DefineImageClass() {
  // The second table holds class methods, whose receiver is the class itself; that is why
  // imageNamed: passes self on as the class to instantiate.
  DefineNativeClass(
      "NSImage", "NSObject", &Make<ImageObject>,
      {
          {"setTemplate:", "v@:c",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<ImageObject>(self).isTemplate = args[0].ToBool();
             return {};
           }},
          {"isTemplate",
           "c@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<ImageObject>(self).isTemplate; }},
          {"name", "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<ImageObject>(self).name; }},
      },
      {
          {"imageNamed:", "@#:@",
           [](const Id& self, const Sel&, Arguments args) -> Value { return ImageNamed(self, args[0].ToText()); }},
          // This desktop has no system symbols.
          {"imageWithSystemSymbolName:accessibilityDescription:", "@#:@@",
           [](const Id&, const Sel&, Arguments) -> Value { return {}; }},
      });
}

// Registers NSMenu, which keeps its items in the order they were added, and NSMenuItem, which only
// stores its fields; nothing here sends an item's action.
void DefineMenuClasses() {
  DefineNativeClass(
      "NSMenu", "NSObject", &Make<MenuObject>,
      {
          {"initWithTitle:", "@@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<MenuObject>(self).title = args[0].ToText();
             // Answering self lets callers use the result of init as the object, as the init
             // messages of the other classes here also do.
             return self;
           }},
          {"title", "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuObject>(self).title; }},
          {"addItem:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             // Anything that is not a menu item, none included, is dropped without notice, so
             // items holds only MenuItemObject handles. The same item added twice appears twice.
             if (As<MenuItemObject>(args[0].ToId()) != nullptr) Self<MenuObject>(self).items.push_back(args[0].ToId());
             return {};
           }},
          {"numberOfItems", "q@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             return static_cast<qint64>(Self<MenuObject>(self).items.size());
           }},
          {"itemAtIndex:", "@@:q",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             const auto& items = Self<MenuObject>(self).items;
             const qint64 index = args[0].ToInteger();
             // Negative and too-large indexes answer none instead of reading past the vector. With
             // three items, both 3 and -1 answer none.
             if (index < 0 || index >= static_cast<qint64>(items.size())) return {};
             return items[static_cast<std::size_t>(index)];
           }},
      });
  DefineNativeClass(
      "NSMenuItem", "NSObject", &Make<MenuItemObject>,
      {
          {"initWithTitle:action:keyEquivalent:", "@@:@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             // Of the three arguments, only the title and the action are stored.
             Self<MenuItemObject>(self).title = args[0].ToText();
             Self<MenuItemObject>(self).action = args[1].ToSel();
             return self;
           }},
          {"title",
           "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuItemObject>(self).title; }},
          {"setTitle:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<MenuItemObject>(self).title = args[0].ToText();
             return {};
           }},
          {"target",
           "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuItemObject>(self).target; }},
          {"setTarget:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<MenuItemObject>(self).target = args[0].ToId();
             return {};
           }},
          {"action",
           ":@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuItemObject>(self).action; }},
          {"setAction:", "v@::",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<MenuItemObject>(self).action = args[0].ToSel();
             return {};
           }},
          {"tag", "q@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuItemObject>(self).tag; }},
          {"setTag:", "v@:q",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<MenuItemObject>(self).tag = args[0].ToInteger();
             return {};
           }},
          {"image",
           "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuItemObject>(self).image; }},
          {"setImage:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<MenuItemObject>(self).image = args[0].ToId();
             return {};
           }},
          {"isSeparatorItem",
           "c@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuItemObject>(self).separator; }},
          {"isEnabled",
           "c@:", [](const Id& self, const Sel&, Arguments) -> Value { return Self<MenuItemObject>(self).enabled; }},
          {"setEnabled:", "v@:c",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<MenuItemObject>(self).enabled = args[0].ToBool();
             return {};
           }},
      },
      {
          {"separatorItem", "@#:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             // separatorItem is a class method, so self is the class. The new item has an empty
             // title, is flagged as a separator and starts disabled; setEnabled: can still change
             // that later.
             Id item = AsClass(self)->CreateInstance();
             Self<MenuItemObject>(item).separator = true;
             Self<MenuItemObject>(item).enabled = false;
             return item;
           }},
      });
}

// The segments of a control or of its cell. Segment indexes out of range are ignored by setters and
// answer none, 0 or false to getters.
SegmentedCellObject& CellOf(const Id& self) {
  // A control makes its cell on first use through Cell(). Any other receiver is treated as the
  // cell itself.
  if (auto control = As<SegmentedControlObject>(self)) return control->Cell();
  return Self<SegmentedCellObject>(self);
}

// The pointer goes into the segments vector, so it stays valid only until setSegmentCount: resizes
// that vector.
Segment* SegmentAt(const Id& self, const Value& index) {
  auto& segments = CellOf(self).segments;
  const qint64 at = index.ToInteger();
  if (at < 0 || at >= static_cast<qint64>(segments.size())) return nullptr;
  return &segments[static_cast<std::size_t>(at)];
}

// Changed fires only when the index hits a segment, so a setter with a bad index neither writes
// nor notifies.
template <typename Set>
Value SetSegment(const Id& self, const Value& index, Set set) {
  if (Segment* segment = SegmentAt(self, index)) {
    set(*segment);
    CellOf(self).Changed();
  }
  return {};
}

template <typename Get>
Value GetSegment(const Id& self, const Value& index, Get get) {
  const Segment* segment = SegmentAt(self, index);
  // A miss answers an empty Value, not a default of the field's type.
  return segment != nullptr ? Value(get(*segment)) : Value();
}

Value SetSelected(const Id& self, bool selected, const Value& index) {
  // The index is checked first, so an out-of-range index changes nothing and does not fire
  // Changed.
  if (SegmentAt(self, index) == nullptr) return {};
  auto& segments = CellOf(self).segments;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // One segment at a time is selected, as a control that selects one does.
    if (static_cast<qint64>(i) == index.ToInteger()) {
      segments[i].selected = selected;
    } else if (selected) {
      segments[i].selected = false;
    }
  }
  CellOf(self).Changed();
  return {};
}

Value SelectedSegment(const Id& self) {
  const auto& segments = CellOf(self).segments;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // The first selected segment wins. With no selection, or with zero segments, the answer is -1.
    if (segments[i].selected) return static_cast<qint64>(i);
  }
  return qint64{-1};
}

// Every handler goes through CellOf, so the same table works whether self is a cell or a control.
const std::initializer_list<NativeMethod> kSegmentMethods = {
    {"segmentCount", "q@:",
     [](const Id& self, const Sel&, Arguments) -> Value { return static_cast<qint64>(CellOf(self).segments.size()); }},
    {"setSegmentCount:", "v@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       const qint64 count = args[0].ToInteger();
       // Counts outside 0 to 1024 are ignored. resize keeps the existing segments and appends
       // default ones, so growing from 2 to 4 keeps segments 0 and 1 and adds two that are enabled
       // and unselected.
       if (count < 0 || count > 1024) return {};
       CellOf(self).segments.resize(static_cast<std::size_t>(count));
       CellOf(self).Changed();
       return {};
     }},
    {"setImage:forSegment:", "v@:@q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       // Setters take the segment index as their second argument, while getters take it as their
       // first.
       return SetSegment(self, args[1], [&](Segment& s) { s.image = args[0].ToId(); });
     }},
    {"imageForSegment:", "@@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return GetSegment(self, args[0], [](const Segment& s) { return s.image; });
     }},
    {"setWidth:forSegment:", "v@:dq",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return SetSegment(self, args[1], [&](Segment& s) { s.width = args[0].ToDouble(); });
     }},
    {"widthForSegment:", "d@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return GetSegment(self, args[0], [](const Segment& s) { return s.width; });
     }},
    {"setSelected:forSegment:", "v@:cq",
     [](const Id& self, const Sel&, Arguments args) -> Value { return SetSelected(self, args[0].ToBool(), args[1]); }},
    {"isSelectedForSegment:", "c@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return GetSegment(self, args[0], [](const Segment& s) { return s.selected; });
     }},
    {"selectedSegment", "q@:", [](const Id& self, const Sel&, Arguments) -> Value { return SelectedSegment(self); }},
    {"setSelectedSegment:", "v@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value { return SetSelected(self, true, args[0]); }},
    {"setEnabled:forSegment:", "v@:cq",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return SetSegment(self, args[1], [&](Segment& s) { s.enabled = args[0].ToBool(); });
     }},
    {"isEnabledForSegment:", "c@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return GetSegment(self, args[0], [](const Segment& s) { return s.enabled; });
     }},
    {"setTag:forSegment:", "v@:qq",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return SetSegment(self, args[1], [&](Segment& s) { s.tag = args[0].ToInteger(); });
     }},
    {"tagForSegment:", "q@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return GetSegment(self, args[0], [](const Segment& s) { return s.tag; });
     }},
    {"setMenu:forSegment:", "v@:@q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return SetSegment(self, args[1], [&](Segment& s) { s.menu = args[0].ToId(); });
     }},
    {"menuForSegment:", "@@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return GetSegment(self, args[0], [](const Segment& s) { return s.menu; });
     }},
    {"setLabel:forSegment:", "v@:@q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return SetSegment(self, args[1], [&](Segment& s) { s.label = args[0].ToText(); });
     }},
    {"labelForSegment:", "@@:q",
     [](const Id& self, const Sel&, Arguments args) -> Value {
       return GetSegment(self, args[0], [](const Segment& s) { return s.label; });
     }},
};

void DefineSegmentedClasses() {
  // The cell class is registered before the control, because a control's Cell() looks
  // NSSegmentedCell up by name.
  const ClassRef cell = DefineNativeClass("NSSegmentedCell", "NSObject", &Make<SegmentedCellObject>, kSegmentMethods);
  (void)cell;
  const ClassRef control = DefineNativeClass(
      "NSSegmentedControl", "NSObject", &Make<SegmentedControlObject>,
      {
          {"initWithFrame:", "@@:{CGRect=dddd}",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<SegmentedControlObject>(self).frame = args[0].ToRect();
             // Making the cell at init means the cell field is set from then on, not only after
             // the first segment message.
             Self<SegmentedControlObject>(self).Cell();
             return self;
           }},
          {"frame", "{CGRect=dddd}@:",
           [](const Id& self, const Sel&, Arguments) -> Value { return Self<SegmentedControlObject>(self).frame; }},
          {"cell", "@@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             // Cell() runs first, so a control that was never sent initWithFrame: still answers a
             // cell rather than an empty pointer.
             Self<SegmentedControlObject>(self).Cell();
             return Self<SegmentedControlObject>(self).cell;
           }},
          {"target", "@@:",
           [](const Id& self, const Sel&, Arguments) -> Value { return Self<SegmentedControlObject>(self).target; }},
          {"setTarget:", "v@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<SegmentedControlObject>(self).target = args[0].ToId();
             return {};
           }},
          {"action", ":@:",
           [](const Id& self, const Sel&, Arguments) -> Value { return Self<SegmentedControlObject>(self).action; }},
          {"setAction:", "v@::",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             Self<SegmentedControlObject>(self).action = args[0].ToSel();
             return {};
           }},
      });
  // The control answers the segment messages itself too, passing them to its cell.
  for (const NativeMethod& method : kSegmentMethods)
    ClassAddMethod(control, SelRegisterName(method.selector), method.imp, method.types);
}

}  // namespace

// Without a hook, as for a cell that nothing draws, a change notifies no one.
void SegmentedCellObject::Changed() const {
  if (changed) changed();
}

SegmentedCellObject& SegmentedControlObject::Cell() {
  // The cell is made through the class registry, so it is a full instance of the object model.
  // This needs NSSegmentedCell to be registered already.
  if (cell == nullptr)
    cell = As<SegmentedCellObject>(ClassFromString(QStringLiteral("NSSegmentedCell"))->CreateInstance());
  return *cell;
}

void DefineAppKitClasses() {
  // The groups do not depend on one another; the one ordering that matters, cell before control,
  // is kept inside DefineSegmentedClasses.
  DefineImageClass();
  DefineMenuClasses();
  DefineSegmentedClasses();
}

}  // namespace platform::objc
