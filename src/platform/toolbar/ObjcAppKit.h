#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/toolbar/Objc.h"
#include "platform/toolbar/ToolbarAutosave.h"

class QWidget;

// The native classes of the object model that the toolbar needs, and what the toolbar's drawing reads of
// them. Messages reach them by selector name; these types are for the drawing and for tests.
namespace platform {
class Window;
class ToolbarView;
}  // namespace platform

namespace platform::objc {

// "NSArray", "NSMutableArray": values in order.
class ArrayObject : public Object {
 public:
  using Object::Object;
  std::vector<Value> items;
};
Id MakeArray(const std::vector<Value>& items, bool mutableArray = true);
// The values of an array; none for anything else.
std::vector<Value> ArrayItems(const Id& array);

// "NSImage": a picture from the bundle. A template image is drawn in the colour of the text around it.
class ImageObject : public Object {
 public:
  using Object::Object;
  QImage image;
  QString name;
  bool isTemplate = false;
};

// "NSMenu" and "NSMenuItem".
class MenuObject : public Object {
 public:
  using Object::Object;
  QString title;
  std::vector<Id> items;
};

class MenuItemObject : public Object {
 public:
  using Object::Object;
  QString title;
  Id target;
  Sel action;
  qint64 tag = 0;
  Id image;
  bool separator = false;
  bool enabled = true;
};

// "NSSegmentedControl" and its "NSSegmentedCell", which holds the segments.
struct Segment {
  Id image;
  double width = 0;
  bool selected = false;
  bool enabled = true;
  qint64 tag = 0;
  Id menu;
  QString label;
};

class SegmentedCellObject : public Object {
 public:
  using Object::Object;
  std::vector<Segment> segments;
  // Called after every change, so what draws the control follows it.
  std::function<void()> changed;
  void Changed() const;
};

class SegmentedControlObject : public Object {
 public:
  using Object::Object;
  Rect frame;
  std::shared_ptr<SegmentedCellObject> cell;
  Id target;
  Sel action;
  SegmentedCellObject& Cell();
};

// "NSToolbarItem".
class ToolbarItemObject : public Object {
 public:
  using Object::Object;
  QString identifier;
  QString label;
  QString paletteLabel;
  QString toolTip;
  Id view;
  Id target;
  Sel action;
  Id image;
  qint64 tag = 0;
  bool enabled = true;
  // The item as a menu item: made on first request, titled with the label.
  Id MenuForm();

 private:
  Id menuForm_;
};

QString ToolbarSpaceItemIdentifier();
QString ToolbarFlexibleSpaceItemIdentifier();

// "NSToolbar": the arrangement of items that its delegate builds, the display mode, and the autosave of both
// in the program's preference file. Display modes: 0 default (icon and label), 1 icon and label, 2 icon
// only, 3 label only.
class ToolbarObject : public Object {
 public:
  using Object::Object;
  ~ToolbarObject() override;

  QString identifier;
  bool allowsUserCustomization = false;
  bool autosavesConfiguration = false;
  Id delegate;

  qint64 DisplayMode() const { return displayMode_; }
  // Modes outside 0 to 3 are ignored.
  void SetDisplayMode(qint64 mode);
  const std::vector<Id>& Items() const { return items_; }
  QStringList ItemIdentifiers() const;
  // The items that the toolbar shows itself, not those moved into its overflow menu.
  std::vector<Id> VisibleItems() const;

  // What the delegate answers; empty without a delegate or for an answer that is no list of texts.
  QStringList AllowedItemIdentifiers();
  QStringList DefaultItemIdentifiers();
  // A new item: the spaces from the toolbar itself, every other one from the delegate; none when the
  // delegate has none for the identifier.
  Id MakeItem(const QString& itemIdentifier, bool willBeInserted);
  Id MakeItemForUser(const QString& itemIdentifier);

  // Changing the arrangement; each change is drawn and autosaved. Indexes out of range are ignored.
  bool InsertItem(const QString& itemIdentifier, int index);
  void RemoveItem(int index);
  void MoveItem(int from, int to);
  // Replaces the arrangement; identifiers without an item are left out.
  void SetItemIdentifiers(const QStringList& identifiers);

  // Called when the toolbar is given to a window: the saved arrangement and display mode, or the default.
  void Load();
  bool IsLoaded() const { return loaded_; }
  void SetView(ToolbarView* view);
  ToolbarView* View() const;

 private:
  void ArrangementChanged();
  ToolbarConfiguration Configuration() const;
  void Save();
  void SaveNow();

  std::vector<Id> items_;
  qint64 displayMode_ = 0;
  bool loaded_ = false;
  bool savePending_ = false;
  ToolbarConfiguration saved_;
  QPointer<QWidget> view_;
};

// "NSWindow": the framework's native handle of a window, which carries the toolbar.
class WindowObject : public Object {
 public:
  using Object::Object;
  platform::Window* window = nullptr;
  QPointer<QWidget> native;
  Id toolbar;
};

// The native handle of a window, made on first request; it goes with the window.
Id WindowHandle(platform::Window& window);

}  // namespace platform::objc
