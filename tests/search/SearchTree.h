#pragma once

// The search-tree fixture: a folder to search that holds every kind of child the folder search treats apart,
// the test catalogue that reaches all of its roads, and the search run on it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <vector>

#include "application/Catalogue.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Streams.h"
#include "shared/Globals.h"
#include "support/TempTree.h"

namespace search_test {

inline constexpr int kDeepLevels = 1500;
inline constexpr int kFlatFiles = 10000;

// Three families: the first lists an application by its code and documents by code and extension (one
// extension twice), the second an application by name and maker and one by bundle identifier, and the third an
// application whose code is also its document type, plus the first family's application again.
inline const QByteArray kTestCatalogue =
    "Pellidore II\n1\nPellidore\nAPPLqZw1\n3\nTbx3qZw1\n.pdbs\n.PDBS\nPellidore初期設定\nPellidore\n----\n\n"
    "Moradex\n2\nMoradex\nAPPL----\nTool\ncom.TAVONSoftwareJP.tool\n2\n.pdbs\nSlatqZw4\nMoradex初期設定\nMoradex\n----"
    "\n\n"
    "Quillet\n2\nQuillet\nAPPLqZw5\nEditor\nAPPLqZw1\n1\nAPPLqZw5\nQuillet初期設定\nQuillet\n----\n";

inline std::vector<platform::Dictionary> ReadCatalogue(const QByteArray& text) {
  std::vector<platform::Dictionary> entries = Catalogue::Read(text);
  Catalogue::DeriveAppKinds(entries);
  return entries;
}

inline std::vector<platform::Dictionary> ShippedCatalogue() {
  const auto file =
      platform::FolderItem::FromNativePath(QStringLiteral(TAVON_SOURCE_DIR "/resources/Japanese.lproj/appList.txt"));
  return ReadCatalogue(platform::ReadRegularFile(*file).value_or(QByteArray()));
}

// The catalogue for the life of the object.
class ScopedCatalogue {
 public:
  explicit ScopedCatalogue(std::vector<platform::Dictionary> entries) : saved_(std::move(Globals::gItem)) {
    Globals::gItem = std::move(entries);
  }
  ~ScopedCatalogue() { Globals::gItem = std::move(saved_); }
  ScopedCatalogue(const ScopedCatalogue&) = delete;
  ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;

