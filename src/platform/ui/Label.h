#pragma once

#include "platform/ui/EdgeLock.h"
#include "platform/ui/WindowLabel.h"

namespace platform {

// A static text of a window that can be hidden and shown, and that follows the window's edges.
class Label : public WindowLabel {
 public:
  Label(Window& window, int left, int top, int width, int height);

  void SetVisible(bool visible);
  // Whether it is meant to be shown, also while its window is not on screen.
  bool Visible() const;
  void LockEdges(LockedEdges edges);

 private:
  QSize design_;
};

}  // namespace platform
