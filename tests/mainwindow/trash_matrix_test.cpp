// The removal against every awkward name and kind of item it may meet: each is listed, moved to the Trash of
// a temporary home by "ゴミ箱に移動" on the toolbar, then put back, by trash-restore where that tool can read
// the name and otherwise by the freedesktop.org Trash layout (the info file's Path, percent-decoded, names the
// place of files/<name>). What comes back must be what left, byte for byte, and nothing else in the home may
// change on the way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "mainwindow/ToolbarTestSupport.h"
#include "platform/system/TextEncoding.h"
#include "support/HomeFixture.h"

namespace {

enum class Shape { File, Folder, Package, ReadOnlyFolder, FileLink, FolderLink, DanglingLink };

struct Case {
  QByteArray name;
  Shape shape;
};

// A name that a shell or a quoting slip would run says so by leaving "ran" files in the home.
const Case kCases[] = {
    {"two  blanks, a tab\tand a trailing blank ", Shape::File},
    {"it's 'single'", Shape::File},
    {"say \"double\"", Shape::File},
    {"$(cd; touch ran-dollar)", Shape::File},
    {"`cd; touch ran-backtick`", Shape::File},
    {"line\nbreak\n", Shape::File},
    {"lone \xff\xfe bytes, a surrogate \xed\xb2\x80 and an overlong slash \xc0\xaf", Shape::File},
    {"\x83\x65\x83\x58\x83\x67 (Shift-JIS)", Shape::File},
    {"書類 テスト", Shape::File},
    {"-rf", Shape::File},
    {"100%25 %zz * ? [a] \\ ~", Shape::File},
    {"folder 'q' \"$(cd; touch ran-folder)\"\n", Shape::Folder},
    {"Moradex \x83\x65.app", Shape::Package},
    {"読み取り専用", Shape::ReadOnlyFolder},
    {"-link to a file", Shape::FileLink},
    {"link to a folder $(x)", Shape::FolderLink},
    {"dangling \xfe link", Shape::DanglingLink},
    // Names too long for the Trash to hold with ".trashinfo" after them.
    {QString(85, QChar(0x3042)).toUtf8(), Shape::Folder},
    {QByteArray(125, '\x83').replace("\x83", "\x83\x65"), Shape::File},
};

const char* KindOf(Shape shape) {
  switch (shape) {
    case Shape::Folder:
    case Shape::ReadOnlyFolder:
      return "AS";
    case Shape::Package:
      return "A";
    default:
      return "DD";
  }
}

// --- Files named by bytes ----------------------------------------------------------------------------------

void MakeFolder(const QByteArray& path, mode_t mode = 0755) {
  ASSERT_EQ(::mkdir(path.constData(), 0700), 0) << path.toStdString();
  ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

void MakeFile(const QByteArray& path, const QByteArray& content, mode_t mode = 0644) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, content.constData(), static_cast<size_t>(content.size())), content.size());
  ::close(fd);
  ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

void MakeLink(const QByteArray& path, const QByteArray& target) {
  ASSERT_EQ(::symlink(target.constData(), path.constData()), 0) << path.toStdString();
}

using testing_support::EntryNames;
using testing_support::FileBytes;

// For the test's messages.
std::string Printable(QByteArrayView bytes) { return testing_support::PrintableBytes(bytes).toStdString(); }

bool Lexists(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0;
}

// --- The Trash as the freedesktop.org layout keeps it ---------------------------------------------------------

struct Trashed {
  QByteArray original;  // the info file's Path, percent-decoded
  QByteArray stored;    // files/<name>
  QByteArray info;      // info/<name>.trashinfo
};

