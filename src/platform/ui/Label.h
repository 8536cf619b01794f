#pragma once

#include <QAccessible>

#include "platform/ui/EdgeLock.h"
#include "platform/ui/WindowLabel.h"

namespace platform {

// A static text of a window that can be hidden and shown, and that follows the window's edges.
class Label : public WindowLabel {
 public:
  Label(Window& window, int left, int top, int width, int height);

  void SetText(const QString& text);
  void SetVisible(bool visible);
  // Whether it is meant to be shown, also while its window is not on screen.
  bool Visible() const;
  void LockEdges(LockedEdges edges);

  // Makes the label a window's status line for assistive technology: a status bar whose text is
  // announced once, as a notice, each time it changes while shown or is shown. The changes of one turn
  // of the event loop make one notice, of the text they left.
  void AnnounceChanges();
  // Tells assistive technology the text as the line's notice without showing it: what the screen shows stays as
  // it is, hidden or not. The line's next change makes its notice its own text again.
  void Announce(const QString& text);

 private:
  void QueueAnnouncement();

  QSize design_;
  bool announces_ = false;
  bool announcementQueued_ = false;
};

}  // namespace platform
