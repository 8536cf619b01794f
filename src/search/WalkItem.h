#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

#include "platform/system/FolderItem.h"

namespace search {

// One item as the folder search tests it. The walk fills it from what it already asked the system (the
// listing's entry type and one FinderInfo read), so the tests of a plain file cost no further call; what
// only a listed item needs (its date) is asked for on demand. A link stands for its target: the path, name,
// kind and codes are the target's.
struct WalkItem {
  QByteArray path;  // absolute, without a trailing slash
  qsizetype nameStart = 0;
  bool folder = false;
  std::array<unsigned char, 32> info{};  // the FinderInfo attribute's first bytes
  int infoLength = 0;                    // bytes read, 0 when the item has none
  // Where the walk met the item, so its date is asked relative to the open folder (a path deeper than
  // PATH_MAX still works). -1 outside a walk.
  int folderFd = -1;
  const char* entryName = nullptr;
  bool viaLink = false;

  // The item at the path, asked of the system now (a link followed); none when it does not exist.
  static std::optional<WalkItem> Describe(const platform::FolderItem& item);

  QByteArrayView NameBytes() const { return QByteArrayView(path).sliced(nameStart); }
  // The bytes after the name's last "."; empty when there is none.
  QByteArrayView ExtensionBytes() const;
  // The extension is "app" and the type code "fold": a folder so named, or a file whose code says so.
  bool IsPackage() const;
  // The type code followed by the creator code, each "" when the item has none; a folder's type is "fold"
  // and it has no creator.
  QString TypeCreator() const;
  bool Hidden() const;
  platform::FolderItem Item() const;
  // Invalid when the item has gone.
  QDateTime ModificationDate() const;
};

}  // namespace search
