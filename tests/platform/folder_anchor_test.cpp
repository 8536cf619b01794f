// File reads under a folder anchor: a path inside the anchored folder is asked of the folder held open, any other
// path by itself, and nothing stays anchored after the anchor's scope.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>

#include "platform/system/FinderInfo.h"
#include "platform/system/FolderAnchor.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Streams.h"
#include "support/TempTree.h"

namespace {

using testing_support::TempTree;

std::optional<QByteArray> Head(const QString& path) {
  return platform::ReadFileHead(*platform::FolderItem::FromNativePath(path), 64);
}

TEST(FolderAnchorTest, PathsInsideTheAnchoredFolderAreAskedOfTheOpenFolder) {
  const TempTree tree;
  tree.File(QStringLiteral("a/file"), "in a");
  tree.File(QStringLiteral("a/pkg.app/Contents/PkgInfo"), "APPLa");
  tree.File(QStringLiteral("ab/file"), "in ab");
  tree.File(QStringLiteral("b/file"), "in b");
  tree.File(QStringLiteral("b/pkg.app/Contents/PkgInfo"), "APPLb");
  // The open folder is b while the anchor names a's path: what a read gives tells which one it asked.
  const int fd = ::open(QFile::encodeName(tree.Path(QStringLiteral("b"))).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  {
    const QByteArray folder = QFile::encodeName(tree.Path(QStringLiteral("a")));
    const platform::ScopedFolderAnchor anchor(fd, folder);
    const struct {
      const char* path;
      std::optional<QByteArray> head;
    } cases[] = {
        {"a/file", "in b"},   {"a/pkg.app/Contents/PkgInfo", "APPLb"},
        {"ab/file", "in ab"},                       // a sibling whose name begins with the folder's
        {"b/file", "in b"},   {"a", std::nullopt},  // the folder itself is no file
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      EXPECT_EQ(Head(tree.Path(QString::fromUtf8(c.path))), c.head);
    }
  }
  EXPECT_EQ(Head(tree.Path(QStringLiteral("a/file"))), QByteArray("in a"));
  ::close(fd);
}

TEST(FolderAnchorTest, AnItemsStatusAndFinderInfoAreAskedOfTheOpenFolder) {
  const TempTree tree;
  tree.Folder(QStringLiteral("a"));
  const QString only = tree.File(QStringLiteral("b/doc"), "");
  if (!platform::WriteFinderInfo(QFile::encodeName(only), "TEXT", "qZw1")) GTEST_SKIP() << "no extended attributes";
  const platform::OpenFolder open(QFile::encodeName(tree.Path(QStringLiteral("b"))));
  ASSERT_GE(open.fd, 0);
  const auto item = [&] { return *platform::FolderItem::FromNativePath(tree.Path(QStringLiteral("a/doc"))); };
  {
    const QByteArray folder = QFile::encodeName(tree.Path(QStringLiteral("a")));
    const platform::ScopedFolderAnchor anchor(open.fd, folder);
    EXPECT_TRUE(item().Exists());
    EXPECT_EQ(platform::ReadFinderInfo(item()).creator, QStringLiteral("qZw1"));
  }
  EXPECT_FALSE(item().Exists());
  EXPECT_EQ(platform::ReadFinderInfo(item()).creator, QString());
}

TEST(FolderAnchorTest, TheRootAnchorsEveryAbsolutePathAndAnAnchorWithoutAFolderChangesNothing) {
  const TempTree tree;
  tree.File(QStringLiteral("tavon-anchored-file"), "content");
  // The tree's folder held open as if it were "/": "/tavon-anchored-file" is then its file.
  const int fd = ::open(QFile::encodeName(tree.Root()).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  {
    const platform::ScopedFolderAnchor anchor(fd, "");
    EXPECT_EQ(Head(QStringLiteral("/tavon-anchored-file")), QByteArray("content"));
    {
      const platform::ScopedFolderAnchor none(-1, "/elsewhere");
      EXPECT_EQ(Head(QStringLiteral("/tavon-anchored-file")), QByteArray("content"));
    }
  }
  EXPECT_EQ(Head(QStringLiteral("/tavon-anchored-file")), std::nullopt);
  ::close(fd);
}

}  // namespace
