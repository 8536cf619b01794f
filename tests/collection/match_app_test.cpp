// The application tests on real folders: packages by their PkgInfo, folders that hold an application one
// level down, the name-and-maker test and the bundle-identifier test.

#include <gtest/gtest.h>

#include "collection/Thread1.h"
#include "support/HomeFixture.h"

namespace {

using testing_support::HomeFixture;

struct MatchCase {
  const char* item;  // under Applications
  const char* name;
  const char* type;
  qint64 kind;
  bool expected;
};

// Codes and Info.plists of the items the cases ask about.
class MatchFixture {
 public:
  MatchFixture() {
    const QByteArray pkg = "APPLqZw1";
    const QByteArray maker = HomeFixture::InfoPlist("com.TAVONSoftwareJP.Pellidore");
    const QByteArray otherCase = HomeFixture::InfoPlist("com.example.pellidore", "Tavon Software");
    const QByteArray identifier = HomeFixture::InfoPlist("com.TAVONSoftwareJP.Glimmet", "Someone Else");
    const QByteArray dashes = HomeFixture::InfoPlist("APPL----", "Someone Else");
    home_.Package(QStringLiteral("Applications/Editor.app"), &pkg, nullptr);
    home_.Package(QStringLiteral("Applications/NoPkgInfo.app"), nullptr, nullptr);
    home_.Package(QStringLiteral("Applications/Suite/Editor.app"), &pkg, nullptr);
    home_.Package(QStringLiteral("Applications/Deep/Bin/Editor.app"), &pkg, nullptr);
    home_.Package(QStringLiteral("Applications/HiddenInside/.Editor.app"), &pkg, nullptr);
    home_.Package(QStringLiteral("Applications/Pellidore II.app"), nullptr, &maker);
    home_.Package(QStringLiteral("Applications/Pellidore Lite.app"), nullptr, &otherCase);
    home_.Package(QStringLiteral("Applications/Swapline.app"), nullptr, &maker);
    home_.Package(QStringLiteral("Applications/Whatever"), nullptr, &identifier);
    home_.Package(QStringLiteral("Applications/Dashes.app"), nullptr, &dashes);
    home_.File(QStringLiteral("Applications/Classic/readme"), "text");
    codes_ = home_.ClassicFile(QStringLiteral("Applications/Classic/Editor"), "APPL", "qZw1") &&
             home_.ClassicFile(QStringLiteral("Applications/Editor File.app"), "APPL", "qZw1");
  }

  bool Codes() const { return codes_; }
  platform::FolderItem Item(const char* relative) const {
    return home_.Item(QStringLiteral("Applications/") + QString::fromUtf8(relative));
  }

 private:
  testing_support::TempTree tree_;
  HomeFixture home_{tree_};
  bool codes_ = false;
};

const MatchCase kCases[] = {
    // A package by the first line of its PkgInfo, without regard to case; every kind but 2 takes this road.
    {"Editor.app", "", "APPLqZw1", 1, true},
    {"Editor.app", "", "applqzw1", 1, true},
    {"Editor.app", "", "APPLqZw1", 0, true},
    {"Editor.app", "", "APPLqZw1", 3, true},
    {"Editor.app", "", "APPLqZw2", 1, false},
    {"NoPkgInfo.app", "", "APPLqZw1", 1, false},
    // A folder by an application directly inside it, hidden or not; never two levels down.
    {"Suite", "", "APPLqZw1", 1, true},
    {"Deep", "", "APPLqZw1", 1, false},
    {"HiddenInside", "", "APPLqZw1", 1, true},
    // Name and maker: the maker's name byte for byte, the name without regard to case.
    {"Pellidore II.app", "pellidore", "APPL----", 1, true},
    {"Pellidore Lite.app", "Pellidore", "APPL----", 1, false},
    {"Swapline.app", "Pellidore", "APPL----", 1, false},
    {"Pellidore II.app", "", "APPL----", 1, false},
    // Kind 2: only the Info.plist's string element decides, also for the type "APPL----".
    {"Whatever", "", "com.TAVONSoftwareJP.Glimmet", 2, true},
    {"Whatever", "", "com.tavonsoftwarejp.glimmet", 2, false},
    {"Dashes.app", "", "APPL----", 2, true},
    {"Editor.app", "", "APPLqZw1", 2, false},
};

TEST(MatchAppTest, EachRoadOfTheApplicationTest) {
  MatchFixture f;
  const auto worker = std::make_shared<Thread1>();
  for (const MatchCase& c : kCases) {
    SCOPED_TRACE(std::string(c.item) + " / " + c.type + " / kind " + std::to_string(c.kind));
    EXPECT_EQ(worker->MatchApp(f.Item(c.item), QString::fromUtf8(c.name), QString::fromUtf8(c.type), c.kind),
              c.expected);
  }
}

TEST(MatchAppTest, ClassicApplicationFilesCountOnlyInsideAFolder) {
  MatchFixture f;
  if (!f.Codes()) GTEST_SKIP() << "the file system keeps no FinderInfo attribute";
  const auto worker = std::make_shared<Thread1>();
  EXPECT_TRUE(worker->MatchApp(f.Item("Classic"), {}, QStringLiteral("APPLqZw1"), 1));
  EXPECT_FALSE(worker->MatchApp(f.Item("Classic/Editor"), {}, QStringLiteral("APPLqZw1"), 1));
  // A file named like a package is no package: its type code is not "fold".
  EXPECT_FALSE(worker->MatchApp(f.Item("Editor File.app"), {}, QStringLiteral("APPLqZw1"), 1));
  EXPECT_TRUE(worker->MatchAppF(f.Item("Editor File.app"), QStringLiteral("APPLqZw1")));
}

}  // namespace
