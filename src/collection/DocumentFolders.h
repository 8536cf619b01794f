#pragma once

#include <QString>
#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/system/SpecialFolders.h"

// What the lookups of the products' document folders share.
namespace DocumentFolders {

// The kind code under which a document folder is registered.
inline const QString kDocumentKind = QStringLiteral("DD");

// The user's Preferences folder, where every product keeps its preference folder and files.
inline std::optional<platform::FolderItem> PreferencesFolder() {
  return platform::SpecialFolder(platform::SpecialFolderKind::Preferences);
}

}  // namespace DocumentFolders
