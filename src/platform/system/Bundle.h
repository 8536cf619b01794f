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
// The bundle that holds the executable: <name>.app/Contents/MacOS/<executable>, each a real folder; none when
// the executable does not sit in one.
std::optional<FolderItem> OwnBundleFolder();
// The folder that an empty path names: the one that holds the bundle (four levels above the executable).
FolderItem DefaultFolder();

// Tests point the executable at a bundle of their own; nothing a user sets can.
void SetExecutableFileForTesting(std::optional<QString> nativePath);

}  // namespace platform