 private:
  std::vector<platform::Dictionary> saved_;
};

inline void SetCodes(const QString& path, const QByteArray& type, const QByteArray& creator, quint16 flags = 0) {
  ASSERT_TRUE(platform::WriteFinderInfo(platform::EncodeName(path), type, creator, flags)) << path.toStdString();
}

// A file under a name given as bytes (invalid UTF-8 included).
inline QByteArray FileNamedBytes(const QString& folder, const QByteArray& name) {
  const QByteArray path = platform::EncodeName(folder) + '/' + name;
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path.constData();
  if (fd >= 0) ::close(fd);
  return path;
}

inline void FileAt(int folder, const char* name, const QByteArray& content = {}) {
  const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_GE(file, 0) << name;
  if (file < 0) return;
  EXPECT_EQ(::write(file, content.constData(), static_cast<std::size_t>(content.size())), content.size());
  ::close(file);
}

// A chain of folders deeper than PATH_MAX, made relative to open folders since no path reaches its bottom; it
// goes with the tree. The bottom folder holds a document, an application package, a relative link that climbs out and
// back in to a document in a hidden folder, and an absolute link to a folder outside (`across`).
class DeepChain {
 public:
  DeepChain(const QString& folder, int levels, const QString& across)
      : top_(platform::EncodeName(folder)), levels_(levels) {
    int fd = ::open(top_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= levels_ && fd >= 0; ++level) {
      const QByteArray name = Name(level);
      EXPECT_EQ(::mkdirat(fd, name.constData(), 0755), 0);
      const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) return;
    FileAt(fd, "Bottom.pdbs");
    EXPECT_EQ(::mkdirat(fd, "Deep Editor.app", 0755), 0);
    EXPECT_EQ(::mkdirat(fd, "Deep Editor.app/Contents", 0755), 0);
    FileAt(fd, "Deep Editor.app/Contents/PkgInfo", "APPLqZw1");
    EXPECT_EQ(::mkdirat(fd, ".stash", 0755), 0);
    FileAt(fd, ".stash/Kept.pdbs");
    EXPECT_EQ(::symlinkat(("../" + Name(levels_) + "/.stash/Kept.pdbs").constData(), fd, "Shown"), 0);
    EXPECT_EQ(::symlinkat(platform::EncodeName(across).constData(), fd, "Across"), 0);
    ::close(fd);
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

  static QByteArray Name(int level) { return "level-" + QByteArray::number(level).rightJustified(4, '0'); }
  // The path of an item in the bottom folder.
  QByteArray BottomPath(const QByteArray& name) const {
    QByteArray path = top_;
    for (int level = 1; level <= levels_; ++level) path += '/' + Name(level);
    return path + '/' + name;
  }

 private:
  QByteArray top_;
  int levels_;
};

// The folder to search, "search" in the tree, and a folder outside it that a link leads to.
class SearchTree {
 public:
  SearchTree() {
    const QByteArray appCode = "APPLqZw1";
    const QByteArray quilletCode = "APPLqZw5";
    const QByteArray slateCode = "SlatqZw4";
    const QByteArray maker = "<plist><key>CFBundleGetInfoString</key><string>TAVON Software</string></plist>";
    const QByteArray identifier = "<key>CFBundleIdentifier</key>\n<string>com.TAVONSoftwareJP.tool</string>\n";

    tree_.Package(S(".hidden/Editor.app"), &appCode, nullptr);
    tree_.Package(S(".Editor.app"), &appCode, nullptr);
    // A link is judged by its target, whatever its own name: this one is listed, the one to a hidden folder not.
    tree_.Package(QStringLiteral("outside/Pellidore II.app"), &appCode, nullptr);
    tree_.Link(S(".lnk"), QStringLiteral("../outside/Pellidore II.app"));
    tree_.Link(S(".lnk hidden"), QStringLiteral(".hidden"));
    tree_.File(S("01 Archive.pdbs/inner.pdbs"));
    tree_.Package(S("02 Editor.app"), &appCode, nullptr);
    tree_.Package(S("02 Editor.app/Contents/Nested.app"), &quilletCode, nullptr);
    tree_.File(S("03 Hidden by flag/Letter.pdbs"));
    SetCodes(tree_.Path(S("03 Hidden by flag")), {}, {}, platform::kFinderFlagInvisible);
    SetCodes(tree_.File(S("04 Invisible.pdbs")), {}, {}, platform::kFinderFlagInvisible);
    tree_.File(S("05 Letter.PDBS"));
    tree_.Package(S("06 Suite/Moradex.app"), nullptr, &maker);
    tree_.Package(S("06 Suite/Tool.app"), nullptr, &identifier);
    tree_.File(S("06 Suite/readme"));
    tree_.Package(S("07 Quillet.app"), &quilletCode, nullptr);
    tree_.Package(S("08 DocApp.app"), &slateCode, nullptr);
    SetCodes(tree_.File(S("09 Report")), "Tbx3", "qZw1");
    SetCodes(tree_.File(S("10 slate")), "slat", "QZW4");
    SetCodes(tree_.File(S("11 TypeOnly")), "Tbx3", {});
    tree_.File(S("12 a.b.pdbs"));
    tree_.Link(S("13 links/dangling"), tree_.Path(QStringLiteral("nowhere")));
    tree_.Link(S("13 links/loop"), QStringLiteral("."));
    tree_.Link(S("13 links/outside"), tree_.Folder(QStringLiteral("outside")));
    tree_.Link(S("13 links/up"), QStringLiteral(".."));
    tree_.File(QStringLiteral("outside/Far.pdbs"));
    tree_.File(S("14 names/line\nbreak.pdbs"));
    tree_.File(S("14 names/日本語の書類.pdbs"));
    invalidName_ = FileNamedBytes(tree_.Path(S("14 names")), "\xff\xfe.pdbs");
    tree_.File(QStringLiteral("far/Far away.pdbs"));
    deep_ = std::make_unique<DeepChain>(tree_.Folder(S("15 deep")), kDeepLevels, tree_.Path(QStringLiteral("far")));
    tree_.Folder(S("16 flat"));
    for (int i = 0; i < kFlatFiles; ++i) FileNamedBytes(tree_.Path(S("16 flat")), Flat(i));
    FileNamedBytes(tree_.Path(S("16 flat")), Flat(kFlatFiles / 2) + ".pdbs");
  }

  // The temporary folder's own removal cannot name an invalid UTF-8 name.
  ~SearchTree() { ::unlink(invalidName_.constData()); }
  SearchTree(const SearchTree&) = delete;
  SearchTree& operator=(const SearchTree&) = delete;

  QString Root() const { return tree_.Path(QStringLiteral("search")); }
  QString Path(const QString& relative) const { return tree_.Path(S(relative)); }
  // Items outside the folder to search, by their real paths as links reach them.
  QString Outside(const QString& relative) const { return Real(QStringLiteral("outside"), relative); }
  QString Far(const QString& relative) const { return Real(QStringLiteral("far"), relative); }
  QString InvalidName() const { return platform::DecodeName(invalidName_); }
  QString DeepBottom(const QByteArray& name) const { return platform::DecodeName(deep_->BottomPath(name)); }
  static QByteArray Flat(int i) { return "f" + QByteArray::number(i).rightJustified(5, '0'); }

