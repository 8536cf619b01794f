#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "support/TempTree.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempTree;

bool Exists(const QByteArray& path) {
  struct stat status;
  return ::lstat(path.constData(), &status) == 0;
}

// Whatever a test leaves in its temporary folder goes with it: names that are not UTF-8, folders it left
// unreadable or unwritable. A link in it is removed, not followed.
TEST(TempFolderTest, GoesWholeWhateverATestLeftInIt) {
  const TempTree outside;
  const QByteArray kept = QFile::encodeName(outside.File(QStringLiteral("folder/kept"), "x"));
  QByteArray root;
  {
    const TempTree tree;
    root = QFile::encodeName(tree.Root());
    const QByteArray odd = QFile::encodeName(tree.Folder(QStringLiteral("odd"))) + "/X\xff";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    const int file = ::open((odd + "/\xfe\xfd").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    tree.File(QStringLiteral("locked/inner/file"));
    tree.File(QStringLiteral("read-only/file"));
    tree.Link(QStringLiteral("read-only/outside"), outside.Path(QStringLiteral("folder")));
    ASSERT_EQ(::chmod((root + "/locked/inner").constData(), 0), 0);
    ASSERT_EQ(::chmod((root + "/locked").constData(), 0), 0);
    ASSERT_EQ(::chmod((root + "/read-only").constData(), 0500), 0);
  }
  EXPECT_FALSE(Exists(root)) << root.toStdString();
  EXPECT_TRUE(Exists(kept));
}

// A temporary folder that cannot be made stops the run, saying where: a fixture would otherwise go on from an
// empty root and make its home at "/home".
TEST(TempFolderDeathTest, AFolderThatCannotBeMadeStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TempTree outside;
  const QByteArray missing = QFile::encodeName(outside.Path(QStringLiteral("missing")));
  const auto fixture = [&] {
    const ScopedEnv tmp("TMPDIR", missing);
    const TempTree tree;
    std::exit(tree.Root().isEmpty() ? 2 : 0);
  };
  EXPECT_EXIT(fixture(), ::testing::ExitedWithCode(1), "cannot make a temporary folder in \".*/missing\"");
  EXPECT_FALSE(Exists(missing));
}

}  // namespace
