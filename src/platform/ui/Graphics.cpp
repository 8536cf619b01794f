/*
 * Paints onto one area of a painter, with coordinates taken from the area's top left corner.
 */
#include "platform/ui/Graphics.h"

#include <QPainter>

#include "platform/system/Scheduler.h"

namespace platform {

Graphics::Graphics(QPainter& painter, const QRect& area) : painter_(painter), area_(area) {}

void Graphics::FillRect(int x, int y, int width, int height) {
  AssertMainThread("Graphics::FillRect");
  // Shifted to the area and clipped to it, so a rectangle wholly outside draws nothing.
  const QRect rect = QRect(area_.x() + x, area_.y() + y, width, height).intersected(area_);
  if (!rect.isEmpty()) painter_.fillRect(rect, fill_);
}

}  // namespace platform
