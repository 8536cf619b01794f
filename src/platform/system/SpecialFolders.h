#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <utility>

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

// The text of the user-dirs file at `path`, read without waiting on a pipe and no further than a real one's size:
// empty when there is none, or when no reader of the user's may read it; none when it cannot be trusted (no
// regular file, or larger than a real one). `state` receives what the system says of the file read.
std::optional<QByteArray> ReadUserDirsFile(const QByteArray& path, struct stat* state = nullptr);

// The user folders that Qt takes a user-dirs file's text to name, as Qt reads it (the file's byte order mark
// and encoding, "XDG_<NAME>_DIR=" at a line's start, outer double quotes, "$HOME" as Qt's home): each line's
// name (DOCUMENTS, say) and folder in the file's order, a later line of a name winning.
QList<std::pair<QByteArray, QByteArray>> UserDirsAsQt(QByteArrayView text);

// The folder, made with mode 0700 when missing, and accepted only as a real folder (not a link) that the user
// owns and that gives no rights to group or others; none otherwise. What is written there stays private.
std::optional<FolderItem> PrivateFolder(const FolderItem& folder);

}  // namespace platform
