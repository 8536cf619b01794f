// The count before each pass: a folder changed since the last count is listed again, by this thread or another,
// with the wake-up ring and without it, for folders of few and of many children; the ring itself tells every
// wake-up of a descriptor and takes what it saw.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <thread>

#include "platform/system/CurrentListing.h"
#include "platform/system/WakeRing.h"
#include "support/TempTree.h"

namespace {

using testing_support::TempTree;

// The ring made unavailable, as on a system without it, for the life of the object.
class ScopedNoRing {
 public:
  ScopedNoRing() { platform::WakeRing::SetAvailableForTesting(false); }
  ~ScopedNoRing() { platform::WakeRing::SetAvailableForTesting(true); }
  ScopedNoRing(const ScopedNoRing&) = delete;
  ScopedNoRing& operator=(const ScopedNoRing&) = delete;
};

QString Child(int i) { return QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')); }

QString NameAt(const platform::CurrentListing& listing, int index) {
  const auto child = listing.ChildAt(index);
  return child ? child->Name() : QString();
}

TEST(CurrentListingTest, EachCountIsTheFoldersNumberOfChildrenAtThatMoment) {
  for (const bool ring : {true, false}) {
    for (const int children : {3, 80}) {
      SCOPED_TRACE(testing::Message() << (ring ? "with" : "without") << " the ring, " << children << " children");
      std::optional<ScopedNoRing> noRing;
      if (!ring) noRing.emplace();
      const TempTree tree;
      for (int i = 0; i < children; ++i) tree.Folder(QStringLiteral("f/") + Child(i));
      platform::CurrentListing listing(tree.Item(QStringLiteral("f")));
      EXPECT_EQ(listing.Count(), children);
      EXPECT_EQ(listing.Count(), children);

      // Changed by this thread between two counts.
      tree.File(QStringLiteral("f/zz new"));
      ASSERT_TRUE(QDir(tree.Path(QStringLiteral("f/") + Child(0))).removeRecursively());
      EXPECT_EQ(listing.Count(), children);
      EXPECT_EQ(NameAt(listing, 1), Child(1));
      EXPECT_EQ(NameAt(listing, children), QStringLiteral("zz new"));

      // Changed by another thread while this one waits, as a worker waits for its turn.
      std::thread([&] { tree.File(QStringLiteral("f/zz other")); }).join();
      EXPECT_EQ(listing.Count(), children + 1);
      EXPECT_EQ(NameAt(listing, children + 1), QStringLiteral("zz other"));

      // A renamed child is listed under its new name, and a child that became a file is one.
      ASSERT_TRUE(QDir().rename(tree.Path(QStringLiteral("f/") + Child(1)), tree.Path(QStringLiteral("f/a first"))));
      EXPECT_EQ(listing.Count(), children + 1);
      EXPECT_EQ(NameAt(listing, 1), QStringLiteral("a first"));
      ASSERT_TRUE(QDir(tree.Path(QStringLiteral("f/") + Child(2))).removeRecursively());
      tree.File(QStringLiteral("f/") + Child(2));
      EXPECT_EQ(listing.Count(), children + 1);
      EXPECT_EQ(NameAt(listing, 2), Child(2));
      EXPECT_FALSE(listing.ChildAt(2)->IsFolder());
    }
  }
}

TEST(CurrentListingTest, AFolderThatWentCountsAsEmptyAndOneMadeAgainIsReadAgain) {
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "with the ring" : "without it");
    std::optional<ScopedNoRing> noRing;
    if (!ring) noRing.emplace();
    const TempTree tree;
    for (int i = 0; i < 70; ++i) tree.Folder(QStringLiteral("f/") + Child(i));
    platform::CurrentListing listing(tree.Item(QStringLiteral("f")));
    EXPECT_EQ(listing.Count(), 70);
    ASSERT_TRUE(QDir(tree.Path(QStringLiteral("f"))).removeRecursively());
    EXPECT_EQ(listing.Count(), 0);
    tree.File(QStringLiteral("f/again"));
    EXPECT_EQ(listing.Count(), 1);
    EXPECT_EQ(NameAt(listing, 1), QStringLiteral("again"));
  }
}

TEST(WakeRingTest, TellsEveryWakeUpOfTheDescriptorUntilTaken) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  {
    platform::WakeRing ring(fds[0]);
    if (!ring.Armed()) GTEST_SKIP() << "the system offers no io_uring here";
    EXPECT_FALSE(ring.Woken());
    ASSERT_EQ(::write(fds[1], "a", 1), 1);
    EXPECT_TRUE(ring.Woken());
    ring.Take();
    EXPECT_FALSE(ring.Woken());
    // Still armed: a later write from another thread shows once this thread resumes.
    std::thread([&] { EXPECT_EQ(::write(fds[1], "b", 1), 1); }).join();
    EXPECT_TRUE(ring.Armed());
    EXPECT_TRUE(ring.Woken());
    ring.Take();
    EXPECT_FALSE(ring.Woken());
  }
  {
    // Data already waiting when the ring is made shows at once.
    platform::WakeRing ring(fds[0]);
    EXPECT_TRUE(ring.Woken());
  }
  {
    const ScopedNoRing noRing;
    platform::WakeRing ring(fds[0]);
    EXPECT_FALSE(ring.Armed());
    EXPECT_FALSE(ring.Woken());
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
