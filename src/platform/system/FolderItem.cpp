#include "platform/system/FolderItem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/system/FinderInfo.h"
#include "platform/system/FolderAnchor.h"
#include "platform/system/NameCase.h"
#include "platform/system/XattrAt.h"

namespace platform {

namespace detail {

// The clock of a pass owner (a listing or an ItemPass): facts stamped with its current time are live; moving
// the clock on ends them all at once, without touching the items that hold them.
struct PassClock {
  std::atomic<quint64> now{1};
  void End() { now.fetch_add(1, std::memory_order_relaxed); }
};

struct ItemFacts {
  ItemFacts(std::shared_ptr<PassClock> c, quint64 s) : clock(std::move(c)), stamp(s) {}
  std::shared_ptr<PassClock> clock;
  quint64 stamp;
  bool statRead = false;
  // The status holds only the type that a current listing of the folder gave: whether the item is there is told by
  // its attribute reading, and what else the status holds by an fstatat.
  bool typeOnly = false;
  detail::ItemStatus status;
  bool finderRead = false;
  bool gone = false;  // the attribute reading found nothing under the name
  FolderItem::RawFinderInfo finder;
};

}  // namespace detail

namespace {

// Every component is a name: none is empty (no "//", no trailing "/"), "." or "..". "/" itself is one.
bool IsNormalPath(const QByteArray& path) {
  if (path == "/") return true;
  const char* const end = path.constData() + path.size();
  for (const char* part = path.constData(); part != end;) {
    ++part;  // the "/" before it
    const char* const next = std::find(part, end, '/');
    const std::ptrdiff_t length = next - part;
    if (length == 0 || (part[0] == '.' && (length == 1 || (length == 2 && part[1] == '.')))) return false;
    part = next;
  }
  return true;
}

// Folds "." and empty components; none for a ".." component (see FromNativePath).
std::optional<QByteArray> NormalisePath(const QByteArray& path) {
  // Most paths are made by joining names to a folder's path: taken as they are, without building them again.
  if (IsNormalPath(path)) return path;
  QByteArray out;
  out.reserve(path.size());
  qsizetype i = 0;
  while (i < path.size()) {
    qsizetype end = path.indexOf('/', i);
    if (end < 0) end = path.size();
    const QByteArrayView part = QByteArrayView(path).sliced(i, end - i);
    if (part == "..") return std::nullopt;
    if (!part.isEmpty() && part != ".") {
      out += '/';
      out += part;
    }
    i = end + 1;
  }
  if (out.isEmpty()) out = "/";
  return out;
}

QByteArray Join(const QByteArray& folder, QByteArrayView name) {
  QByteArray out;
  out.reserve(folder.size() + name.size() + 1);
  out += folder;
  if (folder != "/") out += '/';
  out += name;
  return out;
}

detail::ItemStatus StatusOf(const QByteArray& path) {
  struct stat st {};
  detail::ItemStatus status;
  const AnchoredPath at(path);
  if (::fstatat(at.folder, at.path, &st, AT_SYMLINK_NOFOLLOW) != 0) return status;
  status.exists = true;
  status.mode = st.st_mode;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.mtimeMs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return status;
}

FolderItem::RawFinderInfo FinderInfoOf(const QByteArray& path, bool* gone = nullptr) {
  FolderItem::RawFinderInfo info;
  std::array<unsigned char, 32> raw{};
  const AnchoredPath at(path);
  const XattrResult got = ReadFinderInfoAt(at.folder == AT_FDCWD ? -1 : at.folder, at.path, path, false, raw);
  if (gone) *gone = got.status == XattrStatus::Gone;
  if (got.status == XattrStatus::Read && got.length > 0) {
    info.length = std::min(got.length, static_cast<int>(info.bytes.size()));
    std::copy_n(raw.begin(), info.length, info.bytes.begin());
  }
  return info;
}

// The fully resolved location of a link: every link on the way followed, no "." or ".." left. None when it
// leads nowhere (dangling, a loop, too long).
std::optional<QByteArray> ResolvedPath(const QByteArray& path) {
  char* real = ::realpath(path.constData(), nullptr);
  if (!real) return std::nullopt;
  QByteArray out(real);
  std::free(real);
  return out;
}

std::array<quint64, 2> SortHead(const char* name, std::size_t length) {
  std::array<quint64, 2> head{};
  for (std::size_t i = 0; i < std::min<std::size_t>(length, 16); ++i) {
    head[i / 8] |= static_cast<quint64>(static_cast<unsigned char>(name[i])) << (56 - 8 * (i % 8));
  }
  return head;
}

}  // namespace

QByteArray WithoutTrailingSlashes(QByteArray path) {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

bool IsChildName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool EqualsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

bool IsAscii(QByteArrayView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// --- FolderItem --------------------------------------------------------------------------------------------

FolderItem::FolderItem(QByteArray path, std::shared_ptr<detail::ItemFacts> facts)
    : path_(std::move(path)), facts_(std::move(facts)) {}

std::optional<FolderItem> FolderItem::FromNativeBytes(const QByteArray& path) {
  if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
  auto normal = NormalisePath(path);
  if (!normal) return std::nullopt;
  return FolderItem(std::move(*normal));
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

namespace {

// The place of the last such byte; -1 when there is none. Every test of an item asks for its name, and memrchr
// finds the byte faster than the general search.
qsizetype LastIndexOf(QByteArrayView bytes, char c) {
  const void* found = ::memrchr(bytes.data(), c, static_cast<std::size_t>(bytes.size()));
  return found ? static_cast<const char*>(found) - bytes.data() : -1;
}

}  // namespace

QByteArrayView FolderItem::NameBytes() const {
  if (path_ == "/") return path_;
  return QByteArrayView(path_).sliced(LastIndexOf(path_, '/') + 1);
}

QByteArrayView FolderItem::ExtensionBytes() const {
  const QByteArrayView name = NameBytes();
  const qsizetype dot = LastIndexOf(name, '.');
  return dot < 0 ? QByteArrayView() : name.sliced(dot + 1);
}

QString FolderItem::Name() const { return DecodeName(NameBytes()); }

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

// From the path's own bytes: a name that is no UTF-8 keeps its bytes, where a detour through text would not.
QString FolderItem::URLPath() const {
  return QStringLiteral("file://") + QString::fromLatin1(path_.toPercentEncoding(QByteArrayLiteral("/")));
}

std::optional<FolderItem> FolderItem::Child(const QString& name) const {
  if (!IsChildName(name)) return std::nullopt;
  QByteArray exact = Join(path_, EncodeName(name));
  const detail::ItemStatus status = StatusOf(exact);
  if (status.exists) return Entry(std::move(exact), status.mode);
  // Read afresh on every lookup.
  const NameMatcher matcher(name);
  QByteArray first;
  if (DIR* dir = ::opendir(path_.constData())) {
    while (const dirent* entry = ::readdir(dir)) {
      const QByteArrayView candidate(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)));
      if (!matcher.Matches(candidate)) continue;
      if (first.isNull() || candidate.compare(first) < 0) first = candidate.toByteArray();
    }
    ::closedir(dir);
  }
  if (first.isNull()) return FolderItem(std::move(exact));
  QByteArray found = Join(path_, first);
  const mode_t mode = StatusOf(found).mode;
  return Entry(std::move(found), mode);
}

std::optional<FolderItem> FolderItem::Entry(QByteArray path, mode_t mode) {
  if (!S_ISLNK(mode)) return FolderItem(std::move(path));
  auto target = ResolvedPath(path);
  if (!target) return std::nullopt;
  return FolderItem(std::move(*target));
}

std::optional<FolderItem> FolderItem::Parent() const {
  if (path_ == "/") return std::nullopt;
  const qsizetype slash = path_.lastIndexOf('/');
  return FolderItem(slash == 0 ? QByteArray("/") : path_.left(slash));
}

detail::ItemFacts* FolderItem::LiveFacts() const {
  if (!facts_ || facts_->clock->now.load(std::memory_order_relaxed) != facts_->stamp) return nullptr;
  return facts_.get();
}

detail::ItemStatus FolderItem::LStatus(bool whole) const {
  detail::ItemFacts* facts = LiveFacts();
  if (!facts) return StatusOf(path_);
  if (!facts->statRead || (whole && facts->typeOnly)) {
    facts->status = StatusOf(path_);
    facts->statRead = true;
    facts->typeOnly = false;
  } else if (facts->typeOnly) {
    // The listing named it; the attribute reading of this pass tells whether it is still there.
    ReadRawFinderInfo();
    if (facts->gone) facts->status = {};
  }
  return facts->status;
}

FolderItem::RawFinderInfo FolderItem::ReadRawFinderInfo() const {
  detail::ItemFacts* facts = LiveFacts();
  if (!facts) return FinderInfoOf(path_);
  if (!facts->finderRead) {
    facts->finder = FinderInfoOf(path_, &facts->gone);
    facts->finderRead = true;
  }
  return facts->finder;
}

bool FolderItem::Exists() const { return LStatus().exists; }

bool FolderItem::IsFolder() const {
  const detail::ItemStatus s = LStatus();
  return s.exists && S_ISDIR(s.mode);
}

bool FolderItem::IsAlias() const {
  const detail::ItemStatus s = LStatus();
  return s.exists && S_ISLNK(s.mode);
}

bool FolderItem::IsRegularFile() const {
  const detail::ItemStatus s = LStatus();
  if (!s.exists) return false;
  if (!S_ISLNK(s.mode)) return S_ISREG(s.mode);
  struct stat st {};
  return ::stat(path_.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderItem::Visible() const {
  if (NameBytes().startsWith('.')) return false;
  return (ReadFinderInfo(*this).flags & kFinderFlagInvisible) == 0;
}

std::optional<QDateTime> FolderItem::ModificationDate() const {
  const detail::ItemStatus s = LStatus(true);
  if (!s.exists) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(s.mtimeMs);
}

std::optional<FolderItem::FileId> FolderItem::Identity() const {
  const detail::ItemStatus s = LStatus(true);
  if (!s.exists) return std::nullopt;
  return FileId{s.device, s.inode};
}

FolderListing FolderItem::List() const { return FolderListing(path_); }

int FolderItem::Count() const { return List().Count(); }

std::optional<FolderItem> FolderItem::ChildAt(int index) const { return List().ChildAt(index); }

// --- FolderListing -----------------------------------------------------------------------------------------

FolderListing::FolderListing(const QByteArray& folder)
    : folder_(folder), clock_(std::make_shared<detail::PassClock>()) {
  if (DIR* dir = ::opendir(folder_.constData())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::size_t length = std::strlen(entry->d_name);
      if ((length == 1 && entry->d_name[0] == '.') ||
          (length == 2 && entry->d_name[0] == '.' && entry->d_name[1] == '.'))
        continue;
      entries_.push_back({names_.size(), length, entry->d_type, SortHead(entry->d_name, length)});
      names_.append(entry->d_name, length);
    }
    ::closedir(dir);
  }
  // By the bytes of the names, a name before the longer names it begins. A name holds no NUL, so the padded heads
  // order as the names' first sixteen bytes do, and names with equal heads share those bytes.
  const char* base = names_.data();
  std::sort(entries_.begin(), entries_.end(), [base](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    const std::size_t headBytes = sizeof a.head;
    if (a.length <= headBytes || b.length <= headBytes) return a.length < b.length;
    const int c =
        std::memcmp(base + a.offset + headBytes, base + b.offset + headBytes, std::min(a.length, b.length) - headBytes);
    return c != 0 ? c < 0 : a.length < b.length;
  });
}

FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
  if (clock_) clock_->End();
  folder_ = std::move(other.folder_);
  names_ = std::move(other.names_);
  entries_ = std::move(other.entries_);
  clock_ = std::move(other.clock_);
  typesCurrent_ = other.typesCurrent_;
  return *this;
}

FolderListing::~FolderListing() {
  if (clock_) clock_->End();
}

QByteArrayView FolderListing::NameAt(int index) const {
  if (index < 1 || index > Count()) return {};
  const Entry& e = entries_[static_cast<std::size_t>(index - 1)];
  return QByteArrayView(names_.data() + e.offset, static_cast<qsizetype>(e.length));
}

std::optional<QByteArrayView> FolderListing::ChildNameAt(int index) const {
  if (index < 1 || index > Count()) return std::nullopt;
  const unsigned char type = entries_[static_cast<std::size_t>(index - 1)].type;
  if (type == DT_LNK || type == DT_UNKNOWN) return std::nullopt;
  return NameAt(index);
}

std::optional<FolderItem> FolderListing::ChildAt(int index) const {
  if (index < 1 || index > Count()) return std::nullopt;
  const Entry& e = entries_[static_cast<std::size_t>(index - 1)];
  clock_->End();
  auto facts = std::make_shared<detail::ItemFacts>(clock_, clock_->now.load(std::memory_order_relaxed));
  QByteArray path = Join(folder_, NameAt(index));
  if (e.type != DT_LNK && e.type != DT_UNKNOWN) {
    if (typesCurrent_) {
      // An entry keeps its type until it is removed or renamed, which a current listing would have seen.
      facts->status.exists = true;
      facts->status.mode = DTTOIF(e.type);
      facts->statRead = true;
      facts->typeOnly = true;
    }
    return FolderItem(std::move(path), std::move(facts));
  }
  FolderItem child(std::move(path), facts);
  if (!child.IsAlias()) return child;
  // The child is what the link stands for; its facts are the target's, asked afresh.
  auto target = ResolvedPath(child.path_);
  if (!target) return std::nullopt;
  *facts = detail::ItemFacts(clock_, facts->stamp);
  return FolderItem(std::move(*target), std::move(facts));
}

// --- ItemPass ----------------------------------------------------------------------------------------------

ItemPass::ItemPass(const FolderItem& item) : item_(item) {
  if (item.LiveFacts()) return;
  clock_ = std::make_shared<detail::PassClock>();
  item_.facts_ = std::make_shared<detail::ItemFacts>(clock_, clock_->now.load(std::memory_order_relaxed));
}

ItemPass::~ItemPass() {
  if (clock_) clock_->End();
}

}  // namespace platform
