/*
 * Tests the picture helpers. Bundle icons are loaded from the executable's Resources folder and
 * cached for the process. A list icon pairs a cached fallback image with a theme icon name, which
 * can also be looked up once for a whole list. Also covered are the conversions gExtractExtnCocoa,
 * NSImageToPicture and NSMakeRect, and RenderPicture, which draws a theme icon and refuses any
 * thread but the main one. The fixtures restore the process-wide state they change: the executable
 * path set with SetExecutableFileForTesting, and the icon theme's search paths and name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <thread>

#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "platform/system/WorkspaceIcon.h"
#include "shared/Globals.h"
#include "shared/NSGlobals.h"
#include "support/TempTree.h"

using platform::Picture;
using testing_support::TempTree;

namespace {

// Reads a picture from the source tree's resources folder. A failed open records a test failure
// and gives an empty array.
QByteArray SourcePicture(const char* name) {
  QFile file(QStringLiteral(TAVON_SOURCE_DIR "/resources/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// A single colour throughout lets one pixel read tell which source was drawn.
QImage Solid(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

class Pictures : public ::testing::Test {
 protected:
  // Clears the executable path after each test, since the tree it pointed into is deleted when the
  // test ends.
  void TearDown() override { platform::SetExecutableFileForTesting(std::nullopt); }
};

// First in this file: the caches are the process's, and this test needs them empty.
TEST_F(Pictures, BundlePicturesLoadOnceAndAFailedLoadIsTriedAgain) {
  TempTree tree;
  tree.Folder(QStringLiteral("T.app/Contents/Resources"));
  platform::SetExecutableFileForTesting(tree.File(QStringLiteral("T.app/Contents/MacOS/t")));

  // Asking for folderIcon16 before its file exists neither fails the test nor fills the cache,
  // because a failed load is tried again. Only an earlier successful load makes this test skip.
  if (Globals::folderIcon16().has_value()) GTEST_SKIP() << "an earlier test of this process filled the caches";
  tree.File(QStringLiteral("T.app/Contents/Resources/docIcon16.png"), "not a picture");
  // The docIcon16 file holds no picture, so this load fails. The later loads show that the failure
  // was not cached.
  EXPECT_FALSE(Globals::docIcon16().has_value());

  tree.File(QStringLiteral("T.app/Contents/Resources/folderIcon16.png"), SourcePicture("folderIcon16.png"));
  tree.File(QStringLiteral("T.app/Contents/Resources/docIcon16.png"), SourcePicture("docIcon16.png"));
  const auto folder = Globals::folderIcon16();
  const auto doc = Globals::docIcon16();
  ASSERT_TRUE(folder.has_value() && doc.has_value());
  EXPECT_EQ(folder->image.size(), QSize(16, 16));
  EXPECT_NE(folder->image, doc->image);

  // The files are not read again: another picture in their place changes nothing.
  tree.File(QStringLiteral("T.app/Contents/Resources/folderIcon16.png"), SourcePicture("docIcon16.png"));
  ASSERT_TRUE(QFile::remove(tree.Path(QStringLiteral("T.app/Contents/Resources/docIcon16.png"))));
  // Equal cache keys mean the cached QImage itself is returned. A reload from the replaced file
  // would give a new key.
  EXPECT_EQ(Globals::folderIcon16()->image.cacheKey(), folder->image.cacheKey());
  EXPECT_EQ(Globals::docIcon16()->image.cacheKey(), doc->image.cacheKey());
}

struct IconCase {
  const char* name;
  bool folderFallback;
  const char* iconName;
};

TEST_F(Pictures, ListIconsCarryTheTypesIconNameAndTheBundleFallback) {
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  TempTree tree;
  tree.Folder(QStringLiteral("Plain"));
  tree.Folder(QStringLiteral("X.APP"));
  tree.Folder(QStringLiteral("Tool.app"));
  tree.File(QStringLiteral("readme.txt"), "text");
  tree.File(QStringLiteral("Y.app"), "a file named like a package");
  tree.Link(QStringLiteral("Link"), tree.Path(QStringLiteral("Plain")));
  const auto folder = Globals::folderIcon16();
  const auto doc = Globals::docIcon16();
  ASSERT_TRUE(folder.has_value() && doc.has_value());

  // Only the plain folder falls back to the folder image. Packages, files and the link to a folder
  // take the document image, although the link still carries the folder's theme name. A file named
  // like a package has its name left unpinned and is only required to have one.
  const IconCase cases[] = {
      {"Plain", true, "inode-directory"},
      {"X.APP", false, "application-x-executable"},
      {"Tool.app", false, "application-x-executable"},
      {"readme.txt", false, "text-plain"},
      {"Y.app", false, nullptr},
      {"Link", false, "inode-directory"},
  };
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture = Globals::gMakeListFolIcon(tree.Item(QLatin1String(c.name)));
    // Cache keys identify which of the two cached bundle images became the fallback.
    EXPECT_EQ(picture.image.cacheKey(), (c.folderFallback ? folder : doc)->image.cacheKey());
    EXPECT_FALSE(picture.themeIconName.isEmpty());
    if (c.iconName) {
      EXPECT_EQ(picture.themeIconName, QLatin1String(c.iconName));
    }
  }
}

// The icons of one list's items, looked up once for the list, are the desktop's for each item by itself: a file
// by the type its whole name has in the type database, in its own letter case, whatever other names of the list
// share its extension; folders and packages by what they are.
TEST_F(Pictures, IconsOfOneListAreThoseOfEachItem) {
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  TempTree tree;
  const struct {
    const char* name;
    const char* folderIcon;  // none for a file
  } items[] = {{"Plain", "inode-directory"},
               {"Tool.app", "application-x-executable"},
               {"Other.APP", "application-x-executable"},
               {"Plain 2", "inode-directory"},
               {"a.txt", nullptr},
               {"CMakeLists.txt", nullptr},
               {"c.TXT", nullptr},
               {"d.plist", nullptr},
               {"e.c", nullptr},
               {"f.C", nullptr},
               {"Makefile", nullptr},
               {"f.gz", nullptr},
               {"g.tar.gz", nullptr},
               {"h.", nullptr},
               {"i.txt", nullptr},
               {"Sub", "inode-directory"}};
  tree.File(QStringLiteral("Sub/CMakeLists.txt"));
  for (const auto& i : items) i.folderIcon ? tree.Folder(QLatin1String(i.name)) : tree.File(QLatin1String(i.name));
  const QMimeDatabase database;
  // The expected name comes from the type database by name alone (MatchExtension). The type's own
  // icon name is used, and its generic one when that is empty.
  const auto desktopIcon = [&](const QString& name) {
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.iconName().isEmpty() ? type.genericIconName() : type.iconName();
  };
  // One WorkspaceIconNames serves the whole list. Each answer must equal the one made without it,
  // so sharing it across items changes no item's icon.
  platform::WorkspaceIconNames iconNames;
  for (const auto& i : items) {
    const QString name = QLatin1String(i.name);
    const QString expected = i.folderIcon ? QLatin1String(i.folderIcon) : desktopIcon(name);
    EXPECT_EQ(Globals::gMakeListFolIcon(tree.Item(name), iconNames).themeIconName, expected) << i.name;
    EXPECT_EQ(Globals::gMakeListFolIcon(tree.Item(name)).themeIconName, expected) << i.name;
  }
  // Sub/CMakeLists.txt is not among the listed items, yet Of answers for it as for the same name
  // under any other folder. The type goes by the name, not by the path.
  EXPECT_EQ(iconNames.Of(tree.Item(QStringLiteral("Sub/CMakeLists.txt"))),
            desktopIcon(QStringLiteral("x/CMakeLists.txt")));
  // Names the last extension would type alike.
  EXPECT_NE(desktopIcon(QStringLiteral("g.tar.gz")), desktopIcon(QStringLiteral("f.gz")));
  EXPECT_NE(desktopIcon(QStringLiteral("CMakeLists.txt")), desktopIcon(QStringLiteral("a.txt")));
}

// Makes a list icon on a platform::Thread. result is written in Event_Run and may be read only
// after Join.
class IconWorker : public platform::Thread {
 public:
  explicit IconWorker(platform::FolderItem item) : item_(std::move(item)) {}
  Picture result;

 protected:
  void Event_Run() override { result = Globals::gMakeListFolIcon(item_); }

 private:
  platform::FolderItem item_;
};

TEST_F(Pictures, ListIconIsMadeOnAWorker) {
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  TempTree tree;
  tree.Folder(QStringLiteral("Plain"));
  auto worker = std::make_shared<IconWorker>(tree.Item(QStringLiteral("Plain")));
  worker->Run();
  worker->Join();
  EXPECT_EQ(worker->result.themeIconName, QStringLiteral("inode-directory"));
  EXPECT_EQ(worker->result.image.cacheKey(), Globals::folderIcon16()->image.cacheKey());
}

// A trailing slash is ignored, so "/Apps/X.APP/" gives "APP". A name whose only dot leads it, such
// as ".hidden", gives no extension, unlike gExtractExtn, which gives "profile" for ".profile".
TEST(ExtractExtnCocoa, IsTheTextAfterTheLastDotOfTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/scratch.tiff", "tiff"},
      {"/tmp/.scratch.tiff", "tiff"},
      {"/tmp/scratch..tiff", "tiff"},
      {"/tmp/scratch", ""},
      {"/tmp/", ""},
      {"/Apps/X.APP/", "APP"},
      {"/a.b/c", ""},
      {"/tmp/.hidden", ""},
      {"/tmp/name.", ""},
      {"", ""},
      {"/", ""},
      {"/a/b.tar.gz", "gz"},
  };
  for (const auto& [path, extension] : cases) {
    EXPECT_EQ(Globals::gExtractExtnCocoa(QLatin1String(path)), QLatin1String(extension)) << path;
  }
}

TEST(NSImageToPicture, DrawsTheImageToFillANewPicture) {
  const Picture source{Solid(4, 2, Qt::red), QStringLiteral("text-plain")};
  // The 4-by-2 source is stretched over all 16 by 16 pixels, so both corners come out red. The
  // theme name is kept, and each call makes a new image.
  const Picture first = Globals::NSImageToPicture(source, 16, 16);
  const Picture second = Globals::NSImageToPicture(source, 16, 16);
  ASSERT_EQ(first.image.size(), QSize(16, 16));
  EXPECT_EQ(first.image.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(first.image.pixelColor(15, 15), QColor(Qt::red));
  EXPECT_EQ(first.themeIconName, source.themeIconName);
  EXPECT_NE(first.image.cacheKey(), second.image.cacheKey());
  EXPECT_NE(first.image.cacheKey(), source.image.cacheKey());

  // An empty source gives a transparent picture, and a zero width gives a null image.
  EXPECT_EQ(Globals::NSImageToPicture(Picture{}, 16, 16).image.pixelColor(3, 3).alpha(), 0);
  EXPECT_TRUE(Globals::NSImageToPicture(source, 0, 16).image.isNull());
}

TEST(NSMakeRect, KeepsItsArgumentsInOrder) {
  const NSGlobals::NSRect rect = NSGlobals::NSMakeRect(1, 2, 3, 4);
  EXPECT_EQ(rect.x, 1);
  EXPECT_EQ(rect.y, 2);
  EXPECT_EQ(rect.width, 3);
  EXPECT_EQ(rect.height, 4);
}

// A small icon theme of the test's own, so the lookups do not depend on the desktop's themes.
class ThemedRendering : public ::testing::Test {
 protected:
  // Saves the theme settings for TearDown, then writes a theme with one fixed 16-pixel folder
  // holding three solid icons. The colour at the centre of a drawing then tells which icon was
  // used.
  void SetUp() override {
    savedPaths_ = QIcon::themeSearchPaths();
    savedTheme_ = QIcon::themeName();
    tree_.File(QStringLiteral("icons/TavonTest/index.theme"),
               "[Icon Theme]\nName=TavonTest\nDirectories=16x16/mimetypes\n\n"
               "[16x16/mimetypes]\nSize=16\nType=Fixed\n");
    const QString folder = tree_.Folder(QStringLiteral("icons/TavonTest/16x16/mimetypes"));
    ASSERT_TRUE(Solid(16, 16, Qt::blue).save(folder + QStringLiteral("/inode-directory.png")));
    ASSERT_TRUE(Solid(16, 16, Qt::green).save(folder + QStringLiteral("/text-x-generic.png")));
    ASSERT_TRUE(Solid(16, 16, Qt::yellow).save(folder + QStringLiteral("/application-x-executable.png")));
    QIcon::setThemeSearchPaths({tree_.Path(QStringLiteral("icons"))});
    QIcon::setThemeName(QStringLiteral("TavonTest"));
  }
  void TearDown() override {
    QIcon::setThemeSearchPaths(savedPaths_);
    QIcon::setThemeName(savedTheme_);
  }

  TempTree tree_;
  QStringList savedPaths_;
  QString savedTheme_;
};

TEST_F(ThemedRendering, DrawsTheThemeIconItsGenericOneOrElseTheImage) {
  const QImage red = Solid(16, 16, Qt::red);
  // The C-source type's own icon name is not in the test theme, only its generic one, so green
  // shows that the generic name is tried next.
  const QString cSource = QMimeDatabase().mimeTypeForName(QStringLiteral("text/x-csrc")).iconName();
  const std::pair<QString, QColor> cases[] = {
      {QStringLiteral("inode-directory"), Qt::blue},
      {cSource, Qt::green},  // only its generic icon is in the theme
      {QStringLiteral("application-x-nothing-like-it"), Qt::red},
      {QString(), Qt::red},
  };
  for (const auto& [name, colour] : cases) {
    // A name that the theme lacks in both forms, and an empty name, each fall back to the
    // picture's own red image.
    const QImage drawn = platform::RenderPicture(Picture{red, name}, 16);
    ASSERT_EQ(drawn.size(), QSize(16, 16)) << name.toStdString();
    EXPECT_EQ(drawn.pixelColor(8, 8), colour) << name.toStdString();
  }
}

// In the list an application package shows the theme's application icon, not the folder icon.
TEST_F(ThemedRendering, APackageIsDrawnAsAnApplication) {
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  tree_.Folder(QStringLiteral("Tool.app/Contents"));
  tree_.Folder(QStringLiteral("Plain"));
  const auto drawn = [&](const char* name) {
    return platform::RenderPicture(Globals::gMakeListFolIcon(tree_.Item(QLatin1String(name))), 16).pixelColor(8, 8);
  };
  EXPECT_EQ(drawn("Tool.app"), QColor(Qt::yellow));
  EXPECT_EQ(drawn("Plain"), QColor(Qt::blue));
  // ThemedRendering's TearDown does not clear the executable path, so this test clears it itself.
  platform::SetExecutableFileForTesting(std::nullopt);
}

TEST(RenderPicture, FitsTheImageToTheSizeAndIsMainThreadOnly) {
  // A 32-pixel image is scaled to the requested 16, and an empty picture gives a null image.
  const QImage drawn = platform::RenderPicture(Picture{Solid(32, 32, Qt::red), {}}, 16);
  EXPECT_EQ(drawn.size(), QSize(16, 16));
  EXPECT_EQ(drawn.pixelColor(8, 8), QColor(Qt::red));
  EXPECT_TRUE(platform::RenderPicture(Picture{}, 16).isNull());

  bool refused = false;
  // The exception is caught inside the thread, because one escaping a std::thread's function would
  // end the process.
  std::thread worker([&refused] {
    try {
      platform::RenderPicture(Picture{}, 16);
    } catch (const platform::ThreadAccessingUIException&) {
      refused = true;
    }
  });
  worker.join();
  EXPECT_TRUE(refused);
}

}  // namespace
