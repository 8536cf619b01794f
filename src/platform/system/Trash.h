#pragma once

#include <QByteArray>
#include <chrono>
#include <optional>

#include "platform/system/FolderItem.h"

namespace platform {

// The user's own Trash of the freedesktop.org layout: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::optional<FolderItem> HomeTrashFolder();

// A move to the Trash writes the item's info file first and then renames the item into files/; one cut off in
// between leaves an info file for an item that never arrived, which a file manager or trash-restore would
// list. While the item at `path` is still in its place, this removes each such info file of the home Trash:
// one changed since `since`, with no entry of its name in files/, that names `path` or is still empty (it was
// cut off before its text was written). Answers how many it removed.
int DropUnfinishedTrashInfo(const QByteArray& path, std::chrono::system_clock::time_point since);

}  // namespace platform
