#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/TextEncoding.h"

namespace platform {

// Names are compared as bytes, letters A-Z folded to a-z and nothing else: no decoding, and the same answer for
// any bytes a file system can hold.
bool EqualsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b);
// The byte with A-Z read as a-z, any other as it is.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Every byte is plain ASCII, so that the folding above is the whole case rule of the text.
bool IsAscii(QByteArrayView bytes);

// A name that stands for one item inside a folder: not empty, not "." or "..", no "/" and no NUL.
bool IsChildName(const QString& name);

// A path as it names its item: a folder's trailing "/"s dropped, "/" itself kept.
QByteArray WithoutTrailingSlashes(QByteArray path);

class FolderListing;
class ItemPass;

namespace detail {
struct PassClock;
struct ItemFacts;
// What one fstatat of the item itself says.
struct ItemStatus {
  bool exists = false;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  qint64 mtimeMs = 0;
};
}  // namespace detail

// A file-system item named by an absolute path. It need not exist. Copies are cheap.
//
// Test passes. Every question about an item (Exists, IsFolder, IsAlias, Visible, ModificationDate, the codes
// of ReadFinderInfo) is answered from the system. Outside a pass each question asks it afresh, so nothing is
// cached between calls. Inside a pass the item asks once: one fstatat for what it is and one lgetxattr for its
// FinderInfo, each on first need, serve every question until the pass ends. A child of a listing that is read
// again whenever its folder changes (CurrentListing) takes what it is from that listing, and whether it is still
// there from its lgetxattr; only its identity and time need the fstatat. Copies made inside a pass share it;
// a copy kept after the pass asks afresh again. A pass is one of:
//  - the visit of a child given by FolderListing::ChildAt, which lasts until the listing gives its next child
//    or is destroyed;
//  - an ItemPass around an item (a routine that asks several questions opens one; inside an outer pass it
//    joins that pass).
//
// The folder walk lists each folder once and visits its children by index:
//   const platform::FolderListing children = folder.List();
//   for (int i = 1; i <= children.Count(); ++i) {
//     const auto child = children.ChildAt(i);  // a link's target; none for a dangling link
//     if (!child || !child->Exists() || !child->Visible()) continue;
//     ... child->NameBytes(), child->IsFolder(), child->Identity() (against the folders it is inside),
//         Globals::gAppPackage(*child), Globals::gGetTypeCre(*child)
//   }
// Count is the same within the listing; a new listing reads the folder again.
class FolderItem {
 public:
  // An absolute POSIX path; anything else gives no item. Trailing and repeated slashes and "." components are
  // folded. A ".." component refuses the path: folding it by text would be wrong where the folder before it
  // is a link (its ".." is the parent of the link's target), and resolving it against the disk would make the
  // item name a place the text does not show. Nothing that reaches a list or the removal may climb out of the
  // folder its text names.
  static std::optional<FolderItem> FromNativePath(const QString& path);
  static std::optional<FolderItem> FromNativeBytes(const QByteArray& path);
  // A POSIX path in which a backslash escapes the character after it.
  static std::optional<FolderItem> FromShellPath(const QString& path);
  // A "file://" URL with percent-encoded bytes.
  static std::optional<FolderItem> FromURL(const QString& url);

  QString Name() const;
  // The bytes of the last component; "/" for the root.
  QByteArrayView NameBytes() const;
  // The bytes after the last "." of the name; empty when it holds none.
  QByteArrayView ExtensionBytes() const;
  QString NativePath() const { return DecodeName(path_); }
  const QByteArray& NativeBytes() const { return path_; }
  // The native path with the characters that a shell treats specially escaped by a backslash.
  QString ShellPath() const;
  QString URLPath() const;

  // The named child, the folder read afresh: the exact name first, then the first name in byte order equal to
  // it without regard to case (NameCase.h). A link is resolved: the child is its target, and a dangling link
  // gives no item. A name that is no child name (IsChildName) gives no item. A child that does not exist is
  // still given under its exact name, so callers can test Exists.
  std::optional<FolderItem> Child(const QString& name) const;
  // The folder that holds the item; none for "/".
  std::optional<FolderItem> Parent() const;

