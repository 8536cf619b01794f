#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "platform/system/Dictionary.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Streams.h"

// The catalogue file "appList.txt": one value per line, entry after entry.
namespace Catalogue {

// No family has more applications, document types or folders than this; a larger count reads as this.
inline constexpr int kMaxCount = 1000;
// The most memory the entries of one catalogue file may take. A file of any size is read a chunk at a time, and
// its entries are kept in file order until what they hold reaches this: the entry that would pass it and every
// later one are left out, and the rest of the file is not read. A real catalogue takes some kilobytes.
inline constexpr qint64 kMaxKeptBytes = 64 * 1024 * 1024;

// The count value of a count key: the decimal number at the start of its text (blanks before it skipped,
// no sign other than "+" or "-", no exponent, hex, or words such as "inf"), truncated toward zero; 0 when the
// text does not start with one or the value is below 1; at most kMaxCount. A whole number counts as itself,
// within the same bounds. Every reader of a catalogue count takes it through this.
int CountValue(const platform::Variant& count);

// The entries of a catalogue file's bytes, in file order. An entry that the file cuts short (it ends before the
// entry's plist name or inside one of its counted lists) is left out; every other entry is kept with its lines
// as they stand, odd names included: a lookup finds nothing for a name that cannot stand for an item. A file
// without a whole entry, an empty one included, gives no entries.
std::vector<platform::Dictionary> Read(const QByteArray& bytes);
// The same for the lines of a stream, keeping at most keptBytes as kMaxKeptBytes says.
std::vector<platform::Dictionary> Read(platform::TextInputStream& lines, qint64 keptBytes = kMaxKeptBytes);

// The entries of the first place that holds a catalogue file that can be read: a regular file, of any size.
// Whatever that file yields, none included, the later places are not looked at. None when no place holds one:
// a file that cannot be opened or is no regular file counts as missing.
std::optional<std::vector<platform::Dictionary>> ReadFirstUsable(
    const std::vector<std::optional<platform::FolderItem>>& places);

// Adds "appKind"+n to every application of every entry: 1 when its type begins with "APPL", else 2 when it
// contains "TAVONSoftwareJP", else nothing.
void DeriveAppKinds(std::vector<platform::Dictionary>& entries);

// The numbered key: "appName" and 2 give "appName2".
inline QString Key(const char* key, int number) { return QString::fromLatin1(key) + QString::number(number); }

}  // namespace Catalogue
