#include <gtest/gtest.h>

#include <QFile>

#include "collection/Thread1.h"
#include "mainwindow/WindowTestSupport.h"
#include "platform/system/Bundle.h"
#include "shared/Globals.h"
#include "support/HangLimit.h"
#include "support/TempTree.h"

using testing_support::TempTree;
using namespace std::chrono_literals;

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
  for (const QByteArray& body :
       {QByteArray("printf /a; exit 1"), QByteArray("exit 0"), QByteArray("printf relative/x"),
        QByteArray(R"(printf '/a\000b')"), QByteArray(R"(printf '/a\\')"), QByteArray("kill -KILL $$")}) {
    FakeResolver(kInBundle, body);
    EXPECT_EQ(Globals::gAbsPath_ex("/stored"), QString()) << body.constData();
  }
}

TEST_F(ResolverTest, AResolverStillRunningAtTheLimitIsKilledAndAnswersNothing) {
  // It has written its answer but not ended. The limit must come after it has started and said so; a loaded
  // machine may not get that far in time, and then gets a longer limit.
  FakeResolver(kInBundle, R"(printf /a; echo $$ >"$0.pid"; exec sleep 60)");
  QFile pid(tree.Path(kInBundle + QStringLiteral(".pid")));
  for (auto limit = 300ms; limit <= 40s && !pid.exists(); limit *= 2) {
    Globals::SetResolverTimeLimitForTesting(limit);
    EXPECT_EQ(Globals::gAbsPath_ex("/stored"), QString());
  }
  Globals::SetResolverTimeLimitForTesting(testing_support::kHangLimit);
  ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
  const QString resolver = QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.readAll().trimmed()));
  EXPECT_TRUE(window_test::WaitFor([&] {
    QFile stat(resolver);
    return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
  }));
}

// Every call starts the resolver, in a collection run as outside one, and takes what it answers then: a folder
// that appears between two calls for the same stored value is found by the second.
TEST_F(ResolverTest, EveryCallStartsTheResolverAndTakesItsAnswerOfThatMoment) {
  FakeResolver(kInBundle, R"(printf '%s\n' "$1" >>"$0.starts"; [ -e "$0.made" ] && printf /a/b; [ -e "$0.made" ])");
  const auto starts = [&] {
    QFile file(tree.Path(kInBundle + QStringLiteral(".starts")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const auto make = [&] { tree.File(kInBundle + QStringLiteral(".made")); };

  window_test::FreshWindow window;
  QStringList answers;
  const window_test::ScopedRunBody body([&](Thread1&) {
    for (const QByteArray value : {"/a", "/x", "/a"}) answers.append(Globals::gAbsPath_ex(value));
    make();
    for (const QByteArray value : {"/a", "/a"}) answers.append(Globals::gAbsPath_ex(value));
  });
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = window.Get();
  worker->Run();
  worker->Join();
  EXPECT_EQ(answers, QStringList({QString(), QString(), QString(), QStringLiteral("/a/b"), QStringLiteral("/a/b")}));
  EXPECT_EQ(starts(), "2f61\n2f78\n2f61\n2f61\n2f61\n");

  EXPECT_EQ(Globals::gAbsPath_ex("/a"), QStringLiteral("/a/b"));
  EXPECT_EQ(Globals::gAbsPath_ex("/a"), QStringLiteral("/a/b"));
  EXPECT_TRUE(starts().endsWith("2f61\n2f61\n2f61\n2f61\n"));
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
      {"/a//c//", "/a/c"},
      {"/a/./b/../c//", ""},  // a "." or ".." is climbed from a link's target, so it is never folded by text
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
