/*
 * Holds one item of the search and answers the tests' questions about it from its path, its folder
 * flag and its FinderInfo bytes: extension, package or not, type-and-creator code, hidden or not,
 * and modification date. Describe builds an item from a FolderItem by its path alone, for use
 * outside the walk. Items that carry an open folder and a name in it let TestItem and
 * ModificationDate ask that folder rather than the full path.
 */
#include "search/WalkItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/system/FinderInfo.h"
#include "platform/system/XattrAt.h"

namespace search {

namespace {

bool AllZero(const unsigned char* bytes) { return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0; }

}  // namespace

std::optional<WalkItem> WalkItem::Describe(const platform::FolderItem& item) {
  struct stat st {};
  if (::stat(item.NativeBytes().constData(), &st) != 0) return std::nullopt;
  WalkItem out;
  out.viaLink = item.IsAlias();
  // For an alias the item is its resolved path, so its name and extension are the target's.
  if (out.viaLink) {
    char resolved[PATH_MAX];
    if (::realpath(item.NativeBytes().constData(), resolved) == nullptr) return std::nullopt;
    out.path = resolved;
  } else {
    out.path = item.NativeBytes();
  }
  out.nameStart = out.path.lastIndexOf('/') + 1;
  out.folder = S_ISDIR(st.st_mode);
  const platform::XattrResult read = platform::ReadFinderInfoAt(-1, nullptr, out.path, true, out.info);
  if (read.status == platform::XattrStatus::Gone) return std::nullopt;
  out.infoLength = read.length;
  return out;
}

QByteArrayView WalkItem::ExtensionBytes() const {
  const QByteArrayView name = NameBytes();
  // After the last dot: "a.tar.gz" gives "gz"; a name without a dot gives an empty view.
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? QByteArrayView() : name.sliced(dot + 1);
}

bool WalkItem::IsPackage() const {
  // A package ends in ".app" in any case and is either a folder or a file whose FinderInfo type
  // reads "fold".
  if (!platform::EqualsIgnoringAsciiCase(ExtensionBytes(), "app")) return false;
  if (folder) return true;
  return infoLength >= 8 && platform::EqualsIgnoringAsciiCase(QByteArrayView(info.data(), 4), "fold");
}

QString WalkItem::TypeCreator() const {
  if (folder) return QStringLiteral("fold");
  if (infoLength < 8) return {};
  QString code;
  // Type and creator are four bytes each; an all-zero half is dropped, so a type "TEXT" with no
  // creator gives "TEXT".
  if (!AllZero(info.data())) code += QString::fromLatin1(reinterpret_cast<const char*>(info.data()), 4);
  if (!AllZero(info.data() + 4)) code += QString::fromLatin1(reinterpret_cast<const char*>(info.data() + 4), 4);
  return code;
}

bool WalkItem::Hidden() const {
  if (NameBytes().startsWith('.')) return true;
  // Bytes 8 and 9 hold the Finder flags, big-endian.
  return infoLength >= 10 && (((info[8] << 8) | info[9]) & platform::kFinderFlagInvisible) != 0;
}

platform::FolderItem WalkItem::Item() const { return *platform::FolderItem::FromNativeBytes(path); }

platform::FolderItem WalkItem::TestItem() const {
  // Room for the package's own files below the item: two names of any length.
  constexpr qsizetype kRoomBelow = 2 * (NAME_MAX + 1);
  // With NAME_MAX 255 the room is 512, so under a PATH_MAX of 4096 a 3600-byte path is named
  // through /proc/self/fd of its open folder instead.
  if (path.size() + kRoomBelow < PATH_MAX || folderFd < 0 || entryName == nullptr) return Item();
  const QByteArray viaFolder = "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + entryName;
  return *platform::FolderItem::FromNativeBytes(viaFolder);
}

QString VisibleName(const QString& name) {
  QString shown = name;
  for (QChar& c : shown) {
    const char16_t code = c.unicode();
    if (code < 0x20) {
      // Control characters become their Control Pictures symbol: a tab (0x09) shows as U+2409.
      c = QChar(static_cast<char16_t>(0x2400 + code));
    } else if (code == 0x7F) {
      c = QChar(static_cast<char16_t>(0x2421));
    } else if (code == 0x85 || code == 0x2028 || code == 0x2029) {
      c = QChar(static_cast<char16_t>(0x2424));
    } else if (code >= 0x80 && code < 0xA0) {
      c = QChar(static_cast<char16_t>(0xFFFD));
    }
  }
  return shown;
}

QDateTime WalkItem::ModificationDate() const {
  struct stat st {};
  // A link item's target name is followed; any other item's name is not.
  const int rc = folderFd >= 0 && entryName != nullptr
                     ? ::fstatat(folderFd, entryName, &st, viaLink ? 0 : AT_SYMLINK_NOFOLLOW)
                     : ::stat(path.constData(), &st);
  if (rc != 0) return {};
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

}  // namespace search
