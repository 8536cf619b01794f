#pragma once

// Accessibility switched on offscreen, as a screen reader switches it on, and what assistive technology
// was told while it was on. Tests that include this link Qt's private platform API.

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>

namespace window_test {

class ScopedAccessibility {
 public:
  ScopedAccessibility() : platform_(QGuiApplicationPrivate::platformIntegration()->accessibility()) {
    if (platform_ != nullptr) platform_->setActive(true);
  }
  ~ScopedAccessibility() {
    if (platform_ != nullptr) platform_->setActive(false);
  }
  ScopedAccessibility(const ScopedAccessibility&) = delete;
  ScopedAccessibility& operator=(const ScopedAccessibility&) = delete;

 private:
  QPlatformAccessibility* platform_;
};

// Hands every notice to the handler for the life of the object.
class ScopedAccessibilityListener {
 public:
  explicit ScopedAccessibilityListener(QAccessible::UpdateHandler handler)
      : previous_(QAccessible::installUpdateHandler(handler)) {}
  ~ScopedAccessibilityListener() { QAccessible::installUpdateHandler(previous_); }
  ScopedAccessibilityListener(const ScopedAccessibilityListener&) = delete;
  ScopedAccessibilityListener& operator=(const ScopedAccessibilityListener&) = delete;

 private:
  QAccessible::UpdateHandler previous_;
};

}  // namespace window_test
