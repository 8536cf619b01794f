#include "platform/toolbar/ToolbarView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>

#include "platform/system/Scheduler.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ToolbarCustomize.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {

using objc::Id;

namespace {

constexpr int kIconSide = 24;
constexpr int kGap = 2;
constexpr int kSpaceWidth = 16;
constexpr int kFlexibleMinWidth = 8;
constexpr int kMargin = 2;

// What assistive technology calls the overflow button, which shows only "»".
const QString kOverflowButtonName = QStringLiteral("その他のボタン");

// An error that escapes a command goes where every unhandled error goes; the toolbar carries on.
template <typename Fn>
void Guarded(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& error) {
    Application::ReportUnhandledError(QString::fromUtf8(error.what()));
  }
}

QPixmap Tinted(const QImage& picture, const QColor& colour) {
  QImage tinted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&tinted);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(tinted.rect(), colour);
  painter.end();
  return QPixmap::fromImage(tinted);
}

void SendAction(const Id& target, const objc::Sel& action, const Id& sender) {
  if (action.ArgumentCount() != 1 || !objc::RespondsToSelector(target, action)) return;
  Guarded([&] { objc::Send(target, action, {sender}); });
}

// The first control of the window's content that Tab reaches.
QWidget* FirstContentControl(QWidget* inWindow) {
  auto* window = qobject_cast<QMainWindow*>(inWindow->window());
  QWidget* content = window != nullptr ? window->centralWidget() : nullptr;
  if (content == nullptr) return nullptr;
  for (QWidget* next = content->nextInFocusChain(); next != nullptr && next != content;
       next = next->nextInFocusChain()) {
    if (content->isAncestorOf(next) && next->isEnabled() && next->isVisible() &&
        (next->focusPolicy() & Qt::TabFocus) != 0) {
      return next;
    }
  }
  return nullptr;
}

// A button of the toolbar that the keyboard and assistive technology work as the mouse does. Tab reaches
// it, while a mouse click leaves the focus where the user had it; Return and Enter press it as Space does.
class ToolbarButton : public QToolButton {
 public:
  explicit ToolbarButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  // A command started from the keyboard switches its own button off, and often its neighbours: the focus
  // goes to the window's content then, not on along the buttons to one that does something else (such as
  // clearing the list) on the next key, and it is there when the command's run ends.
  bool focusNextPrevChild(bool next) override {
    if (!isEnabled() && window()->focusWidget() == this) {
      if (QWidget* control = FirstContentControl(this)) {
        control->setFocus(Qt::OtherFocusReason);
        return true;
      }
    }
    return QToolButton::focusNextPrevChild(next);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != 0) {
      QToolButton::keyPressEvent(event);
      return;
    }
    if (!event->isAutoRepeat()) click();
  }
};

// A command button is a push button with one action, Press; the overflow button is a menu button whose one
// action shows its menu. Each returns to its caller first: the press runs through the button's own click,
// as Space does, and the menu opens once the caller has its answer, since the command and the menu may hold
// the event loop for as long as the user takes.
class ToolbarButtonAccessible : public QAccessibleWidget {
 public:
  explicit ToolbarButtonAccessible(ToolbarButton* button) : QAccessibleWidget(button) {}

  QAccessible::Role role() const override { return HasMenu() ? QAccessible::ButtonMenu : QAccessible::PushButton; }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return Button()->text();
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = Button()->isDown();
    state.hasPopup = HasMenu();
    return state;
  }

  QStringList actionNames() const override {
    if (!widget()->isEnabled()) return {};
    return {HasMenu() ? showMenuAction() : pressAction()};
  }

  void doAction(const QString& name) override {
    if (!actionNames().contains(name)) return;
    if (!HasMenu()) {
      Button()->animateClick();
      return;
    }
    QTimer::singleShot(0, Button(), [button = QPointer<QToolButton>(Button())] {
      if (button != nullptr && button->isEnabled() && button->isVisible()) button->showMenu();
    });
  }

 private:
  QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
  bool HasMenu() const { return Button()->menu() != nullptr; }
};

QAccessibleInterface* ToolbarButtonAccessibleFactory(const QString&, QObject* object) {
  if (auto* button = dynamic_cast<ToolbarButton*>(object)) return new ToolbarButtonAccessible(button);
  return nullptr;
}

}  // namespace

// --- Pictures and menu forms -----------------------------------------------------------------------------

