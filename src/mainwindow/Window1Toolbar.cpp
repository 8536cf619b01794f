/*
 * Connects the native toolbar and its menu items to the window's commands. InitToolbar builds the
 * toolbar with callbacks that hold the window only weakly, then calls ResetToolbarMode.
 * ToolbarItemClicked reads each sender's tag, keeps tags 600 to 699, skips commands disabled in
 * pEnable and calls the command for the tag. Tag 605 raises both stop flags instead of calling a
 * method.
 */
#include "mainwindow/CocoaToolBar.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/toolbar/Objc.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/ui/Dialogs.h"

using platform::objc::Id;
using platform::objc::Send;

namespace {

// Tags 500 to 599 and tags outside 600 to 699 are not commands of this window.
bool PassesRange(qint64 tag) {
  // Example: 550 and 720 fail, and 603 passes.
  if (tag >= 500 && tag <= 599) return false;
  return tag >= 600 && tag < 700;
}

}  // namespace

void Window1::InitToolbar() {
  // Weak captures keep the callbacks from keeping the window alive; once the window is gone a
  // click does nothing and a menu item answers false.
  const std::weak_ptr<Window1> weak = weak_from_this();
  CocoaToolBar(
      *this,
      [weak](const Id& sender) {
        if (const auto self = weak.lock()) self->ToolbarItemClicked(sender);
      },
      [weak](const Id& menuItem) {
        const auto self = weak.lock();
        return self != nullptr && self->MenuItemClicked(menuItem);
      });
  ResetToolbarMode();
}

void Window1::ToolbarItemClicked(const Id& sender) {
  // The kind of control is told from the text of its description, so a search field is ignored
  // before any tag is read.
  const QByteArray description = Send(sender, "description").ToText().toUtf8();
  qint64 tag = 0;
  if (description.contains("NSSearchField")) return;
  if (description.contains("NSSegmentedControl")) {
    const qint64 segment = Send(sender, "selectedSegment").ToInteger();
    // A segmented control carries one tag per segment, and the selected segment's tag is the
    // command.
    tag = Send(Send(sender, "cell").ToId(), "tagForSegment:", {segment}).ToInteger();
    if (!PassesRange(tag)) return;
    Send(sender, "setSelected:forSegment:", {false, 0});
  } else if (description.contains("NSMenuItem")) {
    tag = Send(sender, "tag").ToInteger();
    if (!PassesRange(tag)) return;
  } else {
    platform::MsgBox(QStringLiteral("No Define"));
    return;
  }

  // A command whose state is disabled does nothing, whichever way the click reached here.
  if (tag <= 610 && !pEnable[static_cast<std::size_t>(tag - 600)]) return;
  // Example: tag 605 reads pEnable[5]. Tags 611 to 699 skip that check, and tags with no case
  // below do nothing.
  switch (tag) {
    case 601:
      GetItem(Window1Texts::kAutoItem);
      break;
    case 602:
      DeleteItem();
      break;
    case 603:
      GetItem(Window1Texts::kFindItem);
      break;
    case 604:
      RevealFile();
      break;
    case 605:
      // Both stop flags are raised, whichever worker is running.
      pStopThread1 = true;
      pStopThread2 = true;
      break;
    case 606:
      ClearListBox();
      break;
    default:
      break;
  }
}

void Window1::ResetToolbarMode() {
  // Setting another display mode and then the original one makes the toolbar apply its mode again,
  // and the mode is the same at the end. Modes 0 and 1 pass through 2, 2 through 3, 3 through 1,
  // and any other value through 0.
  const Id toolbar = Send(platform::objc::WindowHandle(*this), "toolbar").ToId();
  const qint64 mode = Send(toolbar, "displayMode").ToInteger();
  qint64 other = 0;
  if (mode == 0 || mode == 1) {
    other = 2;
  } else if (mode == 2) {
    other = 3;
  } else if (mode == 3) {
    other = 1;
  }
  Send(toolbar, "setDisplayMode:", {other});
  Send(toolbar, "setDisplayMode:", {mode});
}