std::vector<Trashed> ReadTrash(const QByteArray& trash) {
  std::vector<Trashed> entries;
  static const QByteArray kSuffix = ".trashinfo";
  for (const QByteArray& name : EntryNames(trash + "/info")) {
    const QByteArray info = trash + "/info/" + name;
    EXPECT_TRUE(name.endsWith(kSuffix)) << Printable(name);
    const QList<QByteArray> lines = FileBytes(info).split('\n');
    EXPECT_EQ(lines.value(0), "[Trash Info]") << Printable(name);
    Trashed entry{{}, trash + "/files/" + name.chopped(kSuffix.size()), info};
    bool dated = false;
    for (const QByteArray& line : lines) {
      if (line.startsWith("Path=")) entry.original = QByteArray::fromPercentEncoding(line.mid(5));
      // "YYYY-MM-DDThh:mm:ss"
      if (line.startsWith("DeletionDate=")) dated = line.size() == 13 + 19 && line[13 + 10] == 'T';
    }
    EXPECT_TRUE(dated) << Printable(name);
    EXPECT_TRUE(entry.original.startsWith('/')) << Printable(name);
    entries.push_back(entry);
  }
  return entries;
}

// Puts an item back as the layout says: files/<name> to the Path of its info file, then the info file goes.
void RestoreByLayout(const Trashed& entry) {
  ASSERT_FALSE(Lexists(entry.original)) << Printable(entry.original);
  ASSERT_EQ(::rename(entry.stored.constData(), entry.original.constData()), 0) << Printable(entry.original);
  ASSERT_EQ(::unlink(entry.info.constData()), 0);
}

// trash-restore offers what was trashed from below the path it is given; the one item there is chosen.
void RestoreWithTool(const QByteArray& folder, const QByteArray& item) {
  QProcess restore;
  restore.start(QStringLiteral("/usr/bin/trash-restore"), {platform::DecodeName(folder + '/')});
  ASSERT_TRUE(restore.waitForStarted());
  restore.write("0\n");
  restore.closeWriteChannel();
  ASSERT_TRUE(restore.waitForFinished(testing_support::kHangLimitMs));
  EXPECT_EQ(restore.exitCode(), 0);
  EXPECT_TRUE(Lexists(item)) << Printable(item) << '\n'
                             << restore.readAllStandardOutput().toStdString()
                             << restore.readAllStandardError().toStdString();
}

class TrashMatrixTest : public toolbar_test::ToolbarFixture {
 protected:
  // The temporary tree cannot remove names that are not UTF-8, nor, for a user, what the read-only
  // folders hold: the test empties it by bytes.
  ~TrashMatrixTest() override { RemoveBelow(root_); }

  static void RemoveBelow(const QByteArray& folder) {
    ::chmod(folder.constData(), 0700);
    for (const QByteArray& name : EntryNames(folder)) {
      const QByteArray path = folder + '/' + name;
      struct stat info {};
      if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        RemoveBelow(path);
        ::rmdir(path.constData());
      } else {
        ::unlink(path.constData());
      }
    }
  }

  // home/Matrix/NN/<name>, one folder a case, so that each case's path is the only one below its folder.
  QByteArray Write(int index, const Case& c) {
    const QByteArray folder = home_ + "/Matrix/" + QByteArray::number(index).rightJustified(2, '0');
    MakeFolder(folder);
    const QByteArray path = folder + '/' + c.name;
    switch (c.shape) {
      case Shape::File:
        MakeFile(path, "content of " + c.name + QByteArray("\n\0\xff binary", 10), 0640);
        break;
      case Shape::Folder:
        MakeFolder(path);
        MakeFile(path + "/inner " + c.name.left(60), "inner");
        MakeFile(path + "/.hidden", "hidden", 0600);
        MakeFolder(path + "/empty", 0700);
        MakeFolder(path + "/sub");
        MakeFile(path + "/sub/deeper", "deeper", 0600);
        break;
      case Shape::Package:
        MakeFolder(path);
        MakeFolder(path + "/Contents");
        MakeFile(path + "/Contents/PkgInfo", "APPLqZw1");
        MakeFile(path + "/Contents/Info.plist", "<plist/>\n");
        MakeFolder(path + "/Contents/MacOS");
        MakeFile(path + "/Contents/MacOS/Moradex", "#!/bin/sh\n", 0755);
        break;
      case Shape::ReadOnlyFolder:
        MakeFolder(path);
        MakeFile(path + "/a", "a", 0444);
        MakeFile(path + "/b", "b", 0444);
        MakeFolder(path + "/locked");
        MakeFile(path + "/locked/c", "c", 0444);
        ::chmod((path + "/locked").constData(), 0555);
        break;
      case Shape::FileLink:
        MakeLink(path, home_ + "/Targets/target file");
        break;
      case Shape::FolderLink:
        MakeLink(path, "../../Targets/target folder");
        break;
      case Shape::DanglingLink:
        MakeLink(path, "nowhere \xfe/\n");
        break;
    }
    return path;
  }

  QStringList HomeListing() const { return testing_support::HomeListing(tree_.Path(QStringLiteral("home"))); }

  const QByteArray root_ = QFile::encodeName(tree_.Root());
  const QByteArray home_ = root_ + "/home";
  const QByteArray trash_ = home_ + "/.local/share/Trash";
};

