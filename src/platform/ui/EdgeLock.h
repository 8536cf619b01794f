#pragma once

#include <QSize>

class QWidget;

namespace platform {

// The edges of its window that a control keeps its distance to when the window is resized. A control
// locked left and right grows in width; one locked right only moves with the right edge.
struct LockedEdges {
  bool left = true;
  bool top = true;
  bool right = false;
  bool bottom = false;
};

// Keeps the control's frame, given in a content area of the design size, at the same distances to the
// locked edges of whatever size its parent takes.
void LockEdges(QWidget* control, const QSize& designSize, LockedEdges edges);

}  // namespace platform
