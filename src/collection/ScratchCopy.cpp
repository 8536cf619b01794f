#include "collection/ScratchCopy.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/system/Streams.h"

namespace ScratchCopy {

namespace {

// Writes the bytes to a file opened with the given flags (always without following a link); false when any of
// them is not written.
bool WriteFile(const QByteArray& path, int flags, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return false;
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  const bool closed = ::close(fd) == 0;
  return closed && written == bytes.size();
}

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};

struct XmlFree {
  void operator()(char* xml) const { plist_to_xml_free(xml); }
};

}  // namespace

std::optional<platform::FolderItem> NameIn(const platform::FolderItem& folder, const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QStringLiteral(".") ||
      name == QStringLiteral("..")) {
    return std::nullopt;
  }
  return platform::FolderItem::FromNativeBytes(folder.NativeBytes() + '/' + platform::EncodeName(name));
}

bool ClearName(const platform::FolderItem& folder, const QString& name) {
  const auto item = NameIn(folder, name);
  if (!item) return false;
  struct stat st {};
  if (::lstat(item->NativeBytes().constData(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return ::unlink(item->NativeBytes().constData()) == 0;
}

std::optional<platform::FolderItem> CopyInto(const platform::FolderItem& source, const platform::FolderItem& folder,
                                             const QString& name) {
  const auto bytes = platform::ReadRegularFile(source, kMaxCopyBytes);
  const auto copy = NameIn(folder, name);
  if (!bytes || !copy) return std::nullopt;
  if (!WriteFile(copy->NativeBytes(), O_CREAT | O_EXCL, *bytes)) return std::nullopt;
  return copy;
}

bool ConvertToXml(const platform::FolderItem& file) {
  const auto bytes = platform::ReadRegularFile(file, kMaxCopyBytes);
  if (!bytes || bytes->isEmpty()) return false;
  plist_t parsed = nullptr;
  plist_from_memory(bytes->constData(), static_cast<uint32_t>(bytes->size()), &parsed);
  const std::unique_ptr<void, PlistFree> root(parsed);
  if (!root) return false;
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  const std::unique_ptr<char, XmlFree> text(xml);
  if (!text || length == 0) return false;
  return WriteFile(file.NativeBytes(), O_TRUNC, QByteArray(text.get(), static_cast<qsizetype>(length)));
}

}  // namespace ScratchCopy
