#pragma once

#include <optional>

#include "platform/system/FolderItem.h"

namespace platform {

// The standard folders, laid out under the home folder as on the desktop the system came from.
// Applications = $HOME/Applications, Preferences = $HOME/Library/Preferences, Application Support =
// $HOME/Library/Application Support, Documents = the XDG documents folder, Temporary = a private per-user
// folder (mode 0700) under $TMPDIR or /tmp, made when missing. None when the place cannot be had safely.
enum class SpecialFolderKind { Home, Applications, Preferences, ApplicationSupport, Documents, Temporary };

std::optional<FolderItem> SpecialFolder(SpecialFolderKind kind);

// A user-dirs file (user-dirs.dirs) larger than this is no real one: what it says of the user's folders is
// not taken, and it is not read.
inline constexpr qint64 kMaxUserDirsBytes = 64 * 1024;

// The folder, made with mode 0700 when missing, and accepted only as a real folder (not a link) that the user
// owns and that gives no rights to group or others; none otherwise. What is written there stays private.
std::optional<FolderItem> PrivateFolder(const FolderItem& folder);

}  // namespace platform
