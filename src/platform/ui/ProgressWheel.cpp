/*
 * Shows a turning wheel as a progress indicator without a measure. WheelWidget draws twelve spokes
 * and advances one step every 80 ms, but only while it is shown. WheelAccessible presents it to
 * assistive technology as a busy progress bar. ProgressWheel installs the factory once, places the
 * widget in the window's content, and keeps the window's size for LockEdges.
 */
#include "platform/ui/ProgressWheel.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/system/Scheduler.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// One full turn takes 12 × 80 = 960 ms.
constexpr int kSpokes = 12;
constexpr int kStepMs = 80;

class WheelWidget : public QWidget {
 public:
  explicit WheelWidget(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(kStepMs);
    // The step wraps from 11 back to 0, and each tick repaints.
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      step_ = (step_ + 1) % kSpokes;
      update();
    });
  }

 protected:
  // The timer runs only while the widget is shown.
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn around the centre, scaled to the smaller side; the pen is a tenth of that side, and
    // never thinner than 1.5.
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(std::max(1.5, side / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
      // The spoke at the current step is darkest; the ones behind it fade out.
      const int age = (step_ - i + kSpokes) % kSpokes;
      QColor color = pen.color();
      color.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
      pen.setColor(color);
      painter.setPen(pen);
      painter.save();
      painter.rotate(360.0 * i / kSpokes);
      // Each spoke runs from 22% to 44% of the side, measured from the centre.
      painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.44));
      painter.restore();
    }
  }

 private:
  QTimer timer_;
  int step_ = 0;
};

// For assistive technology the wheel is what it stands for: a progress indicator without a measure, busy
// while it turns.
class WheelAccessible : public QAccessibleWidget {
 public:
  explicit WheelAccessible(QWidget* wheel) : QAccessibleWidget(wheel, QAccessible::ProgressBar) {}

  // Never focusable; busy and animated only while the widget is visible.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = false;
    if (widget()->isVisible()) {
      state.busy = true;
      state.animated = true;
    }
    return state;
  }
};

// Any other object gets null, so other factories can answer for it.
QAccessibleInterface* WheelFactory(const QString&, QObject* object) {
  auto* wheel = dynamic_cast<WheelWidget*>(object);
  return wheel != nullptr ? new WheelAccessible(wheel) : nullptr;
}

}  // namespace

// design_ is the window's size when the wheel is made; LockEdges measures from it.
ProgressWheel::ProgressWheel(Window& window, int left, int top, int width, int height)
    : design_(window.Width(), window.Height()) {
  AssertMainThread("ProgressWheel");
  // A function-local static runs its initializer once, on the first construction.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&WheelFactory);
    return true;
  }();
  (void)factoryInstalled;
  widget_ = new WheelWidget(window.Content());
  widget_->setGeometry(left, top, width, height);
  widget_->show();
}

ProgressWheel::~ProgressWheel() { delete widget_.data(); }

QWidget* ProgressWheel::NativeHandle() const {
  AssertMainThread("ProgressWheel::NativeHandle");
  return widget_;
}

void ProgressWheel::SetVisible(bool visible) {
  AssertMainThread("ProgressWheel::SetVisible");
  widget_->setVisible(visible);
}

bool ProgressWheel::Visible() const {
  AssertMainThread("ProgressWheel::Visible");
  // Reports the wheel's own hidden flag: it stays true while the wheel is not hidden, even when
  // its window is not on screen.
  return !widget_->isHidden();
}

void ProgressWheel::LockEdges(LockedEdges edges) {
  AssertMainThread("ProgressWheel::LockEdges");
  platform::LockEdges(widget_, design_, edges);
}

}  // namespace platform
