#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include "platform/system/FolderItem.h"
#include "platform/system/Picture.h"

namespace platform {

// The desktop icon theme's name for the item's type: an application's for a folder named "*.app" (an
// application package), a folder's for any other folder, and for a file the type that the desktop's type
// database gives its whole name. Safe on any thread: it reads no theme and opens no file.
QString WorkspaceIconName(const FolderItem& item);

// The same for the items of one list: each file name, and each kind of folder, is looked up in the desktop's type
// database once while the object lives, which is the filling of one list. A lookup matches the name against every
// pattern of the database, which costs more than the rest of a row together; files of one name are typed alike.
class WorkspaceIconNames {
 public:
  QString Of(const FolderItem& item);

 private:
  QHash<QString, QString> byKey_;
};

// The picture drawn size by size, on the main thread: the theme's icon for its name (or for its type's
// generic name) when the theme has one, else its image.
QImage RenderPicture(const Picture& picture, int size);

}  // namespace platform
