#pragma once

#include <QByteArray>

#include "platform/system/Streams.h"

// The value of one key in a property list written as XML, read line by line as the list's XML form puts it:
// the key's element on one line and its string value on the next.
namespace PrefListValue {

// A line of the key or of its value is short: a folder's file URL is some kilobytes at most. A longer line is
// passed over without being held, and is neither the key's nor the value's.
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;

// The text of the line after the first line that holds the key (ignoring case): after the line's first
// "<string>", up to the first "</string>" after it or the end of the line. "" when no line holds the key, the
// key's line is the last one, or the next line holds no "<string>" or is too long. Reading stops at the value's
// line.
QByteArray ValueAfterKey(platform::TextInputStream& lines, const QByteArray& key);

// XML character data made plain: the five named entities and decimal and hexadecimal character references
// become their characters (as UTF-8). A reference that names no character, or NUL, is kept as it stands.
QByteArray DecodeXmlText(const QByteArray& text);

}  // namespace PrefListValue
