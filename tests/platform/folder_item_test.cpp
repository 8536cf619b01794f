#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "platform/system/Dictionary.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Streams.h"
#include "support/TempTree.h"

using platform::FolderItem;
using testing_support::TempTree;

TEST(FolderItemTest, NamesRoundTripThroughTextEvenWhenTheyAreNotUtf8) {
  for (const QByteArray& bytes : {QByteArray("plain"), QByteArray("日本語"), QByteArray("\xff\xfe-\x83\x41"),
                                  QByteArray("\xed\xa0\x80"), QByteArray("a\xc3")}) {
    EXPECT_EQ(platform::EncodeName(platform::DecodeName(bytes)), bytes);
  }
}

TEST(FolderItemTest, OnlyAbsolutePathsWithoutNulMakeAnItem) {
  EXPECT_FALSE(FolderItem::FromNativePath(QString()));
  EXPECT_FALSE(FolderItem::FromNativePath(QStringLiteral("relative/x")));
  EXPECT_FALSE(FolderItem::FromNativeBytes(QByteArray("/a\0b", 4)));
  EXPECT_EQ(FolderItem::FromNativePath(QStringLiteral("//a/./b/"))->NativePath(), QStringLiteral("/a/b"));
  EXPECT_EQ(FolderItem::FromShellPath(QStringLiteral("/a\\ b/c\\\\d"))->NativePath(), QStringLiteral("/a b/c\\d"));
  EXPECT_FALSE(FolderItem::FromShellPath(QStringLiteral("/a\\")));
  EXPECT_EQ(FolderItem::FromURL(QStringLiteral("file:///a%20b/%E6%97%A5"))->NativePath(), QString::fromUtf8("/a b/日"));
  EXPECT_FALSE(FolderItem::FromURL(QStringLiteral("http://x/y")));
}

TEST(FolderItemTest, ShellPathEscapesWhatAShellTreatsSpecially) {
  const auto item = FolderItem::FromNativePath(QStringLiteral("/a b/it's \"x\"$y"));
  EXPECT_EQ(item->ShellPath(), QStringLiteral("/a\\ b/it\\'s\\ \\\"x\\\"\\$y"));
  EXPECT_EQ(FolderItem::FromShellPath(item->ShellPath())->NativePath(), item->NativePath());
}

TEST(FolderItemTest, ChildTakesTheExactNameFirstThenIgnoresCase) {
  TempTree tree;
  tree.File(QStringLiteral("pkg/Contents/PkgInfo"), "APPLabcd");
  tree.File(QStringLiteral("both/Name"));
  tree.File(QStringLiteral("both/name"));
  const FolderItem pkg = tree.Item(QStringLiteral("pkg"));
  auto contents = pkg.Child(QStringLiteral("contents"));
  ASSERT_TRUE(contents && contents->Exists());
  EXPECT_EQ(contents->Name(), QStringLiteral("Contents"));
  EXPECT_TRUE(contents->Child(QStringLiteral("pkginfo"))->Exists());
  EXPECT_EQ(tree.Item(QStringLiteral("both")).Child(QStringLiteral("name"))->Name(), QStringLiteral("name"));
  EXPECT_FALSE(pkg.Child(QStringLiteral("missing"))->Exists());
  for (const QString& bad :
       {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QString(QChar(0))}) {
    EXPECT_FALSE(pkg.Child(bad)) << bad.toStdString();
  }
}