QIcon ToolbarImageIcon(const Id& image, const QPalette& palette) {
  auto native = objc::As<objc::ImageObject>(image);
  if (native == nullptr || native->image.isNull()) return {};
  if (!native->isTemplate) return QIcon(QPixmap::fromImage(native->image));
  // A template picture is a shape: drawn in the colour of the text, so it suits light and dark palettes.
  QIcon icon;
  icon.addPixmap(Tinted(native->image, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
  icon.addPixmap(Tinted(native->image, palette.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
  return icon;
}

QIcon ToolbarItemIcon(const Id& item, const QPalette& palette) {
  auto native = objc::As<objc::ToolbarItemObject>(item);
  if (native == nullptr) return {};
  if (auto control = objc::As<objc::SegmentedControlObject>(native->view)) {
    const auto& segments = control->Cell().segments;
    return segments.empty() ? QIcon() : ToolbarImageIcon(segments.front().image, palette);
  }
  return ToolbarImageIcon(native->image, palette);
}

bool ValidateToolbarMenuItem(const Id& menuItem) {
  auto item = objc::As<objc::MenuItemObject>(menuItem);
  if (item == nullptr || item->separator) return false;
  if (item->action.ArgumentCount() != 1 || !objc::RespondsToSelector(item->target, item->action)) return false;
  const objc::Sel validate = objc::SelRegisterName("validateMenuItem:");
  if (!objc::RespondsToSelector(item->target, validate)) return item->enabled;
  bool enabled = false;
  Guarded([&] { enabled = objc::Send(item->target, validate, {menuItem}).ToBool(); });
  return enabled;
}

void TakeCommandState(const Id& item) {
  auto native = objc::As<objc::ToolbarItemObject>(item);
  if (native == nullptr || objc::As<objc::SegmentedControlObject>(native->view) == nullptr) return;
  if (const Id form = native->MenuForm(); form != nullptr) {
    objc::Send(native->view, "setEnabled:forSegment:", {ValidateToolbarMenuItem(form), 0});
  }
}

// --- The drawing -----------------------------------------------------------------------------------------

// The row of buttons. It fills the toolbar and lays the buttons out itself, so what does not fit goes into
// the overflow menu instead of the toolbar's own extension. It is a plain child rather than one of the
// toolbar's actions, so the toolbar has nothing of its own to lay out or to hand back when it goes.
class ToolbarView::Strip : public QWidget {
 public:
  explicit Strip(ToolbarView& owner) : QWidget(&owner), owner_(owner) { setContextMenuPolicy(Qt::NoContextMenu); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (isVisible() && width() > 0) owner_.laidOut_ = true;
    owner_.Relayout();
  }

 private:
  ToolbarView& owner_;
};

struct ToolbarView::Entry {
  enum class Kind { Button, Space, FlexibleSpace };
  Id item;
  Kind kind = Kind::Button;
  QToolButton* button = nullptr;
  // A button is at least as wide as the control it draws.
  int minWidth = 0;
  bool overflowed = false;
};

ToolbarView::ToolbarView(const std::shared_ptr<objc::ToolbarObject>& toolbar, Window& window)
    : toolbar_(toolbar), window_(window) {
  AssertMainThread("ToolbarView::ToolbarView");
  static const bool accessibleButtons = [] {
    QAccessible::installFactory(&ToolbarButtonAccessibleFactory);
    return true;
  }();
  (void)accessibleButtons;
  setObjectName(toolbar->identifier);
  setMovable(false);
  setFloatable(false);
  toggleViewAction()->setVisible(false);
  setIconSize(QSize(kIconSide, kIconSide));
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QMenu* menu = MakeContextMenu()) {
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(mapToGlobal(at));
    }
  });

  strip_ = new Strip(*this);
  overflowMenu_ = new QMenu(this);
  connect(overflowMenu_, &QMenu::aboutToShow, this, [this] { FillOverflowMenu(); });
  overflowButton_ = new ToolbarButton(strip_);
  overflowButton_->setObjectName(QStringLiteral("overflow"));
  overflowButton_->setText(QStringLiteral("»"));
  overflowButton_->setAccessibleName(kOverflowButtonName);
  overflowButton_->setToolTip(kOverflowButtonName);
  overflowButton_->setPopupMode(QToolButton::InstantPopup);
  overflowButton_->setMenu(overflowMenu_);
  overflowButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  overflowButton_->hide();
}

ToolbarView::~ToolbarView() = default;

std::shared_ptr<objc::ToolbarObject> ToolbarView::Toolbar() const { return toolbar_.lock(); }

void ToolbarView::Rebuild() {
  AssertMainThread("ToolbarView::Rebuild");
  // An item that sat in the overflow menu still needs its state shown when its new button first appears.
  std::vector<Id> overflowed;
  for (const auto& entry : entries_) {
    if (entry->overflowed) overflowed.push_back(entry->item);
  }
  for (const auto& entry : entries_) {
    // A button may be rebuilt from inside its own click: it goes once that has ended.
    if (entry->button != nullptr) {
      entry->button->hide();
      entry->button->deleteLater();
    }
  }
  entries_.clear();
  const auto toolbar = Toolbar();
  if (toolbar == nullptr) return;
  for (const Id& item : toolbar->Items()) {
    AddEntry(item, toolbar->DisplayMode());
    entries_.back()->overflowed = std::find(overflowed.begin(), overflowed.end(), item) != overflowed.end();
  }

  int height = overflowButton_->sizeHint().height();
  for (const auto& entry : entries_) {
    if (entry->button != nullptr) height = std::max(height, entry->button->sizeHint().height());
  }
  stripHeight_ = height;
  SetTabOrder();
  updateGeometry();
  Relayout();
  ValidateVisibleItems();
  UpdateWindowHeight();
}

void ToolbarView::AddEntry(const Id& item, qint64 mode) {
  auto entry = std::make_unique<Entry>();
  entry->item = item;
  const auto& native = objc::Self<objc::ToolbarItemObject>(item);
  if (native.identifier == objc::ToolbarSpaceItemIdentifier()) {
    entry->kind = Entry::Kind::Space;
  } else if (native.identifier == objc::ToolbarFlexibleSpaceItemIdentifier()) {
    entry->kind = Entry::Kind::FlexibleSpace;
  } else {
    auto* button = new ToolbarButton(strip_);
    button->setIconSize(iconSize());
    button->setText(native.label);
    button->setToolTip(native.toolTip);
    switch (mode) {
      case 2:
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
      case 3:
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
      default:
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    // A press that assistive technology started ends a moment later, by which time the command may be off.
    connect(button, &QToolButton::clicked, this, [this, item, button] {
      if (button->isEnabled()) Clicked(item);
    });
    if (auto control = objc::As<objc::SegmentedControlObject>(native.view)) {
      if (mode != 3) entry->minWidth = static_cast<int>(std::clamp(control->frame.width, 0.0, 400.0));
      control->Cell().changed = [view = QPointer<ToolbarView>(this), weak = std::weak_ptr<objc::Object>(item)] {
        if (auto changed = weak.lock(); changed != nullptr && view != nullptr) view->RefreshItem(changed);
      };
    }
    entry->button = button;
    button->show();
  }
  entries_.push_back(std::move(entry));
  Refresh(*entries_.back());
}

// Draws an item's button from its control: picture, enabled state and selection of segment 0. Shown by its
// label only, the button stands for the menu form, whose state comes from validation.
void ToolbarView::Refresh(Entry& entry) {
  QToolButton* button = entry.button;
  const auto toolbar = Toolbar();
  if (button == nullptr || toolbar == nullptr) return;
  const auto& native = objc::Self<objc::ToolbarItemObject>(entry.item);
  if (toolbar->DisplayMode() == 3) {
    button->setIcon(QIcon());
    return;
  }
  button->setIcon(ToolbarItemIcon(entry.item, palette()));
  auto control = objc::As<objc::SegmentedControlObject>(native.view);
  const objc::Segment* segment =
      control != nullptr && !control->Cell().segments.empty() ? &control->Cell().segments.front() : nullptr;
  // The segment's selection is not drawn: a command button is pressed and let go, never left down.
  button->setEnabled(control != nullptr ? segment != nullptr && segment->enabled : native.enabled);
}

// Tab goes through the buttons in the order they are drawn, then to the overflow button at the end.
void ToolbarView::SetTabOrder() {
  QWidget* previous = nullptr;
  for (const auto& entry : entries_) {
    if (entry->button == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, entry->button);
    previous = entry->button;
  }
  if (previous != nullptr) QWidget::setTabOrder(previous, overflowButton_);
}

void ToolbarView::RefreshItem(const Id& item) {
  for (const auto& entry : entries_) {
    if (entry->item == item) Refresh(*entry);
  }
  ScheduleValidation();
}

void ToolbarView::Clicked(const Id& item) {
  const QPointer<ToolbarView> self(this);
  auto& native = objc::Self<objc::ToolbarItemObject>(item);
  auto control = objc::As<objc::SegmentedControlObject>(native.view);
  const auto toolbar = Toolbar();
  if (toolbar != nullptr && toolbar->DisplayMode() == 3) {
    const Id form = native.MenuForm();
    if (ValidateToolbarMenuItem(form)) {
      const auto& menuItem = objc::Self<objc::MenuItemObject>(form);
      SendAction(menuItem.target, menuItem.action, form);
    }
  } else if (control != nullptr) {
    if (control->Cell().segments.empty() || !control->Cell().segments.front().enabled) return;
    // The clicked segment is selected when the action arrives, as the control's own click leaves it.
    objc::Send(native.view, "setSelected:forSegment:", {true, 0});
    SendAction(control->target, control->action, native.view);
  } else if (native.enabled) {
    SendAction(native.target, native.action, item);
  }
  if (self != nullptr) {
    for (const auto& entry : entries_) {
      if (entry->item == item) Refresh(*entry);
    }
    ScheduleValidation();
  }
}

void ToolbarView::Relayout() {
  const int available = laidOut_ ? strip_->width() : INT_MAX;
  const int height = strip_->height();
  auto widthOf = [](const Entry& entry) {
    switch (entry.kind) {
      case Entry::Kind::Space:
        return kSpaceWidth;
      case Entry::Kind::FlexibleSpace:
        return kFlexibleMinWidth;
      case Entry::Kind::Button:
        break;
    }
    return std::max(entry.minWidth, entry.button->sizeHint().width());
  };
  long total = 0;
  int flexible = 0;
  for (const auto& entry : entries_) {
    total += widthOf(*entry) + kGap;
    if (entry->kind == Entry::Kind::FlexibleSpace) ++flexible;
  }
  const bool fits = total - kGap <= available;
  const int overflowWidth = overflowButton_->sizeHint().width();
  const long limit = fits ? available : available - overflowWidth - kGap;
  const long extra = fits && laidOut_ && flexible > 0 ? (available - (total - kGap)) / flexible : 0;

  long x = 0;
  bool overflowing = false;
  std::vector<Id> returning;
  for (const auto& entry : entries_) {
    long width = widthOf(*entry) + (entry->kind == Entry::Kind::FlexibleSpace ? extra : 0);
    // Once one item does not fit, the ones after it go into the overflow menu too, in their order.
    overflowing = overflowing || (!fits && x + width > limit);
    if (entry->overflowed && !overflowing && entry->button != nullptr) returning.push_back(entry->item);
    entry->overflowed = overflowing;
    if (entry->button != nullptr) {
      if (overflowing) {
        entry->button->hide();
      } else {
        const int buttonHeight = entry->button->sizeHint().height();
        entry->button->setGeometry(static_cast<int>(x), std::max(0, (height - buttonHeight) / 2),
                                   static_cast<int>(width), buttonHeight);
        entry->button->show();
      }
    }
    if (!overflowing) x += width + kGap;
  }
  overflowButton_->setVisible(!fits);
  if (!fits) {
    const int overflowHeight = overflowButton_->sizeHint().height();
    overflowButton_->setGeometry(std::max(0, available - overflowWidth), std::max(0, (height - overflowHeight) / 2),
                                 overflowWidth, overflowHeight);
  }
  ShowCommandStates(returning);
}

// The program sets the state of the items it finds among the visible ones, so a command's state may have
// changed while its button sat in the overflow menu: a button coming back shows the state of now.
void ToolbarView::ShowCommandStates(const std::vector<Id>& items) {
  const QPointer<ToolbarView> self(this);
  for (const Id& item : items) {
    // Validation runs the program's own code, which may have rebuilt the toolbar meanwhile.
    TakeCommandState(item);
    if (self == nullptr) return;
    const auto toolbar = Toolbar();
    if (toolbar == nullptr || toolbar->DisplayMode() != 3) continue;
    const bool enabled = ValidateToolbarMenuItem(objc::Self<objc::ToolbarItemObject>(item).MenuForm());
    if (self == nullptr) return;
    if (QToolButton* button = ButtonFor(item)) button->setEnabled(enabled);
  }
}

bool ToolbarView::IsOverflowed(const Id& item) const {
  AssertMainThread("ToolbarView::IsOverflowed");
  for (const auto& entry : entries_) {
    if (entry->item == item) return entry->overflowed;
  }
  return false;
}

void ToolbarView::ValidateVisibleItems() {
  AssertMainThread("ToolbarView::ValidateVisibleItems");
  validationPending_ = false;
  const auto toolbar = Toolbar();
  if (toolbar == nullptr || toolbar->DisplayMode() != 3) return;
  const QPointer<ToolbarView> self(this);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->button == nullptr || entries_[i]->overflowed) continue;
    const Id item = entries_[i]->item;
    const bool enabled = ValidateToolbarMenuItem(objc::Self<objc::ToolbarItemObject>(item).MenuForm());
    // Validation runs the program's own code, which may have rebuilt the toolbar meanwhile.
    if (self == nullptr || i >= entries_.size() || entries_[i]->item != item) return;
    entries_[i]->button->setEnabled(enabled);
  }
}

