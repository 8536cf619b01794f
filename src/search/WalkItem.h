#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>

#include "platform/system/FolderItem.h"

namespace search {

class FolderWalk;

// A name as the list shows it: every control character as a visible mark (C0 controls and DEL as their Unicode
// control pictures, line and paragraph separators as the newline symbol, other C1 controls as the replacement
// mark), so a name with a line feed shows whole on one line and cannot pose as two rows.
QString VisibleName(const QString& name);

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
  // Where the item lies (for a link, where its target lies): an open folder and the name in it, so the item is
  // asked relative to that folder and a path deeper than PATH_MAX still works. -1 outside a walk.
  int folderFd = -1;
  const char* entryName = nullptr;
  bool viaLink = false;
  FolderWalk* walk = nullptr;  // the walk that gave the item; none outside a walk

  // The item at the path, asked of the system now (a link followed); none when it does not exist.
  static std::optional<WalkItem> Describe(const platform::FolderItem& item);

  QByteArrayView NameBytes() const { return QByteArrayView(path).sliced(nameStart); }
  // The path of the folder that holds the item, without a trailing "/" ("" for "/").
  QByteArrayView FolderBytes() const { return QByteArrayView(path).first(std::max<qsizetype>(nameStart - 1, 0)); }
  // The bytes after the name's last "."; empty when there is none.
  QByteArrayView ExtensionBytes() const;
  // The extension is "app" and the type code "fold": a folder so named, or a file whose code says so.
  bool IsPackage() const;
  // The type code followed by the creator code, each "" when the item has none; a folder's type is "fold"
  // and it has no creator.
  QString TypeCreator() const;
  bool Hidden() const;
  // The item by its path: what the list names and shows.
  platform::FolderItem Item() const;
  // The item as the tests read it (a package's PkgInfo and Info.plist): by its path while that path and what
  // lies a little below it fit in PATH_MAX, else through its open folder.
  platform::FolderItem TestItem() const;
  // Invalid when the item has gone.
  QDateTime ModificationDate() const;
};

}  // namespace search
