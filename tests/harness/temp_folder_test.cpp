#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>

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

// The soft limit on open files lowered to a few more than are open now, for the life of the object.
class ScopedFileLimit {
 public:
  explicit ScopedFileLimit(rlim_t spare) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = 0;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
      lowered.rlim_cur = std::max<rlim_t>(lowered.rlim_cur, fd.toULong() + 1);
    lowered.rlim_cur += spare;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  ScopedFileLimit(const ScopedFileLimit&) = delete;
  ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

 private:
  rlimit saved_{};
};

// A chain of folders deeper than any path reaches, and with more levels than the process may hold files open,
// goes whole, its locked bottom and the link in it included.
TEST(TempFolderTest, AChainDeeperThanPathsAndOpenFilesGoes) {
  constexpr int kLevels = 400;
  const QByteArray name(20, 'd');
  const TempTree outside;
  const QByteArray kept = QFile::encodeName(outside.File(QStringLiteral("kept"), "x"));
  QByteArray root;
  {
    const TempTree tree;
    root = QFile::encodeName(tree.Root());
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kLevels && fd >= 0; ++level) {
      ASSERT_EQ(::mkdirat(fd, name.constData(), 0700), 0);
      const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::symlinkat(QFile::encodeName(outside.Root()).constData(), fd, "outside"), 0);
    ::fchmod(fd, 0);
    ::close(fd);
    const ScopedFileLimit limit(16);
    EXPECT_TRUE(testing_support::RemoveTree(root));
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
