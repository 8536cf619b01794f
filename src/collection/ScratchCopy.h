#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/system/Streams.h"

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

// What one conversion may take. A property list can be nested without end or share one part a thousand times
// over, so its parser runs in a child process held to these bounds; a list that needs more simply does not
// convert.
struct ConversionLimits {
  std::chrono::milliseconds time{10'000};
  // Nothing larger would be read back.
  qint64 outputBytes = platform::kMaxReadBytes;
  qint64 memoryBytes = qint64{256} * 1024 * 1024;
};

// The limits of every conversion while it lives, then the earlier ones again: lets a test bound a conversion
// by something other than the machine's speed.
class ScopedConversionLimits {
 public:
  explicit ScopedConversionLimits(const ConversionLimits& limits);
  ~ScopedConversionLimits();
  ScopedConversionLimits(const ScopedConversionLimits&) = delete;
  ScopedConversionLimits& operator=(const ScopedConversionLimits&) = delete;

 private:
  ConversionLimits previous_;
};

// Rewrites the property list in the file (XML or binary) as XML, in place, each element on a line of its own.
// False when the file holds no property list, or the converter fails, is missing or outruns a limit; the file
// may then hold anything up to the output limit, and is the caller's to delete.
bool ConvertToXml(const platform::FolderItem& file);

}  // namespace ScratchCopy
