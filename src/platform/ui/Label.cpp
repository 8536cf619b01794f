#include "platform/ui/Label.h"

#include "platform/system/Scheduler.h"
#include "platform/ui/Window.h"

namespace platform {

Label::Label(Window& window, int left, int top, int width, int height)
    : WindowLabel(window, left, top, width, height), design_(window.Width(), window.Height()) {}

void Label::SetVisible(bool visible) {
  AssertMainThread("Label::SetVisible");
  NativeHandle()->setVisible(visible);
}

bool Label::Visible() const {
  AssertMainThread("Label::Visible");
  return !NativeHandle()->isHidden();
}

void Label::LockEdges(LockedEdges edges) {
  AssertMainThread("Label::LockEdges");
  platform::LockEdges(NativeHandle(), design_, edges);
}

}  // namespace platform