void ToolbarView::ScheduleValidation() {
  if (validationPending_) return;
  validationPending_ = true;
  QTimer::singleShot(0, this, [this] { ValidateVisibleItems(); });
}

void ToolbarView::FillOverflowMenu() {
  overflowMenu_->clear();
  for (const auto& entry : entries_) {
    if (!entry->overflowed || entry->kind != Entry::Kind::Button) continue;
    const auto& native = objc::Self<objc::ToolbarItemObject>(entry->item);
    const Id form = objc::Self<objc::ToolbarItemObject>(entry->item).MenuForm();
    const auto& menuItem = objc::Self<objc::MenuItemObject>(form);
    QAction* action = overflowMenu_->addAction(menuItem.title.isEmpty() ? native.label : menuItem.title);
    action->setEnabled(ValidateToolbarMenuItem(form));
    connect(action, &QAction::triggered, this, [form] {
      const auto& chosen = objc::Self<objc::MenuItemObject>(form);
      SendAction(chosen.target, chosen.action, form);
    });
  }
}

QToolButton* ToolbarView::ButtonFor(const Id& item) const {
  AssertMainThread("ToolbarView::ButtonFor");
  for (const auto& entry : entries_) {
    if (entry->item == item) return entry->overflowed ? nullptr : entry->button;
  }
  return nullptr;
}

