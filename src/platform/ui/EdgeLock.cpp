/*
 * Keeps a control at fixed distances from chosen edges of its parent: LockEdges attaches an
 * EdgeLocker owned by the control, which filters the parent's events and, on each resize,
 * recomputes the control's geometry from the frame recorded at creation and the design size.
 */
#include "platform/ui/EdgeLock.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <algorithm>

#include "platform/system/Scheduler.h"

namespace platform {

namespace {

// Sits on the control and watches its parent: the parent's resize moves the control.
class EdgeLocker : public QObject {
 public:
  EdgeLocker(QWidget* control, const QSize& designSize, LockedEdges edges)
      : QObject(control), control_(control), frame_(control->geometry()), design_(designSize), edges_(edges) {
    control->parentWidget()->installEventFilter(this);
  }

  // Margins come from the design size: with design width 400 and a frame at x 10, width 100, the
  // right margin is 290, so a parent 500 wide gives width 200 when locked left and right, or x 110
  // when locked right only.
  void Apply(const QSize& size) const {
    const int rightMargin = design_.width() - (frame_.x() + frame_.width());
    const int bottomMargin = design_.height() - (frame_.y() + frame_.height());
    int x = frame_.x();
    int width = frame_.width();
    if (edges_.left && edges_.right) {
      width = std::max(0, size.width() - rightMargin - x);
    } else if (edges_.right) {
      x = size.width() - rightMargin - width;
    }
    int y = frame_.y();
    int height = frame_.height();
    if (edges_.top && edges_.bottom) {
      height = std::max(0, size.height() - bottomMargin - y);
    } else if (edges_.bottom) {
      y = size.height() - bottomMargin - height;
    }
    control_->setGeometry(x, y, width, height);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == control_->parentWidget()) {
      Apply(control_->parentWidget()->size());
    }
    // Returns false so the parent still handles its own resize.
    return false;
  }

 private:
  QWidget* control_;
  QRect frame_;
  QSize design_;
  LockedEdges edges_;
};

}  // namespace

void LockEdges(QWidget* control, const QSize& designSize, LockedEdges edges) {
  AssertMainThread("LockEdges");
  if (control == nullptr || control->parentWidget() == nullptr) return;
  auto* locker = new EdgeLocker(control, designSize, edges);
  // A parent already on screen sends no resize until it changes; one not yet shown sends it when shown.
  if (control->parentWidget()->isVisible()) locker->Apply(control->parentWidget()->size());
}

}  // namespace platform