TEST(FolderItemTest, ChildrenByIndexComeSortedByBytesFromOneListing) {
  TempTree tree;
  for (const char* name : {"b", "B", "a", "日本"}) tree.File(QStringLiteral("f/") + QString::fromUtf8(name));
  const FolderItem folder = tree.Item(QStringLiteral("f"));
  ASSERT_EQ(folder.Count(), 4);
  QStringList names;
  for (int i = 1; i <= folder.Count(); ++i) names << folder.ChildAt(i)->Name();
  EXPECT_EQ(names,
            (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"), QString::fromUtf8("日本")}));
  tree.File(QStringLiteral("f/c"));
  EXPECT_EQ(folder.Count(), 4) << "the listing is read once";
  EXPECT_FALSE(folder.ChildAt(0));
  EXPECT_FALSE(folder.ChildAt(5));
}

TEST(FolderItemTest, LinksAreItemsOfTheirOwnAndNeverFolders) {
  TempTree tree;
  tree.Folder(QStringLiteral("real"));
  tree.Link(QStringLiteral("link"), tree.Path(QStringLiteral("real")));
  tree.Link(QStringLiteral("dangling"), tree.Path(QStringLiteral("gone")));
  EXPECT_TRUE(tree.Item(QStringLiteral("real")).IsFolder());
  EXPECT_FALSE(tree.Item(QStringLiteral("link")).IsFolder());
  EXPECT_TRUE(tree.Item(QStringLiteral("link")).IsAlias());
  EXPECT_TRUE(tree.Item(QStringLiteral("dangling")).Exists());
  EXPECT_TRUE(tree.Item(QStringLiteral("link")).ModificationDate().has_value());
}

TEST(FolderItemTest, VisibilityFollowsTheDotAndTheInvisibleFlag) {
  TempTree tree;
  tree.File(QStringLiteral(".hidden"));
  const QString flagged = tree.File(QStringLiteral("flagged"));
  EXPECT_FALSE(tree.Item(QStringLiteral(".hidden")).Visible());
  if (!platform::WriteFinderInfo(QFile::encodeName(flagged), "TEXT", "ttxt", platform::kFinderFlagInvisible)) {
    GTEST_SKIP() << "this file system refuses extended attributes";
  }
  EXPECT_FALSE(tree.Item(QStringLiteral("flagged")).Visible());
  const auto info = platform::ReadFinderInfo(tree.Item(QStringLiteral("flagged")));
  EXPECT_EQ(info.type, QStringLiteral("TEXT"));
  EXPECT_EQ(info.creator, QStringLiteral("ttxt"));
}

TEST(StreamsTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  TempTree tree;
  tree.File(QStringLiteral("text"), "one\r\ntwo\rthree\n\nfour");
  tree.Folder(QStringLiteral("folder"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(tree.Path(QStringLiteral("fifo"))).constData(), 0600), 0);
  tree.Link(QStringLiteral("device"), QStringLiteral("/dev/zero"));
  for (const char* name : {"folder", "fifo", "device", "missing"}) {
    EXPECT_FALSE(platform::ReadRegularFile(tree.Item(QString::fromUtf8(name)))) << name;
  }
  auto stream = platform::TextInputStream::Open(tree.Item(QStringLiteral("text")));
  ASSERT_TRUE(stream);
  QList<QByteArray> lines;
  while (!stream->EndOfFile()) lines << stream->ReadLine().bytes;
  EXPECT_EQ(lines, (QList<QByteArray>{"one", "two", "three", "", "four"}));
}

TEST(StreamsTest, BinaryReadsFollowTheByteOrderAndStopAtTheEnd) {
  platform::BinaryInputStream in(QByteArray("\x03\x00\x00\x01\x02xyz", 8));
  EXPECT_EQ(in.ReadUInt8(), 3);
  EXPECT_EQ(in.ReadInt32(), 0x0102);
  EXPECT_EQ(in.Read(10), QByteArray("xyz"));
  EXPECT_TRUE(in.EndOfFile());
  platform::BinaryInputStream little(QByteArray("\x01\x02\x00\x00", 4));
  little.littleEndian = true;
  EXPECT_EQ(little.ReadInt32(), 0x0201);
}

TEST(DictionaryTest, KeysIgnoreCaseAndTypedReadsFallBack) {
  platform::Dictionary d;
  d.SetValue(QStringLiteral("appName1"), QStringLiteral("Pellidore"));
  d.SetValue(QStringLiteral("CellCheck"), true);
  d.SetValue(QStringLiteral("CellType"), qint64{2});
  EXPECT_EQ(d.Text(QStringLiteral("APPNAME1")), QStringLiteral("Pellidore"));
  EXPECT_TRUE(d.Boolean(QStringLiteral("cellcheck")));
  EXPECT_EQ(d.Integer(QStringLiteral("celltype")), 2);
  EXPECT_EQ(d.Integer(QStringLiteral("appName1"), -1), -1);
  EXPECT_FALSE(d.HasKey(QStringLiteral("Cell")));
  d.SetValue(QStringLiteral("APPNAME1"), QStringLiteral("x"));
  EXPECT_EQ(d.Count(), 3);
}
