#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace platform {

// A drawing surface handed to a paint event: the area of one cell or control, with its origin at the
// area's top left corner and everything outside it clipped.
class Graphics {
 public:
  Graphics(QPainter& painter, const QRect& area);
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  int Width() const { return area_.width(); }
  int Height() const { return area_.height(); }

  QColor FillColor() const { return fill_; }
  void SetFillColor(const QColor& color) { fill_ = color; }
  // Fills the rectangle, in the surface's own coordinates, with the fill colour.
  void FillRect(int x, int y, int width, int height);

 private:
  QPainter& painter_;
  QRect area_;
  QColor fill_ = Qt::black;
};

}  // namespace platform