QToolButton* ToolbarView::OverflowButton() const {
  AssertMainThread("ToolbarView::OverflowButton");
  return overflowButton_;
}
QMenu* ToolbarView::OverflowMenu() const {
  AssertMainThread("ToolbarView::OverflowMenu");
  return overflowMenu_;
}

QMenu* ToolbarView::MakeContextMenu() {
  AssertMainThread("ToolbarView::MakeContextMenu");
  const auto toolbar = Toolbar();
  if (toolbar == nullptr || !toolbar->allowsUserCustomization) return nullptr;
  auto* menu = new QMenu(this);
  auto* modes = new QActionGroup(menu);
  const std::pair<qint64, QString> choices[] = {{1, QStringLiteral("アイコンとテキスト")},
                                                {2, QStringLiteral("アイコンのみ")},
                                                {3, QStringLiteral("テキストのみ")}};
  const qint64 current = toolbar->DisplayMode() == 0 ? 1 : toolbar->DisplayMode();
  for (const auto& [mode, text] : choices) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(mode == current);
    action->setData(mode);
    modes->addAction(action);
    connect(action, &QAction::triggered, this, [weak = toolbar_, mode = mode] {
      if (auto chosen = weak.lock()) chosen->SetDisplayMode(mode);
    });
  }
  menu->addSeparator();
  QAction* customize = menu->addAction(QStringLiteral("ツールバーをカスタマイズ…"));
  connect(customize, &QAction::triggered, this, [this] { RunCustomizationPalette(); });
  return menu;
}

ToolbarCustomizeDialog* ToolbarView::RunCustomizationPalette() {
  AssertMainThread("ToolbarView::RunCustomizationPalette");
  const auto toolbar = Toolbar();
  if (toolbar == nullptr || !toolbar->allowsUserCustomization) return nullptr;
  if (dialog_ == nullptr) {
    dialog_ = new ToolbarCustomizeDialog(toolbar, window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->open();
  }
  dialog_->raise();
  return dialog_;
}

void ToolbarView::UpdateWindowHeight() { window_.SetToolBar(this); }

QSize ToolbarView::sizeHint() const { return {kFlexibleMinWidth + 2 * kMargin, stripHeight_ + 2 * kMargin}; }
QSize ToolbarView::minimumSizeHint() const { return sizeHint(); }

void ToolbarView::resizeEvent(QResizeEvent* event) {
  QToolBar::resizeEvent(event);
  strip_->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}

void ToolbarView::changeEvent(QEvent* event) {
  QToolBar::changeEvent(event);
  // Template pictures take the colour of the text: a new palette draws them again.
  if (event->type() == QEvent::PaletteChange) {
    for (const auto& entry : entries_) Refresh(*entry);
  }
}

}  // namespace platform
