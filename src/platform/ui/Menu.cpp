/*
 * Wraps the toolkit's actions and menus as menu items and a menu bar. Each MenuItem owns an
 * action, and the first child appended turns it into a menu; from then on the menu's own action
 * stands for the item, which is what NativeAction returns. A triggered action goes to
 * Application::MenuItemChosen. Enabled state is computed by Enabled, from the item's flag or from
 * whether the application has a handler for its name, and RefreshEnabled pushes it down the tree.
 * MenuBar holds the top-level menus and builds one native bar per window from the same actions.
 * Every call asserts that it runs on the main thread.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

// Each "+"-separated part equal to "Cmd" in any case becomes "Ctrl" before parsing, so
// "cmd+Shift+Z" reads as Ctrl+Shift+Z.
QKeySequence NativeShortcut(const QString& shortcut) {
  QStringList keys = shortcut.split(QLatin1Char('+'));
  for (QString& key : keys) {
    if (key.compare(QStringLiteral("Cmd"), Qt::CaseInsensitive) == 0) key = QStringLiteral("Ctrl");
  }
  return QKeySequence::fromString(keys.join(QLatin1Char('+')), QKeySequence::PortableText);
}

// What the quit item shows. A desktop with an application menu shows its own wording there in the
// interface's language; this one shows the item in the File menu, so it carries that wording itself.
const QString kQuitWording = QStringLiteral("終了");

}  // namespace

// The comma expression checks the thread before the action is created. A trigger reaches the
// application only while an Application instance exists.
MenuItem::MenuItem(MenuItemKind kind)
    : kind_(kind), action_((AssertMainThread("MenuItem"), std::make_unique<QAction>())) {
  QObject::connect(action_.get(), &QAction::triggered, action_.get(), [this] {
    if (Application* app = Application::Instance()) app->MenuItemChosen(*this);
  });
  if (kind_ == MenuItemKind::Quit) action_->setMenuRole(QAction::QuitRole);
  if (kind_ == MenuItemKind::ApplicationMenu) action_->setMenuRole(QAction::AboutRole);
  RefreshEnabled();
}

MenuItem::~MenuItem() {
  // The menu's own action goes with the menu; the children's actions go before the menu that lists them.
  children_.clear();
  menu_.reset();
}

MenuItemKind MenuItem::Kind() const {
  AssertMainThread("MenuItem::Kind");
  return kind_;
}
const QString& MenuItem::Name() const {
  AssertMainThread("MenuItem::Name");
  return name_;
}
const QString& MenuItem::Text() const {
  AssertMainThread("MenuItem::Text");
  return text_;
}
// Only the exact text "-" makes a separator.
bool MenuItem::IsSeparator() const { return Text() == QStringLiteral("-"); }
bool MenuItem::AutoEnable() const {
  AssertMainThread("MenuItem::AutoEnable");
  return autoEnable_;
}
bool MenuItem::Visible() const {
  AssertMainThread("MenuItem::Visible");
  return visible_;
}
const QString& MenuItem::Shortcut() const {
  AssertMainThread("MenuItem::Shortcut");
  return shortcut_;
}
int MenuItem::Count() const {
  AssertMainThread("MenuItem::Count");
  return static_cast<int>(children_.size());
}
QMenu* MenuItem::NativeMenu() const {
  AssertMainThread("MenuItem::NativeMenu");
  return menu_.get();
}

void MenuItem::SetName(const QString& name) {
  AssertMainThread("MenuItem::SetName");
  name_ = name;
  action_->setObjectName(name);
  if (menu_) menu_->setObjectName(name);
  // A new name can bind or unbind a handler, so automatic enabling must be recomputed.
  RefreshEnabled();
}

void MenuItem::SetText(const QString& text) {
  AssertMainThread("MenuItem::SetText");
  text_ = text;
  // A separator shows no text. The quit item's action shows kQuitWording, while a menu's title
  // keeps the given text.
  action_->setSeparator(IsSeparator());
  if (IsSeparator()) {
    action_->setText(QString());
  } else {
    action_->setText(kind_ == MenuItemKind::Quit ? kQuitWording : text);
  }
  if (menu_) menu_->setTitle(text);
}

void MenuItem::SetAutoEnable(bool on) {
  AssertMainThread("MenuItem::SetAutoEnable");
  autoEnable_ = on;
  RefreshEnabled();
}

// Without automatic enabling the stored flag decides. With it, menus and the quit item are always
// enabled; any other item is enabled only when it has a non-empty name with a bound handler.
bool MenuItem::Enabled() const {
  AssertMainThread("MenuItem::Enabled");
  if (!autoEnable_) return enabled_;
  if (menu_ || kind_ == MenuItemKind::Quit) return true;
  const Application* app = Application::Instance();
  return app != nullptr && !name_.isEmpty() && app->HasMenuHandler(name_);
}

void MenuItem::SetEnabled(bool enabled) {
  AssertMainThread("MenuItem::SetEnabled");
  enabled_ = enabled;
  RefreshEnabled();
}

void MenuItem::SetVisible(bool visible) {
  AssertMainThread("MenuItem::SetVisible");
  visible_ = visible;
  ApplyVisibility();
}

// Goes through NativeAction, so an item that became a menu hides or shows its menu action;
// EnsureMenu calls it again for that reason.
void MenuItem::ApplyVisibility() { NativeAction()->setVisible(visible_ || kind_ == MenuItemKind::Quit); }

void MenuItem::SetShortcut(const QString& shortcut) {
  AssertMainThread("MenuItem::SetShortcut");
  shortcut_ = shortcut;
  // A separator never carries a shortcut.
  action_->setShortcut(IsSeparator() ? QKeySequence() : NativeShortcut(shortcut));
}

void MenuItem::SetImage(const Picture& image) {
  AssertMainThread("MenuItem::SetImage");
  action_->setIcon(QIcon(QPixmap::fromImage(image.image)));
}

// Called lazily on the first child. The menu's action takes the plain action's place in the parent
// menu. The plain action stays owned but is no longer listed, so visibility and enabled state are
// reapplied to the new native action.
void MenuItem::EnsureMenu() {
  if (menu_) return;
  menu_ = std::make_unique<QMenu>();
  menu_->setObjectName(name_);
  menu_->setTitle(text_);
  // An item that becomes a menu after it was listed is listed by its menu from now on.
  if (parent_ != nullptr && parent_->menu_) {
    parent_->menu_->insertAction(action_.get(), menu_->menuAction());
    parent_->menu_->removeAction(action_.get());
  }
  ApplyVisibility();
  RefreshEnabled();
}

// parent_ is set before the child is listed, so a later EnsureMenu on the child can swap its entry
// in this menu.
void MenuItem::Append(std::unique_ptr<MenuItem> item) {
  AssertMainThread("MenuItem::Append");
  EnsureMenu();
  item->parent_ = this;
  menu_->addAction(item->NativeAction());
  children_.push_back(std::move(item));
}

MenuItem* MenuItem::Item(int index) const {
  AssertMainThread("MenuItem::Item");
  if (index < 0 || index >= Count()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

// Depth-first, this item first; the first match in append order wins.
MenuItem* MenuItem::Find(const QString& name) {
  AssertMainThread("MenuItem::Find");
  if (name_ == name) return this;
  for (const auto& child : children_) {
    if (MenuItem* found = child->Find(name)) return found;
  }
  return nullptr;
}

QAction* MenuItem::NativeAction() const {
  AssertMainThread("MenuItem::NativeAction");
  return menu_ ? menu_->menuAction() : action_.get();
}

// The recursion covers the whole subtree below this item.
void MenuItem::RefreshEnabled() {
  AssertMainThread("MenuItem::RefreshEnabled");
  NativeAction()->setEnabled(Enabled());
  for (const auto& child : children_) child->RefreshEnabled();
}

MenuBar::~MenuBar() = default;

int MenuBar::Count() const {
  AssertMainThread("MenuBar::Count");
  return static_cast<int>(menus_.size());
}

// An appended menu becomes a menu even if it holds no items yet.
void MenuBar::Append(std::unique_ptr<MenuItem> menu) {
  AssertMainThread("MenuBar::Append");
  menu->EnsureMenu();
  menus_.push_back(std::move(menu));
}

MenuItem* MenuBar::Item(int index) const {
  AssertMainThread("MenuBar::Item");
  if (index < 0 || index >= Count()) return nullptr;
  return menus_[static_cast<size_t>(index)].get();
}

MenuItem* MenuBar::Find(const QString& name) const {
  AssertMainThread("MenuBar::Find");
  for (const auto& menu : menus_) {
    if (MenuItem* found = menu->Find(name)) return found;
  }
  return nullptr;
}

// Each call builds a new bar from the same actions, so a change to an item shows in every window's
// bar.
QMenuBar* MenuBar::MakeNativeBar(QWidget* parent) const {
  AssertMainThread("MenuBar::MakeNativeBar");
  auto* bar = new QMenuBar(parent);
  for (const auto& menu : menus_) bar->addAction(menu->NativeAction());
  return bar;
}

void MenuBar::RefreshEnabled() {
  AssertMainThread("MenuBar::RefreshEnabled");
  for (const auto& menu : menus_) menu->RefreshEnabled();
}

// The name is ignored; the result is always empty.
std::optional<Picture> SystemSymbolImage(const QString&) { return std::nullopt; }

}  // namespace platform
