/*
 * Reads and writes the classic type, creator and flag bytes of an item's FinderInfo extended
 * attribute. ReadFinderInfo takes the raw bytes through the item, which reads them once within a
 * test pass, and turns them into text codes. WriteFinderInfo builds the attribute afresh and sets
 * it on the path itself, without following a link.
 */
#include "platform/system/FinderInfo.h"

#include <sys/xattr.h>

#include <array>

#include "platform/system/FolderItem.h"

namespace platform {

namespace {
QString Code(const unsigned char* bytes) {
  // Four zero bytes mean the item has no code, so the field reads as empty rather than as four NUL
  // characters.
  if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0) return {};
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes), 4);
}
}  // namespace

FinderInfo ReadFinderInfo(const FolderItem& item) {
  FinderInfo info;
  if (item.IsFolder()) {
    info.type = QStringLiteral("fold");
  }
  const FolderItem::RawFinderInfo raw = item.ReadRawFinderInfo();
  // A folder keeps "fold" and no creator, and an attribute shorter than eight bytes leaves both
  // codes empty.
  if (raw.length >= 8 && info.type.isEmpty()) {
    info.type = Code(raw.bytes.data());
    info.creator = Code(raw.bytes.data() + 4);
  }
  // Big-endian: bytes 0x40 then 0x00 give 0x4000, the invisible flag.
  if (raw.length >= 10) info.flags = static_cast<quint16>((raw.bytes[8] << 8) | raw.bytes[9]);
  return info;
}

bool WriteFinderInfo(const QByteArray& nativePath, const QByteArray& type, const QByteArray& creator, quint16 flags) {
  std::array<unsigned char, 32> raw{};
  for (int i = 0; i < 4; ++i) {
    // A code shorter than four bytes is padded with zero bytes, and a longer one is cut to its
    // first four.
    raw[static_cast<size_t>(i)] = static_cast<unsigned char>(i < type.size() ? type[i] : '\0');
    raw[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(i < creator.size() ? creator[i] : '\0');
  }
  raw[8] = static_cast<unsigned char>(flags >> 8);
  raw[9] = static_cast<unsigned char>(flags & 0xFF);
  // The whole 32-byte attribute is replaced, so bytes 10 to 31 are written as zero.
  return ::lsetxattr(nativePath.constData(), kFinderInfoAttribute, raw.data(), raw.size(), 0) == 0;
}

}  // namespace platform
