#pragma once

#include <QString>
#include <optional>

#include "platform/system/FolderItem.h"

// A private copy of a file that another program owns, so that it can be rewritten (converted) without touching
// the original. Everything here works inside a folder that only the user can enter, and never through a link.
namespace ScratchCopy {

// A preference list is small; a larger file is not copied.
inline constexpr qint64 kMaxCopyBytes = 4 * 1024 * 1024;

// The item of that name in the folder itself: a link there is the link, never its target.
std::optional<platform::FolderItem> NameIn(const platform::FolderItem& folder, const QString& name);

// Clears the name in the folder for a new copy: a regular file or a link there is deleted (the link itself,
// never its target); anything else is left alone, and the answer is false. True when the name is free.
bool ClearName(const platform::FolderItem& folder, const QString& name);

// Copies a regular source file of at most kMaxCopyBytes into the folder under the name, creating the copy
// anew (never through an existing item or a link). The copy, or none.
std::optional<platform::FolderItem> CopyInto(const platform::FolderItem& source, const platform::FolderItem& folder,
                                             const QString& name);

// Rewrites the property list in the file (XML or binary) as XML, in place. False when the file holds no
// property list or cannot be written; the file is then unchanged or, at worst, unconverted.
bool ConvertToXml(const platform::FolderItem& file);

}  // namespace ScratchCopy
