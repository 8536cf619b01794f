#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/system/Dictionary.h"
#include "platform/system/FolderItem.h"
#include "support/TempTree.h"

namespace testing_support {

// A home folder as the maker's products leave it, written into a tree's "home" folder: applications in
// Applications (packages, classic application files with their codes, folders that hold applications),
// the products' folders and plist files in Preferences, their Application Support folders, and unrelated
// things beside them that must stay where they are.
class HomeFixture {
 public:
  explicit HomeFixture(const TempTree& tree) : tree_(tree) {}

  // An application package under the home: <relative>/Contents with PkgInfo and Info.plist when given.
  QString Package(const QString& relative, const QByteArray* pkgInfo, const QByteArray* infoPlist) const;
  // A file or folder under the home; the file system may keep no codes, and then this answers false.
  bool SetFinderInfo(const QString& relative, const QByteArray& type, const QByteArray& creator,
                     quint16 flags = 0) const;
  // A classic application (or document) file with its type and creator codes; false when the codes
  // could not be written.
  bool ClassicFile(const QString& relative, const QByteArray& type, const QByteArray& creator,
                   const QByteArray& content = "classic") const;
  QString File(const QString& relative, const QByteArray& content = {}) const;
  QString Folder(const QString& relative) const;
  platform::FolderItem Item(const QString& relative) const;

  // An Info.plist whose one string element is the identifier, with the maker's name written as given.
  static QByteArray InfoPlist(const QByteArray& identifier, const QByteArray& maker = "TAVON Software");

  // The home that the test catalogue's every road runs through (see the table in HomeFixture.cpp).
  // Answers whether the classic application's codes could be written.
  bool WriteStandardHome() const;

 private:
  const TempTree& tree_;
};

// The entries of the test catalogue (tests/support/appList.txt), read as the application reads its own,
// with the application kinds derived.
std::vector<platform::Dictionary> TestCatalogue();

// Puts entries in place of the catalogue for the life of the object.
class ScopedCatalogue {
 public:
  explicit ScopedCatalogue(std::vector<platform::Dictionary> entries);
  ~ScopedCatalogue();
  ScopedCatalogue(const ScopedCatalogue&) = delete;
  ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;

 private:
  std::vector<platform::Dictionary> saved_;
};

// A home's files and folders, one line each: path, a tab, mode, kind, size and content hash or link target,
// codes; names as their bytes, so that names that are not UTF-8 are told apart. The Trash is left out. Two
// listings compare equal when nothing in the home changed.
QStringList HomeListing(const QString& homePath);

// What a folder holds, by the bytes of each name: Qt cannot name what is not UTF-8.
QList<QByteArray> EntryNames(const QByteArray& folder);
// A file's content, read by the bytes of its path; "<unreadable>" when it cannot be opened.
QByteArray FileBytes(const QByteArray& path);
// Bytes for a message or a listing line: valid UTF-8 as its text, control bytes, the backslash and bytes that
// are no valid UTF-8 as \xNN.
QString PrintableBytes(QByteArrayView bytes);

}  // namespace testing_support
