#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/Picture.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

// The quit item is the application's quit command; an application-menu item belongs where the desktop
// keeps the application's own commands (here: where the menu bar puts it).
enum class MenuItemKind { Plain, Quit, ApplicationMenu };

// One item of a menu bar, or a menu when it holds items. The text "-" makes a separator line.
class MenuItem {
 public:
  explicit MenuItem(MenuItemKind kind = MenuItemKind::Plain);
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  MenuItemKind Kind() const;
  const QString& Name() const;
  void SetName(const QString& name);
  // The text as given. The quit item is shown with the desktop's own wording, "終了", whatever its text.
  const QString& Text() const;
  void SetText(const QString& text);
  bool IsSeparator() const;

  // With automatic enabling the item is enabled exactly when choosing it does something: a handler is
  // bound to its name, or it is the quit item.
  bool AutoEnable() const;
  void SetAutoEnable(bool on);
  bool Enabled() const;
  void SetEnabled(bool enabled);

  // The visibility the item was given. The quit item is shown all the same: this desktop has no
  // application menu that would hold it.
  bool Visible() const;
  void SetVisible(bool visible);

  // "Cmd" stands for the desktop's command modifier, Ctrl here: "Cmd+Shift+Z" is Ctrl+Shift+Z.
  const QString& Shortcut() const;
  void SetShortcut(const QString& shortcut);

  void SetImage(const Picture& image);

  // The items of a menu, index 0 to Count - 1.
  void Append(std::unique_ptr<MenuItem> item);
  int Count() const;
  MenuItem* Item(int index) const;
  // The item of that name here or at any depth below; none when there is none.
  MenuItem* Find(const QString& name);

  // The native handles: the action that stands for the item in its menu or bar, and the menu it opens.
  QAction* NativeAction() const;
  QMenu* NativeMenu() const;

  // Recomputes the enabled state of the item and of those below it.
  void RefreshEnabled();

 private:
  friend class MenuBar;
  void EnsureMenu();
  void ApplyVisibility();

  MenuItemKind kind_;
  QString name_;
  QString text_;
  QString shortcut_;
  bool autoEnable_ = true;
  bool enabled_ = true;
  bool visible_ = true;
  MenuItem* parent_ = nullptr;
  std::unique_ptr<QAction> action_;
  std::unique_ptr<QMenu> menu_;
  std::vector<std::unique_ptr<MenuItem>> children_;
};

// The menu bar: its top-level items are the menus. One bar may serve several windows.
class MenuBar {
 public:
  MenuBar() = default;
  virtual ~MenuBar();
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  // Every item appended to the bar is a menu.
  void Append(std::unique_ptr<MenuItem> menu);
  int Count() const;
  MenuItem* Item(int index) const;
  // The menu or item of that name, at any depth.
  MenuItem* Find(const QString& name) const;

  // A native menu bar for a window that shows these menus; owned by parent.
  QMenuBar* MakeNativeBar(QWidget* parent) const;
  void RefreshEnabled();

 private:
  std::vector<std::unique_ptr<MenuItem>> menus_;
};

// This desktop has no system-symbol images: none is ever found.
std::optional<Picture> SystemSymbolImage(const QString& name);

}  // namespace platform
