#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "platform/ui/EdgeLock.h"

class QCheckBox;

namespace platform {

class Window;

// A check box with a caption. Its action event follows every change of its state, however it was made. The
// caption is a fixed text of the program and is drawn whole: where the font asked for is too large for the
// box, the largest smaller pixel size that fits is used.
class CheckBox {
 public:
  CheckBox(Window& window, int left, int top, int width, int height);
  ~CheckBox();
  CheckBox(const CheckBox&) = delete;
  CheckBox& operator=(const CheckBox&) = delete;

  QString Caption() const;
  void SetCaption(const QString& caption);
  bool Value() const;
  void SetValue(bool checked);
  // In points as the window's layout counts them; the caption is drawn at most this large.
  void SetFontSize(double points);
  void SetVisible(bool visible);
  bool Visible() const;
  void LockEdges(LockedEdges edges);

  void OnAction(std::function<void(CheckBox*)> handler);

  QCheckBox* NativeHandle() const;

 private:
  QSize design_;
  QPointer<QCheckBox> box_;
  std::function<void(CheckBox*)> handler_;
};

}  // namespace platform
