#pragma once

#include <QFont>
#include <QFontInfo>

namespace platform {

// The font at the largest whole pixel size not above its own at which fits(font) holds, for a fixed text that
// must show whole in the frame its window gives it; one pixel when no size fits.
template <typename Fits>
QFont FittingFont(const QFont& design, const Fits& fits) {
  QFont font = design;
  const int ceiling = design.pixelSize() > 0 ? design.pixelSize() : QFontInfo(design).pixelSize();
  for (int pixels = ceiling; pixels > 1; --pixels) {
    font.setPixelSize(pixels);
    if (fits(font)) return font;
  }
  font.setPixelSize(1);
  return font;
}

}  // namespace platform
