#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Lossless conversion between file-name bytes and text: valid UTF-8 decodes as usual, every byte that is
// not part of valid UTF-8 becomes a lone surrogate U+DC80..U+DCFF and encodes back to the same byte, so a
// path that goes through a record or a list cell still names the same file.
QString DecodeName(const QByteArray& bytes);
QByteArray EncodeName(const QString& text);

// A file-system item named by an absolute path. It need not exist. Copies are cheap; a copy shares the
// folder listing that Count and ChildAt read, which is taken once and reused.
class FolderItem {
 public:
  // An absolute POSIX path; anything else gives no item. Trailing slashes and "." components are folded.
  static std::optional<FolderItem> FromNativePath(const QString& path);
  static std::optional<FolderItem> FromNativeBytes(const QByteArray& path);
  // A POSIX path in which a backslash escapes the character after it.
  static std::optional<FolderItem> FromShellPath(const QString& path);
  // A "file://" URL with percent-encoded bytes.
  static std::optional<FolderItem> FromURL(const QString& url);

  QString Name() const;
  QString NativePath() const { return DecodeName(path_); }
  const QByteArray& NativeBytes() const { return path_; }
  // The native path with the characters that a shell treats specially escaped by a backslash.
  QString ShellPath() const;
  QString URLPath() const;

  // The named child: the exact name first, then the first name equal to it without regard to case.
  // "", ".", "..", and names holding "/" or NUL give no item. A child that does not exist under an exact
  // name is still given, so callers can test Exists.
  std::optional<FolderItem> Child(const QString& name) const;
  // The folder that holds the item; none for "/".
  std::optional<FolderItem> Parent() const;

  // The item itself exists (a symbolic link counts, whether its target exists or not).
  bool Exists() const;
  // A real folder: a symbolic link to a folder is not one, so nothing walks or trashes through a link.
  bool IsFolder() const;
  bool IsAlias() const;
  // A regular file, following a link.
  bool IsRegularFile() const;
  // Not hidden: no leading "." and no invisible flag in the FinderInfo attribute.
  bool Visible() const;
  std::optional<QDateTime> ModificationDate() const;

  // Children of a folder, from one listing sorted by the bytes of their names; index 1 to Count.
  int Count() const;
  std::optional<FolderItem> ChildAt(int index) const;
  // Drops the cached listing, so the next Count reads the folder again.
  void Refresh() const;

  friend bool operator==(const FolderItem& a, const FolderItem& b) { return a.path_ == b.path_; }

 private:
  explicit FolderItem(QByteArray path) : path_(std::move(path)) {}
  const std::vector<QByteArray>& Listing() const;

  QByteArray path_;
  mutable std::shared_ptr<std::vector<QByteArray>> listing_;
};

}  // namespace platform
