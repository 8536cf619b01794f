#pragma once

#include <QString>

#include "platform/system/FolderItem.h"

// The four-character type and creator codes of file-system items.
namespace FolderItemEx {

// "" when the item has no code or does not exist.
QString gGetType(const platform::FolderItem& item);
QString gGetCreator(const platform::FolderItem& item);

}  // namespace FolderItemEx
