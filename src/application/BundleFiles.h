#pragma once

#include <QString>
#include <optional>

#include "platform/system/FolderItem.h"

// Where the application's own files lie: in the bundle that holds the executable, or in the default folder.
namespace BundleFiles {

// <bundle>/Contents/Resources, found from the executable's folder; none when it cannot be formed.
std::optional<platform::FolderItem> ResourcesFolder();
// The named file in the "Japanese.lproj" folder of Resources, when it exists.
std::optional<platform::FolderItem> LocalizedFile(const QString& name);
// The named file in the default folder, when it exists.
std::optional<platform::FolderItem> DefaultFolderFile(const QString& name);

}  // namespace BundleFiles
