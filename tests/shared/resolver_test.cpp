#include <gtest/gtest.h>

#include <QFile>

#include "platform/system/Bundle.h"
#include "shared/Globals.h"
#include "support/TempTree.h"

using testing_support::TempTree;

namespace {

const QString kBundle = QStringLiteral("apps/TAVON Uninstaller.app");
const QString kInBundle = kBundle + QStringLiteral("/Contents/Applications/absCommand");
const QString kBeside = QStringLiteral("apps/absCommand");

// A bundle layout of its own, so the test decides which resolvers are there to be found.
class ResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetExecutableFileForTesting(tree.File(kBundle + QStringLiteral("/Contents/MacOS/tavon-uninstaller")));
  }
  void TearDown() override { platform::SetExecutableFileForTesting(std::nullopt); }

  // A resolver that writes its arguments, one a line, to <itself>.args and then runs body.
  void FakeResolver(const QString& relative, const QByteArray& body) {
    tree.Script(relative, "printf '%s\\n' \"$@\" >\"$0.args\"\n" + body + "\n");
  }
  QByteArray Recorded(const QString& relative) {
    QFile file(tree.Path(relative + QStringLiteral(".args")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not run>");
  }

  TempTree tree;
};

TEST_F(ResolverTest, TheResolverGetsEachByteAsTwoLowerCaseDigitsAndTheByteCount) {
  FakeResolver(kInBundle, R"(printf '%s' '/resolved\ path/\"q\"')");
  struct Case {
    QByteArray stored;
    QByteArray arguments;
  };
  for (const Case& c : {Case{"/A", "2f41\n2\n"}, Case{"日本", "e697a5e69cac\n6\n"}, Case{"\n\xff", "0aff\n2\n"}}) {
    EXPECT_EQ(Globals::gAbsPath_ex(c.stored), QStringLiteral("/resolved path/\"q\""));
    EXPECT_EQ(Recorded(kInBundle), c.arguments);
  }
}

TEST_F(ResolverTest, AnEmptyTextRunsNothing) {
  FakeResolver(kInBundle, "printf /x");
  EXPECT_EQ(Globals::gAbsPath_ex(QByteArray()), QString());
  EXPECT_EQ(Recorded(kInBundle), "<not run>");
}

TEST_F(ResolverTest, TheBundlesResolverComesBeforeTheOneBesideIt) {
  FakeResolver(kInBundle, "printf /in/bundle");
  FakeResolver(kBeside, "printf /beside");
  EXPECT_EQ(Globals::gAbsPath_ex("x:y"), QStringLiteral("/in/bundle"));
  EXPECT_EQ(Recorded(kBeside), "<not run>");

  QFile::remove(tree.Path(kInBundle));
  EXPECT_EQ(Globals::gAbsPath_ex("x:y"), QStringLiteral("/beside"));

  QFile::remove(tree.Path(kBeside));
  EXPECT_EQ(Globals::gAbsPath_ex("x:y"), QString());
}

TEST_F(ResolverTest, OnlyAnAbsolutePathFromAResolverThatSucceededCounts) {
  for (const QByteArray& body : {QByteArray("printf /a; exit 1"), QByteArray("exit 0"), QByteArray("printf relative/x"),
                                 QByteArray(R"(printf '/a\000b')"), QByteArray(R"(printf '/a\\')"),
                                 QByteArray("kill -KILL $$"), QByteArray("printf /a; exec sleep 60")}) {
    FakeResolver(kInBundle, body);
    EXPECT_EQ(Globals::gAbsPath_ex("/stored"), QString()) << body.constData();
  }
}

TEST_F(ResolverTest, TheOutputIsTakenWholeWithItsLineEnd) {
  FakeResolver(kInBundle, R"(printf '/a/b\n')");
  EXPECT_EQ(Globals::gAbsPath_ex("/a/b"), QStringLiteral("/a/b\n"));
}

TEST(RealResolverTest, StoredPathsOfEveryFormResolveToNativePaths) {
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  struct Case {
    QByteArray stored;
    QByteArray native;  // "" when it cannot be resolved
  };
  const Case cases[] = {
      {"/a/./b/../c//", "/a/c"},
      {"/it's \"x\" $y `z` (1) & [2]; ~/*?", "/it's \"x\" $y `z` (1) & [2]; ~/*?"},
      {"/x/\x83\x5c\x83\x7c", "/x/ソポ"},  // Mac Japanese, with "\" and "|" as second bytes
      {"file:///tmp/a%20b/%E6%97%A5", "/tmp/a b/日"},
      {"file://localhost/a/", "/a"},
      // No volume of these names is mounted here, and the test machine's root carries no label.
      {"Macintosh HD:Users:taro:書類:", ""},
      {"proc:self:environ", ""},
      {"http://host/a:b", ""},
      {"relative/x", ""},
      {"file://elsewhere/a", ""},
      {":a:b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::EncodeName(Globals::gAbsPath_ex(c.stored)), c.native) << c.stored.constData();
  }
  platform::SetExecutableFileForTesting(std::nullopt);
}

}  // namespace
