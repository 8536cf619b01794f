#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"

namespace platform {

FocusReturn::FocusReturn(QWidget* parent) {
  // A call from a worker is refused by the service; nothing of the windows is touched for it.
  if (!IsMainThread()) return;
  window_ = QApplication::activeWindow();
  if (window_ == nullptr && parent != nullptr && parent->window()->isVisible()) window_ = parent->window();
  focus_ = window_ ? window_->focusWidget() : nullptr;
}

FocusReturn::~FocusReturn() {
  QWidget* window = window_.data();
  if (window == nullptr || !window->isVisible()) return;
  const Application* app = Application::Instance();
  if (app != nullptr && app->IsQuitting()) return;
  // Another modal window came meanwhile (the window closed for a quit, a panel opened): it keeps the keyboard.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window) return;
  QWidget* focus = focus_.data();
  if (focus != nullptr && focus->window() == window && focus->isVisible() && focus->isEnabled() &&
      window->focusWidget() != focus) {
    focus->setFocus(Qt::OtherFocusReason);
  }
  if (QApplication::activeWindow() == window) return;
  window->raise();
  window->activateWindow();
  // The desktop still counts the window as the one with the keyboard, so no activation will come from it.
  if (QApplication::activeWindow() != window && QGuiApplication::focusWindow() == window->windowHandle()) {
    QApplication::setActiveWindow(window);
  }
}

}  // namespace platform
