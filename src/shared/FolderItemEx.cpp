#include "shared/FolderItemEx.h"

#include "platform/system/FinderInfo.h"

namespace FolderItemEx {

QString gGetType(const platform::FolderItem& item) { return platform::ReadFinderInfo(item).type; }

QString gGetCreator(const platform::FolderItem& item) { return platform::ReadFinderInfo(item).creator; }

}  // namespace FolderItemEx
