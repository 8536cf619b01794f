#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

class FolderItem;

// The classic file information kept in the extended attribute "user.com.apple.FinderInfo": type code in
// bytes 0-3, creator code in bytes 4-7, flags (big-endian) in bytes 8-9.
inline constexpr const char kFinderInfoAttribute[] = "user.com.apple.FinderInfo";
inline constexpr quint16 kFinderFlagInvisible = 0x4000;

struct FinderInfo {
  QString type;     // four characters, or "" when the item has none
  QString creator;  // four characters, or "" when the item has none
  quint16 flags = 0;
};

// Reads the attribute of the item itself (a link is not followed). Folders report the type "fold" and no
// creator, whatever the attribute says; an item without the attribute has no codes.
FinderInfo ReadFinderInfo(const FolderItem& item);

// Writes type and creator codes (four bytes each) and flags; for tests and fixtures. False when the file
// system refuses extended attributes.
bool WriteFinderInfo(const QByteArray& nativePath, const QByteArray& type, const QByteArray& creator,
                     quint16 flags = 0);

}  // namespace platform