  // The item itself exists (a symbolic link counts, whether its target exists or not).
  bool Exists() const;
  // A real folder: a symbolic link made from a path is not one, so nothing walks or trashes through it.
  bool IsFolder() const;
  bool IsAlias() const;
  // A regular file, following a link.
  bool IsRegularFile() const;
  // Not hidden: no leading "." and no invisible flag in the FinderInfo attribute.
  bool Visible() const;
  std::optional<QDateTime> ModificationDate() const;
  // Device and inode of the item itself, from the same reading: a walk knows by them a folder it is inside.
  struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
  };
  std::optional<FileId> Identity() const;

  // One pass over the folder's children: see FolderListing.
  FolderListing List() const;
  // Each reads the folder afresh; a loop over the children takes one List() instead.
  int Count() const;
  std::optional<FolderItem> ChildAt(int index) const;

  // The first ten bytes of the FinderInfo attribute of the item itself and how many of them it held (0 when
  // none); within a pass read once.
  struct RawFinderInfo {
    std::array<unsigned char, 10> bytes{};
    int length = 0;
  };
  RawFinderInfo ReadRawFinderInfo() const;

  friend bool operator==(const FolderItem& a, const FolderItem& b) { return a.path_ == b.path_; }

 private:
  friend class FolderListing;
  friend class ItemPass;
  explicit FolderItem(QByteArray path) : path_(std::move(path)) {}
  FolderItem(QByteArray path, std::shared_ptr<detail::ItemFacts> facts);
  // The item a folder entry of that mode stands for: itself, or a link's target; none when a link leads nowhere.
  static std::optional<FolderItem> Entry(QByteArray path, mode_t mode);
  // The facts of the pass the item is in; null outside one.
  detail::ItemFacts* LiveFacts() const;
  // Whole: device, inode and time as well as what the item is.
  detail::ItemStatus LStatus(bool whole = false) const;

  QByteArray path_;
  std::shared_ptr<detail::ItemFacts> facts_;
};

// The children of a folder as one reading of it gave them, sorted by the bytes of their names, so every run
// lists in the same order; index 1 to Count. A listing is one pass over the folder: Count stays what it read,
// and a folder changed since is seen by the next listing. Each child it gives starts that child's test pass
// and ends the one of the child given before. Move-only.
class FolderListing {
 public:
  FolderListing(FolderListing&&) noexcept;
  FolderListing& operator=(FolderListing&&) noexcept;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing();

  int Count() const { return static_cast<int>(entries_.size()); }
  // The child at a position: a link is resolved to its target (the item names the target); a dangling link, a
  // loop of links and a position out of range give no item.
  std::optional<FolderItem> ChildAt(int index) const;
  // The name bytes at a position, as the folder holds them (of the link, for a link); empty out of range.
  QByteArrayView NameAt(int index) const;
  // The name of the child that ChildAt would give, without giving it (so without ending the pass of the child
  // given before); none where only ChildAt can tell, for a link or an entry of a type the listing did not learn.
  std::optional<QByteArrayView> ChildNameAt(int index) const;

 private:
  friend class FolderItem;
  friend class CurrentListing;
  struct Entry {
    std::size_t offset;
    std::size_t length;
    unsigned char type;  // d_type
    // The name's first sixteen bytes, zero-padded, big-endian: most names of a folder sort by them alone.
    std::array<quint64, 2> head;
  };
  explicit FolderListing(const QByteArray& folder);

  QByteArray folder_;
  std::string names_;
  std::vector<Entry> entries_;
  std::shared_ptr<detail::PassClock> clock_;
  // Read again whenever the folder may have changed (CurrentListing), so each entry's type is the one the
  // folder holds now and the children's passes take it from here.
  bool typesCurrent_ = false;
};

// A test pass over one item: Item() answers every question from one fstatat and one lgetxattr until the pass
// object goes. Inside a pass that the item is already in, it joins that pass.
class ItemPass {
 public:
  explicit ItemPass(const FolderItem& item);
  ~ItemPass();
  ItemPass(const ItemPass&) = delete;
  ItemPass& operator=(const ItemPass&) = delete;

  const FolderItem& Item() const { return item_; }

 private:
  FolderItem item_;
  std::shared_ptr<detail::PassClock> clock_;  // null when joining an outer pass
};

}  // namespace platform
