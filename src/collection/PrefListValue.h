#pragma once

#include <QByteArray>

#include "platform/system/Streams.h"

// The value of one key in a property list written as XML, read line by line as the list's XML form puts it:
// the key's element on one line and its string value on the next.
namespace PrefListValue {

// A line of the value is short: a folder's file URL is some kilobytes at most. A longer one is passed over
// without being held, and gives no value, as a URL that names no folder does.
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;

// The text of the line after the first line that holds the key (ASCII, found ignoring case in a line of any
// length): after that line's first "<string>", up to the first "</string>" after it or the end of the line. ""
// when no line holds the key, the key's line is the last one, or the next line holds no "<string>" or is too
// long. Reading stops at the value's line.
QByteArray ValueAfterKey(platform::TextInputStream& lines, const QByteArray& key);

// XML character data made plain: the five named entities and decimal and hexadecimal character references
// become their characters (as UTF-8). A reference that names no character, or NUL, is kept as it stands.
QByteArray DecodeXmlText(const QByteArray& text);

}  // namespace PrefListValue
