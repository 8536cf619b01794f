#include "platform/system/FolderItem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QUrl>
#include <algorithm>

#include "platform/system/FinderInfo.h"

namespace platform {

namespace {

// Length of the valid UTF-8 sequence starting at data[i], or 0 when it is not one.
int Utf8SequenceLength(const unsigned char* data, qsizetype size, qsizetype i) {
  const unsigned char c = data[i];
  int len = 0;
  unsigned int min = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > size) return 0;
  unsigned int cp = c & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    if ((data[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (data[i + k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

QByteArray NormalisePath(const QByteArray& path) {
  QByteArray out;
  out.reserve(path.size());
  for (const QByteArray& part : path.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    out += '/';
    out += part;
  }
  return out.isEmpty() ? QByteArray("/") : out;
}

bool ValidChildName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QByteArray Join(const QByteArray& folder, const QByteArray& name) {
  return folder == "/" ? "/" + name : folder + '/' + name;
}

}  // namespace

QString DecodeName(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  qsizetype i = 0;
  while (i < bytes.size()) {
    const int len = Utf8SequenceLength(data, bytes.size(), i);
    if (len == 0) {
      out += QChar(0xDC00 + data[i]);
      ++i;
    } else {
      out += QString::fromUtf8(bytes.constData() + i, len);
      i += len;
    }
  }
  return out;
}

QByteArray EncodeName(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool escaped = i < text.size() && text[i].unicode() >= 0xDC80 && text[i].unicode() <= 0xDCFF &&
                         !(i > 0 && text[i - 1].isHighSurrogate());
    if (i == text.size() || escaped) {
      out += QStringView(text).mid(start, i - start).toUtf8();
      if (escaped) out += static_cast<char>(text[i].unicode() - 0xDC00);
      start = i + 1;
    }
  }
  return out;
}

std::optional<FolderItem> FolderItem::FromNativeBytes(const QByteArray& path) {
  if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
  return FolderItem(NormalisePath(path));
}

std::optional<FolderItem> FolderItem::FromNativePath(const QString& path) { return FromNativeBytes(EncodeName(path)); }

std::optional<FolderItem> FolderItem::FromShellPath(const QString& path) {
  QString plain;
  plain.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (path[i] == QLatin1Char('\\')) {
      if (++i == path.size()) return std::nullopt;  // a lone trailing escape
    }
    plain += path[i];
  }
  return FromNativePath(plain);
}

std::optional<FolderItem> FolderItem::FromURL(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid() || u.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return std::nullopt;
  if (!u.host().isEmpty() && u.host() != QLatin1String("localhost")) return std::nullopt;
  return FromNativeBytes(QByteArray::fromPercentEncoding(u.path(QUrl::FullyEncoded).toLatin1()));
}

QString FolderItem::Name() const {
  if (path_ == "/") return QStringLiteral("/");
  return DecodeName(path_.mid(path_.lastIndexOf('/') + 1));
}

QString FolderItem::ShellPath() const {
  static const QString kSpecial = QStringLiteral(" \t\n!\"#$&'()*,;<=>?[\\]^`{|}~");
  const QString native = NativePath();
  QString out;
  out.reserve(native.size() + 8);
  for (const QChar c : native) {
    if (kSpecial.contains(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

QString FolderItem::URLPath() const { return QUrl::fromLocalFile(NativePath()).toString(QUrl::FullyEncoded); }

std::optional<FolderItem> FolderItem::Child(const QString& name) const {
  if (!ValidChildName(name)) return std::nullopt;
  FolderItem exact(Join(path_, EncodeName(name)));
  if (exact.Exists()) return exact;
  for (const QByteArray& entry : Listing()) {
    if (DecodeName(entry).compare(name, Qt::CaseInsensitive) == 0) return FolderItem(Join(path_, entry));
  }
  return exact;
}

std::optional<FolderItem> FolderItem::Parent() const {
  if (path_ == "/") return std::nullopt;
  const qsizetype slash = path_.lastIndexOf('/');
  return FolderItem(slash == 0 ? QByteArray("/") : path_.left(slash));
}

bool FolderItem::Exists() const {
  struct stat st {};
  return ::lstat(path_.constData(), &st) == 0;
}

bool FolderItem::IsFolder() const {
  struct stat st {};
  return ::lstat(path_.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderItem::IsAlias() const {
  struct stat st {};
  return ::lstat(path_.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FolderItem::IsRegularFile() const {
  struct stat st {};
  return ::stat(path_.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderItem::Visible() const {
  if (Name().startsWith(QLatin1Char('.'))) return false;
  return (ReadFinderInfo(*this).flags & kFinderFlagInvisible) == 0;
}

std::optional<QDateTime> FolderItem::ModificationDate() const {
  struct stat st {};
  if (::lstat(path_.constData(), &st) != 0) return std::nullopt;
  const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return QDateTime::fromMSecsSinceEpoch(ms);
}

const std::vector<QByteArray>& FolderItem::Listing() const {
  if (listing_) return *listing_;
  auto names = std::make_shared<std::vector<QByteArray>>();
  if (DIR* dir = ::opendir(path_.constData())) {
    while (const dirent* entry = ::readdir(dir)) {
      const QByteArray name(entry->d_name);
      if (name != "." && name != "..") names->push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names->begin(), names->end());
  listing_ = std::move(names);
  return *listing_;
}

int FolderItem::Count() const { return static_cast<int>(Listing().size()); }

std::optional<FolderItem> FolderItem::ChildAt(int index) const {
  const auto& names = Listing();
  if (index < 1 || index > static_cast<int>(names.size())) return std::nullopt;
  return FolderItem(Join(path_, names[static_cast<size_t>(index - 1)]));
}

void FolderItem::Refresh() const { listing_.reset(); }

}  // namespace platform
