#pragma once

#include <QString>
#include <optional>

#include "platform/system/FolderItem.h"

namespace platform {

// The program's own executable file, from /proc/self/exe.
FolderItem ExecutableFile();
// The bundle's "Resources" folder, beside the executable's folder: <bundle>/Contents/Resources. It need not
// exist; none when the executable has no folder two levels up.
std::optional<FolderItem> ResourcesFolder();
// The folder that an empty path names: the one that holds the bundle (four levels above the executable).
FolderItem DefaultFolder();

// Tests point the executable at a bundle of their own; nothing a user sets can.
void SetExecutableFileForTesting(std::optional<QString> nativePath);

}  // namespace platform