TEST_F(TrashMatrixTest, EachItemGoesToTheTrashAndComesBackByteForByte) {
  MakeFolder(home_ + "/Matrix");
  MakeFolder(home_ + "/Targets");
  MakeFile(home_ + "/Targets/target file", "the target");
  MakeFolder(home_ + "/Targets/target folder");
  MakeFile(home_ + "/Targets/target folder/inside", "inside");
  std::vector<QByteArray> paths;
  for (const Case& c : kCases) paths.push_back(Write(static_cast<int>(paths.size()), c));
  ASSERT_FALSE(HasFailure());

  window_test::FreshWindow window;
  window_test::ScopedRunBody body([&](Thread1& t) {
    std::vector<std::pair<platform::FolderItem, const char*>> items;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      items.emplace_back(*platform::FolderItem::FromNativeBytes(paths[i]), KindOf(kCases[i].shape));
    }
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Matrix"), items);
  });
  ASSERT_TRUE(toolbar_test::ClickAndWait(*window, toolbar_test::kAuto));
  ASSERT_EQ(window->Listbox1()->ListCount(), static_cast<int>(paths.size()) + 1);

  const QStringList before = HomeListing();
  dialogs_->QueueAnswer(platform::DialogButton::Action);
  ASSERT_TRUE(toolbar_test::ClickAndWait(*window, toolbar_test::kDelete));
  EXPECT_TRUE(dialogs_->Messages().empty()) << dialogs_->Messages().front().toStdString();

  // Each item left its place, as itself (a link as the link), and everything else stayed.
  QStringList untouched;
  for (const QString& line : before) {
    const bool moved = std::any_of(paths.begin(), paths.end(), [&](const QByteArray& path) {
      const QString item = testing_support::PrintableBytes(QByteArrayView(path).sliced(home_.size()));
      return line.startsWith(item + QLatin1Char('\t')) || line.startsWith(item + QLatin1Char('/'));
    });
    if (!moved) untouched.append(line);
  }
  EXPECT_EQ(HomeListing(), untouched);

  // The Trash holds one entry for each, under the path it came from.
  const std::vector<Trashed> trashed = ReadTrash(trash_);
  ASSERT_EQ(trashed.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(Printable(kCases[i].name));
    const auto entry =
        std::find_if(trashed.begin(), trashed.end(), [&](const Trashed& each) { return each.original == paths[i]; });
    ASSERT_NE(entry, trashed.end());
    EXPECT_TRUE(Lexists(entry->stored));
    const QByteArray folder = paths[i].left(paths[i].lastIndexOf('/'));
    if (platform::ValidUtf8Prefix(paths[i]) == paths[i].size()) {
      RestoreWithTool(folder, paths[i]);
    } else {
      RestoreByLayout(*entry);
    }
  }

  EXPECT_EQ(HomeListing(), before);
  EXPECT_TRUE(EntryNames(trash_ + "/info").isEmpty());
  EXPECT_TRUE(EntryNames(trash_ + "/files").isEmpty());
}

}  // namespace
