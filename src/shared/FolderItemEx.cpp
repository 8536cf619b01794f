#include "shared/FolderItemEx.h"

#include "platform/system/FinderInfo.h"

namespace FolderItemEx {

QString gGetType(const platform::FolderItem& item) {
  // A folder's type is "fold" whatever its attributes hold, so only a file's are read.
  if (item.IsFolder()) return QStringLiteral("fold");
  return platform::ReadFinderInfo(item).type;
}

QString gGetCreator(const platform::FolderItem& item) { return platform::ReadFinderInfo(item).creator; }

}  // namespace FolderItemEx
