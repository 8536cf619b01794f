#pragma once

#include <QByteArray>
#include <array>
#include <optional>

#include "platform/system/Streams.h"

// The products' binary preference files, read front to back for the three fields that hold folder paths.
// The files come from outside: every read checks the end of the file and stops there, and no count or length
// from the file sizes an allocation, so a damaged or hostile file costs at most one pass over its bytes, and
// the values that are not used are passed over unread.
namespace StoredPathFields {

// The path fields are numbers 17, 18 and 19; a file with fewer than 20 fields holds no document folder.
inline constexpr int kFirstPathField = 17;
inline constexpr int kPathFieldCount = 3;
inline constexpr int kDocumentField = 19;
inline constexpr int kLeastFieldCount = kDocumentField + 1;

// The products write their 32-bit counts and lengths most significant byte first.
inline constexpr bool kLittleEndian = false;

// A stored path of a real folder is a few kilobytes at most, and the resolver takes it, as hexadecimal digits,
// in one argument, which the system holds to 128 KiB: a longer path field could never be resolved. It is passed
// over unread.
inline constexpr qint64 kMaxStoredPathBytes = 128 * 1024;

// Fields 17, 18 and 19, in that order, with their bytes as stored (deciphered where the file enciphers). A
// field that does not decipher whole, or is longer than kMaxStoredPathBytes, holds none: it names no path, not
// even the part before the damage.
using PathFields = std::array<std::optional<QByteArray>, kPathFieldCount>;

// A file whose every value is enciphered: the first value, then countedBlocks times a count followed by that
// many values, the field count, then the fields (17 to 19 behind a 32-bit length, the others as values). None
// when the file ends early, a count does not decipher whole, a path field's length is negative or the field
// count is below 20.
std::optional<PathFields> ReadEnciphered(platform::BinaryInputStream file, int countedBlocks);

// A file stored plain: a short text, then textGroups times a 32-bit count followed by that many short texts, the
// 32-bit field count, then the fields (17 to 19 behind a 32-bit length, the others as short texts). None as above.
std::optional<PathFields> ReadPlain(platform::BinaryInputStream file, int textGroups);

// The number at the start of a deciphered value: blanks skipped, an optional sign, decimal digits, any fraction
// dropped; 0 when it starts with no digit. Held within the 32-bit range.
qint64 NumberOf(const QByteArray& text);

}  // namespace StoredPathFields
