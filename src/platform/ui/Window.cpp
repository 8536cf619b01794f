#include "platform/ui/Window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolBar>
#include <QWindow>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"
#include "platform/ui/FocusReturn.h"
#include "platform/ui/Menu.h"

namespace platform {

class NativeWindow : public QMainWindow {
 public:
  NativeWindow(Window& owner, Qt::WindowFlags flags) : QMainWindow(nullptr, flags), owner_(owner) {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (owner_.RequestClose()) {
      event->accept();
    } else {
      event->ignore();
    }
  }
  void hideEvent(QHideEvent* event) override {
    QMainWindow::hideEvent(event);
    owner_.Hidden();
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint at = centralWidget()->mapFrom(this, event->position().toPoint());
    event->accept();
    owner_.MousePressed(at.x(), at.y());
  }

 private:
  Window& owner_;
};

namespace {

Qt::WindowFlags FlagsFor(WindowKind kind) {
  if (kind == WindowKind::Dialog) {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  }
  // Close, minimise and maximise buttons; this desktop has no separate full-screen button.
  return Qt::Window;
}

}  // namespace

Window::Window(WindowKind kind)
    : kind_(kind), native_((AssertMainThread("Window"), std::make_unique<NativeWindow>(*this, FlagsFor(kind)))) {
  ApplySize();
}

Window::~Window() {
  if (modalLoop_ != nullptr) modalLoop_->quit();
}

WindowKind Window::Kind() const {
  AssertMainThread("Window::Kind");
  return kind_;
}
int Window::Width() const {
  AssertMainThread("Window::Width");
  return width_;
}
int Window::Height() const {
  AssertMainThread("Window::Height");
  return height_;
}
bool Window::Resizable() const {
  AssertMainThread("Window::Resizable");
  return resizable_;
}
MenuBar* Window::GetMenuBar() const {
  AssertMainThread("Window::GetMenuBar");
  return menuBar_;
}
bool Window::IsModalShowing() const {
  AssertMainThread("Window::IsModalShowing");
  return modalLoop_ != nullptr;
}

QString Window::Title() const {
  AssertMainThread("Window::Title");
  return native_->windowTitle();
}
void Window::SetTitle(const QString& title) {
  AssertMainThread("Window::SetTitle");
  native_->setWindowTitle(title);
}

void Window::SetSize(int width, int height) {
  AssertMainThread("Window::SetSize");
  width_ = width;
  height_ = height;
  ApplySize();
}

void Window::SetMinimumSize(int width, int height) {
  AssertMainThread("Window::SetMinimumSize");
  minWidth_ = width;
  minHeight_ = height;
  ApplySize();
}

void Window::SetResizable(bool resizable) {
  AssertMainThread("Window::SetResizable");
  resizable_ = resizable;
  ApplySize();
}

void Window::SetMenuBar(MenuBar* bar) {
  AssertMainThread("Window::SetMenuBar");
  menuBar_ = bar;
  if (bar != nullptr) native_->setMenuBar(bar->MakeNativeBar(native_.get()));
  ApplySize();
}

void Window::SetToolBar(QToolBar* bar) {
  AssertMainThread("Window::SetToolBar");
  if (bar == nullptr) return;
  const int height = bar->sizeHint().height();
  if (bar != toolBar_) {
    native_->addToolBar(Qt::TopToolBarArea, bar);
    // Added to a window already on screen, the bar is shown by hand.
    bar->show();
    toolBar_ = bar;
    toolBarHeight_ = height;
    ApplySize();
    return;
  }
  // Only the change, so a size the user gave the window stays.
  const int change = height - toolBarHeight_;
  toolBarHeight_ = height;
  if (change == 0) return;
  if (!resizable_) {
    ApplySize();
    return;
  }
  native_->setMinimumHeight(native_->minimumHeight() + change);
  native_->resize(native_->width(), native_->height() + change);
}

void Window::ApplySize() {
  // The menu bar and the toolbar sit inside the window here, above the content area.
  const int chrome =
      (menuBar_ != nullptr ? native_->menuBar()->sizeHint().height() : 0) + (toolBar_ != nullptr ? toolBarHeight_ : 0);
  if (resizable_) {
    native_->setMinimumSize(minWidth_, minHeight_ + chrome);
    native_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    native_->resize(width_, height_ + chrome);
  } else {
    native_->setFixedSize(width_, height_ + chrome);
  }
}

int Window::Top() const {
  AssertMainThread("Window::Top");
  return native_->geometry().top();
}

void Window::SetTop(int top) {
  AssertMainThread("Window::SetTop");
  QRect frame = native_->geometry();
  frame.moveTop(top);
  native_->setGeometry(frame);
}

void Window::Show() {
  AssertMainThread("Window::Show");
  native_->show();
  if (!opened_) {
    opened_ = true;
    Event_Open();
  }
}

void Window::Hide() {
  AssertMainThread("Window::Hide");
  native_->hide();
}
void Window::Close() {
  AssertMainThread("Window::Close");
  native_->close();
}
bool Window::IsVisible() const {
  AssertMainThread("Window::IsVisible");
  return native_->isVisible();
}

namespace {

// The application's main window while it is on screen, when it is another than this one.
Window* OtherMainWindow(const Window* window) {
  Application* app = Application::Instance();
  Window* main = app != nullptr && !app->IsQuitting() ? app->MainWindow() : nullptr;
  return main != nullptr && main != window && main->IsVisible() ? main : nullptr;
}

}  // namespace

void Window::ShowModal() {
  AssertMainThread("Window::ShowModal");
  native_->setWindowModality(Qt::ApplicationModal);
  // The desktop need not give the keyboard back to the window below when this one goes.
  Window* below = OtherMainWindow(this);
  const FocusReturn back(below != nullptr ? below->native_.get() : nullptr);
  // Shown on its own, the window still tells the desktop whose dialog it is: a window manager then frames it
  // as one, without minimise or maximise buttons whatever it makes of the frame hints, and keeps it above.
  if (below != nullptr) {
    native_->winId();
    native_->windowHandle()->setTransientParent(below->native_->windowHandle());
  }
  Show();
  if (native_->isVisible()) {
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
  }
  if (native_->isVisible()) return;
  native_->setWindowModality(Qt::NonModal);
}

QWidget* Window::NativeHandle() const {
  AssertMainThread("Window::NativeHandle");
  return native_.get();
}
QWidget* Window::Content() const {
  AssertMainThread("Window::Content");
  return native_->centralWidget();
}
QImage Window::Snapshot() const {
  AssertMainThread("Window::Snapshot");
  return native_->grab().toImage();
}

bool Window::Event_MouseDown(int, int) { return false; }

void Window::Hidden() {
  if (modalLoop_ != nullptr) modalLoop_->quit();
}

bool Window::RequestClose() {
  // The main window's close box asks to quit; the application closes it itself when it quits.
  Application* app = Application::Instance();
  if (app != nullptr && app->MainWindow() == this && !app->IsQuitting()) {
    app->Quit();
    return app->IsQuitting();
  }
  return true;
}

void Window::MousePressed(int x, int y) { Event_MouseDown(x, y); }

}  // namespace platform
