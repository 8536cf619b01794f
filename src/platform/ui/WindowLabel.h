#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>

namespace platform {

class Window;

// A static text placed on a window's content area at a fixed frame, in the system font.
class WindowLabel {
 public:
  enum class Align { Left, Center, Right };

  WindowLabel(Window& window, int left, int top, int width, int height);
  ~WindowLabel();
  WindowLabel(const WindowLabel&) = delete;
  WindowLabel& operator=(const WindowLabel&) = delete;

  QString Text() const;
  void SetText(const QString& text);
  // In points as the window's layout counts them: one point is one unit of the window's coordinates.
  void SetFontSize(double points);
  void SetItalic(bool italic);
  void SetBold(bool bold);
  // A multi-line label wraps its text and keeps its line feeds; a single-line one shows one line.
  void SetMultiline(bool multiline);
  void SetAlignment(Align align);
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetTextColor(const QColor& color);

  // For a text that the program sets itself and never changes while running: the label draws it whole, at the
  // largest whole pixel size not above its font size at which it fits the label's frame (a single line: its
  // width and line height; a multi-line label: its wrapped height). A label whose text changes as it runs
  // keeps its size and ends a line that does not fit in an ellipsis instead.
  void SetFitsFixedText(bool fits);

  // What a single-line label draws at its present width: the whole text, or as much as fits followed by an
  // ellipsis, cut between characters. A screen reader still gets the whole text.
  QString DisplayedText() const;

  QLabel* NativeHandle() const;

 private:
  QPointer<QLabel> label_;
};

}  // namespace platform
