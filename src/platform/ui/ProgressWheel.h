#pragma once

#include <QPointer>

#include "platform/ui/EdgeLock.h"

class QWidget;

namespace platform {

class Window;

// An indeterminate busy indicator: a wheel of spokes that turns while it is shown.
class ProgressWheel {
 public:
  ProgressWheel(Window& window, int left, int top, int width, int height);
  ~ProgressWheel();
  ProgressWheel(const ProgressWheel&) = delete;
  ProgressWheel& operator=(const ProgressWheel&) = delete;

  void SetVisible(bool visible);
  // Whether it is meant to be shown, also while its window is not on screen.
  bool Visible() const;
  void LockEdges(LockedEdges edges);

  QWidget* NativeHandle() const;

 private:
  QSize design_;
  QPointer<QWidget> widget_;
};

}  // namespace platform
