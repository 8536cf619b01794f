#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

// Where the keyboard was when a modal window or dialog opened: the active window and the widget with the focus in
// it. When it has gone, that window is active again with the focus where it was. The desktop need not give it
// back, and the work a dialog's answer starts (a search, a removal) must not find the keyboard nowhere. A dialog
// that follows another at once (the folder chooser after the question before a search) may open before the
// desktop has made the window active again: its parent's window is then the one it came from.
class FocusReturn {
 public:
  explicit FocusReturn(QWidget* parent);
  ~FocusReturn();
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
};

}  // namespace platform
