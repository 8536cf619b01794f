/*
 * Tests how Globals turns a product version string into a number and raises the process-wide
 * gBigSur and gTahoe flags. The VersionFlags fixture clears both flags before and after each of
 * its tests, because once a flag is raised it stays raised.
 */
#include <gtest/gtest.h>

#include "shared/Globals.h"

namespace {

struct VersionCase {
  const char* text;
  int number;
  bool bigSur;
  bool tahoe;
};

class VersionFlags : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Globals::gBigSur = false;
    Globals::gTahoe = false;
  }
};

// Runs outside the fixture, so it checks the state that gChkOSVer leaves on this system.
TEST(ModuleState, StartsEmptyAndFalse) {
  EXPECT_TRUE(Globals::gItem.empty());
  EXPECT_FALSE(Globals::gBigSur);
  EXPECT_FALSE(Globals::gTahoe);
  // This system has no product version of that desktop, so the flags stay down.
  Globals::gChkOSVer();
  EXPECT_FALSE(Globals::gBigSur);
  EXPECT_FALSE(Globals::gTahoe);
}

TEST_F(VersionFlags, FollowMajorTimesHundredPlusMinor) {
  // The number is major times 100 plus minor, so 10.16 gives 1016. Digits are read up to the first
  // other character, so 11abc.2z gives 1102. Text with no digits gives 0. gBigSur is raised from
  // 1016 upward and gTahoe from 2600 upward.
  const VersionCase cases[] = {
      {"10.15.7", 1015, false, false}, {"10.16", 1016, true, false}, {"11.0.1", 1100, true, false},
      {"15.6", 1506, true, false},     {"26.0", 2600, true, true},   {"26", 2600, true, true},
      {"", 0, false, false},           {"x.y", 0, false, false},     {"25.99", 2599, true, false},
      {"11abc.2z", 1102, true, false}, {"10.9", 1009, false, false}, {"27.0.1", 2700, true, true},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, because a flag raised by an earlier case would not drop again.
    Reset();
    EXPECT_EQ(Globals::gOSVersionNumber(QLatin1String(c.text)), c.number);
    Globals::gChkOSVerText(QLatin1String(c.text));
    EXPECT_EQ(Globals::gBigSur, c.bigSur);
    EXPECT_EQ(Globals::gTahoe, c.tahoe);
  }
  // Leading zeros are no digits of a long number.
  EXPECT_EQ(Globals::gOSVersionNumber(QStringLiteral("0000000026.0000016")), 2616);
}

TEST_F(VersionFlags, AreNeverLoweredAgain) {
  Globals::gChkOSVerText(QStringLiteral("26.0"));
  Globals::gChkOSVerText(QStringLiteral("10.15"));
  EXPECT_TRUE(Globals::gBigSur);
  EXPECT_TRUE(Globals::gTahoe);
}

}  // namespace
