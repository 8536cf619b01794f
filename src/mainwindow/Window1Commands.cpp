/*
 * Drives the toolbar's segmented buttons through Objective-C messages and keeps each command's
 * enabled state in pEnable for the menu. ToolbarItemEnableSet finds a button through
 * ToolbarItemGetButton, sets its first segment's state and records it when the tag has a slot.
 * MenuItemClicked answers from that record alone and never asks the button.
 */
#include "mainwindow/Window1.h"
#include "platform/system/Scheduler.h"
#include "platform/toolbar/Objc.h"
#include "platform/toolbar/ObjcAppKit.h"

using platform::objc::Id;
using platform::objc::Send;

namespace {

constexpr qint64 kFirstTag = 600;
constexpr qint64 kLastTag = 610;

// Tags 600 through 610 map onto pEnable's 11 slots: tag 604 is slot 4.
bool HasEnableEntry(qint64 tag) { return tag >= kFirstTag && tag <= kLastTag; }

QString ClassNameOf(const Id& object) {
  return platform::objc::StringFromClass(platform::objc::AsClass(Send(object, "class").ToId()));
}

}  // namespace

void Window1::ToolbarItemEnableSet(int tag, bool enabled) {
  const Id button = ToolbarItemGetButton(tag);
  Send(button, "setEnabled:forSegment:", {enabled, 0});
  if (HasEnableEntry(tag)) pEnable[static_cast<std::size_t>(tag - kFirstTag)] = enabled;
}

Id Window1::ToolbarItemGetButton(int tag) {
  const Id toolbar = Send(platform::objc::WindowHandle(*this), "toolbar").ToId();
  const Id items = Send(toolbar, "visibleItems").ToId();
  const qint64 count = Send(items, "count").ToInteger();
  for (qint64 i = 0; i < count; ++i) {
    const Id item = Send(items, "objectAtIndex:", {i}).ToId();
    const Id view = Send(item, "view").ToId();
    // Only an NSToolbarItem whose view is an NSSegmentedControl counts, and it matches on the tag
    // of its first segment.
    if (ClassNameOf(item) == QStringLiteral("NSToolbarItem") &&
        ClassNameOf(view) == QStringLiteral("NSSegmentedControl") &&
        Send(Send(view, "cell").ToId(), "tagForSegment:", {0}).ToInteger() == tag) {
      return view;
    }
    platform::Yield();
  }
  // No visible item carries the tag, so the caller gets null.
  return nullptr;
}

// A tag outside the commands' range has no state and is never enabled.
bool Window1::MenuItemClicked(const Id& menuItem) {
  const qint64 tag = Send(menuItem, "tag").ToInteger();
  if (!HasEnableEntry(tag)) return false;
  return pEnable[static_cast<std::size_t>(tag - kFirstTag)];
}
