// The removal guard judges where an item really lies, whatever path it is given: "." and ".." climb to the
// folder they name (also from where a link leads), the folders above are resolved, and the item itself is
// judged as the link when it is one. The window's lookups and its register ask that one guard.

#include <gtest/gtest.h>

#include <QFile>

#include "WindowTestSupport.h"
#include "mainwindow/RemovalGuard.h"
#include "support/TempTree.h"

namespace {

using platform::FolderItem;

class RemovalGuardTest : public ::testing::Test {
 protected:
  RemovalGuardTest() : home_(tree_) {
    for (const char* folder : {"home/Documents/x/deep", "home/Library/Preferences/p", "home/Applications/dir",
                               "home/Library/Application Support/Product"}) {
      tree_.Folder(QString::fromUtf8(folder));
    }
    tree_.Link(QStringLiteral("home/Applications/toDeep"), tree_.Path(QStringLiteral("home/Documents/x/deep")));
    tree_.Link(QStringLiteral("home/Applications/dir/toPrefs"), tree_.Path(QStringLiteral("home/Library/Preferences")));
    tree_.Link(QStringLiteral("home/Documents/toHome"), tree_.Path(QStringLiteral("home")));
  }

  QByteArray Home(const char* relative) const {
    return QFile::encodeName(tree_.Path(QStringLiteral("home/"))) + relative;
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  window_test::ScopedBundle bundle_;
};

TEST_F(RemovalGuardTest, JudgesTheResolvedLocationOfAnyPath) {
  const RemovalGuard guard;
  const struct {
    QByteArray path;
    bool covered;
  } cases[] = {
      {Home("Documents/x/.."), true},     // Documents
      {Home("Documents/x/../.."), true},  // the home folder
      {Home("Library/Preferences/p/.."), true},
      {Home("Documents/x/../"), true},
      {Home("Documents/x/deep/../../x/.."), true},
      {Home("Documents/missing/.."), true},  // cannot be resolved
      {Home("Documents/./x/./."), false},    // x itself
      {Home("Documents/x/deep/.."), false},  // x
      {Home("Library/Application Support/Product"), false},
      // Through a link ".." leads on from the target for the system, from the link for a tool that folds text.
      {Home("Applications/toDeep/.."), true},        // x for the one, Applications for the other
      {Home("Applications/dir/toPrefs/.."), true},   // Library for the one, dir for the other
      {Home("Applications/toDeep/../deep"), false},  // x/deep and Applications/deep
      // A link is judged as the link, which is what the removal moves.
      {Home("Documents/toHome"), false},
      {Home("Documents/toHome/Documents"), true},
      {"Documents", true},
      {"", true},
      {"/", true},
      {"//", true},
      {"/.", true},
      {"/..", true},
  };
  for (const auto& c : cases) EXPECT_EQ(guard.Covers(c.path), c.covered) << c.path.toStdString();
}

// What the lookups ask before they register is what the register answers, and case never makes one item
// two: "Ä" and "ä" name one item as "A" and "a" do.
TEST_F(RemovalGuardTest, TheRegisterAsksTheGuardAndFoldsCase) {
  window_test::FreshWindow window;
  const FolderItem documents = tree_.Item(QStringLiteral("home/Documents"));
  const FolderItem product = tree_.Item(QStringLiteral("home/Library/Application Support/Product"));
  EXPECT_TRUE(window->IsProtected(documents));
  EXPECT_EQ(window->AddFIlist(documents, QStringLiteral("DD")), QString());
  EXPECT_FALSE(window->IsProtected(product));

  const FolderItem upper = tree_.Item(QStringLiteral("home/Library/Preferences/Ärger Ω.plist"));
  const FolderItem lower = tree_.Item(QStringLiteral("home/Library/Preferences/ärger ω.plist"));
  EXPECT_EQ(window->AddFIlist(upper, QStringLiteral("PL")), QStringLiteral("0:"));
  EXPECT_EQ(window->AddFIlist(lower, QStringLiteral("PL")), QString());
  EXPECT_EQ(window->AddFIlist(product, QStringLiteral("AS")), QStringLiteral("1:"));
  ASSERT_EQ(window->pFI.size(), 2u);

  // Emptied by the window, the register starts again; entries put there directly count as registered.
  window->pFI.clear();
  EXPECT_EQ(window->AddFIlist(product, QStringLiteral("AS")), QStringLiteral("0:"));
  window->pFI.push_back(window->pFI.front());
  window->pFI.front().SetValue(QStringLiteral("item"), lower);
  EXPECT_EQ(window->AddFIlist(upper, QStringLiteral("PL")), QString());
  EXPECT_EQ(window->AddFIlist(product, QStringLiteral("AS")), QString());
  EXPECT_EQ(window->pFI.size(), 2u);
}

}  // namespace
