#pragma once

#include <QImage>
#include <QString>

#include "platform/system/FolderItem.h"
#include "platform/system/Picture.h"

namespace platform {

// The desktop icon theme's name for the item's type: an application's for a folder named "*.app" (an
// application package), a folder's for any other folder. Safe on any thread: it reads no theme and opens
// no file (files are typed by their names).
QString WorkspaceIconName(const FolderItem& item);

// The picture drawn size by size, on the main thread: the theme's icon for its name (or for its type's
// generic name) when the theme has one, else its image.
QImage RenderPicture(const Picture& picture, int size);

}  // namespace platform
