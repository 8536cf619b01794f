#pragma once

#include <QImage>
#include <QString>

namespace platform {

// A picture as the records carry it. A picture made on a worker for an item's desktop icon may hold
// only the icon theme's name: icon themes are read on the main thread, which draws it when it is shown.
struct Picture {
  QImage image;
  QString themeIconName;

  bool IsNull() const { return image.isNull() && themeIconName.isEmpty(); }
};

}  // namespace platform
