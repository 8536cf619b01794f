#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>

class QEventLoop;
class QToolBar;
class QWidget;

namespace platform {

class MenuBar;
class NativeWindow;

// A document window has the usual title bar buttons; a dialog window only a close button.
enum class WindowKind { Document, Dialog };

// A window of the system. Sizes and positions are of its content area, in points, so a menu bar that this
// desktop draws inside the window does not take room from the controls. Main thread only.
class Window {
 public:
  explicit Window(WindowKind kind = WindowKind::Document);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowKind Kind() const;
  QString Title() const;
  void SetTitle(const QString& title);
  void SetSize(int width, int height);
  int Width() const;
  int Height() const;
  void SetMinimumSize(int width, int height);
  void SetResizable(bool resizable);
  bool Resizable() const;
  void SetMenuBar(MenuBar* bar);
  MenuBar* GetMenuBar() const;
  // Puts a toolbar above the content area; the window grows by its height, so the content keeps its size.
  // Called again for the same bar after its height changed, it grows or shrinks the window by the change.
  void SetToolBar(QToolBar* bar);

  // The top edge of the content area on the screen.
  int Top() const;
  void SetTop(int top);

  // The first Show fires the open event.
  void Show();
  void Hide();
  // Closes the window; it may be shown again.
  void Close();
  bool IsVisible() const;
  // Shows the window application-modal and returns when it has been hidden or closed; the application's main
  // window then has the focus again.
  void ShowModal();
  bool IsModalShowing() const;

  // The native window, as a parent for dialogs.
  QWidget* NativeHandle() const;
  // The area that holds the controls; its origin is the top left corner of the content area.
  QWidget* Content() const;
  // The window's content as it is drawn now.
  QImage Snapshot() const;

 protected:
  virtual void Event_Open() {}
  // A mouse press on the window's free background, in content coordinates.
  virtual bool Event_MouseDown(int x, int y);

 private:
  friend class NativeWindow;
  void ApplySize();
  void Hidden();
  bool RequestClose();
  void MousePressed(int x, int y);

  WindowKind kind_;
  int width_ = 300;
  int height_ = 200;
  int minWidth_ = 0;
  int minHeight_ = 0;
  bool resizable_ = true;
  bool opened_ = false;
  MenuBar* menuBar_ = nullptr;
  QPointer<QToolBar> toolBar_;
  int toolBarHeight_ = 0;
  QEventLoop* modalLoop_ = nullptr;
  std::unique_ptr<NativeWindow> native_;
};

}  // namespace platform