 private:
  QString Real(const QString& folder, const QString& relative) const {
    return QFileInfo(tree_.Path(folder)).canonicalFilePath() + QLatin1Char('/') + relative;
  }
  static QString S(const QString& relative) { return QStringLiteral("search/") + relative; }
  static QString S(const char* relative) { return S(QString::fromUtf8(relative)); }
  testing_support::TempTree tree_;
  QByteArray invalidName_;
  std::unique_ptr<DeepChain> deep_;
};

// What a search row shows: its name, its label and its path.
struct Row {
  QString name;
  QString label;
  QString path;
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name.toStdString() << " | " << row.label.toStdString() << " | " << row.path.toStdString();
  }
};

// The rows of the entries, each checked to hold exactly the six keys of a search entry.
inline std::vector<Row> Rows(const std::vector<platform::Dictionary>& entries) {
  std::vector<Row> rows;
  for (const platform::Dictionary& entry : entries) {
    EXPECT_EQ(entry.Count(), 6);
    EXPECT_EQ(entry.Text(QStringLiteral("4")), QStringLiteral("DFS"));
    EXPECT_FALSE(entry.Text(QStringLiteral("1")).isEmpty());
    EXPECT_TRUE(entry.Image(QStringLiteral("Picture")).has_value());
    EXPECT_FALSE(entry.HasKey(QStringLiteral("3")));
    rows.push_back(
        {entry.Text(QStringLiteral("Fname")), entry.Text(QStringLiteral("2")), entry.Text(QStringLiteral("5"))});
  }
  return rows;
}

inline const QString kApp = QStringLiteral("（アプリ）");
inline const QString kDoc = QStringLiteral("（書類）");
inline const QString kPellidore = QStringLiteral("Pellidore II");
inline const QString kMoradex = QStringLiteral("Moradex");
inline const QString kQuillet = QStringLiteral("Quillet");

// Written from the rules: depth first in the order of the names' bytes; hidden items, a folder listed by its
// extension, and packages are not entered; links stand for their targets, which are tested, hidden or not; a folder the
// walk is inside is passed over; the first catalogue entry that lists a type gives the label; a name shows its control
// characters as marks.
inline std::vector<Row> ExpectedWithTestCatalogue(const SearchTree& tree) {
  const auto r = [&](const QString& relative, const QString& label) {
    return Row{relative.section(QLatin1Char('/'), -1), label, tree.Path(relative)};
  };
  return {
      Row{QStringLiteral("Pellidore II.app"), kPellidore + kApp, tree.Outside(QStringLiteral("Pellidore II.app"))},
      r(QStringLiteral("01 Archive.pdbs"), kPellidore + kDoc),
      r(QStringLiteral("02 Editor.app"), kPellidore + kApp),
      r(QStringLiteral("05 Letter.PDBS"), kPellidore + kDoc),
      r(QStringLiteral("06 Suite/Moradex.app"), kMoradex + kApp),
      r(QStringLiteral("06 Suite/Tool.app"), kMoradex + kApp),
      r(QStringLiteral("07 Quillet.app"), kQuillet + kApp),
      r(QStringLiteral("07 Quillet.app"), kQuillet + kDoc),
      r(QStringLiteral("08 DocApp.app"), kMoradex + kDoc),
      r(QStringLiteral("09 Report"), kPellidore + kDoc),
      r(QStringLiteral("10 slate"), kMoradex + kDoc),
      r(QStringLiteral("12 a.b.pdbs"), kPellidore + kDoc),
      Row{QStringLiteral("Far.pdbs"), kPellidore + kDoc, tree.Outside(QStringLiteral("Far.pdbs"))},
      Row{QStringLiteral("line\u240Abreak.pdbs"), kPellidore + kDoc,
          tree.Path(QStringLiteral("14 names/line\nbreak.pdbs"))},
      r(QStringLiteral("14 names/日本語の書類.pdbs"), kPellidore + kDoc),
      Row{tree.InvalidName().section(QLatin1Char('/'), -1), kPellidore + kDoc, tree.InvalidName()},
      Row{QStringLiteral("Far away.pdbs"), kPellidore + kDoc, tree.Far(QStringLiteral("Far away.pdbs"))},
      Row{QStringLiteral("Bottom.pdbs"), kPellidore + kDoc, tree.DeepBottom("Bottom.pdbs")},
      Row{QStringLiteral("Deep Editor.app"), kPellidore + kApp, tree.DeepBottom("Deep Editor.app")},
      Row{QStringLiteral("Kept.pdbs"), kPellidore + kDoc, tree.DeepBottom(".stash/Kept.pdbs")},
      r(QStringLiteral("16 flat/f05000.pdbs"), kPellidore + kDoc),
  };
}

}  // namespace search_test
