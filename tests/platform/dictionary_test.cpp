// Records past the keys they keep in place: every key still found, removed and replaced; copies that do not
// share changes; values of every kind read back as they went in.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <vector>

#include "platform/system/Dictionary.h"

namespace {

QString Key(int i) { return QStringLiteral("key") + QString::number(i); }

TEST(DictionaryRecordTest, ManyKeysSurviveRemovalReplacementCopyAndMove) {
  platform::Dictionary d;
  for (int i = 0; i < 10; ++i) d.SetValue(Key(i), qint64{i});
  ASSERT_EQ(d.Count(), 10);
  // From the middle of those in place, from those past them, and the last one.
  for (const int i : {2, 8, 9, 0}) d.Remove(Key(i).toUpper());
  d.Remove(QStringLiteral("absent"));
  d.SetValue(QStringLiteral("KEY5"), QStringLiteral("five"));
  d.SetValue(Key(10), true);

  platform::Dictionary copy = d;
  copy.SetValue(Key(1), qint64{-1});
  copy.Remove(Key(3));

  const auto expect = [](const platform::Dictionary& r, const std::vector<int>& numbers) {
    EXPECT_EQ(r.Count(), static_cast<int>(numbers.size()) + 2);
    for (int i = 0; i < 10; ++i) {
      const bool kept = std::find(numbers.begin(), numbers.end(), i) != numbers.end();
      EXPECT_EQ(r.HasKey(Key(i)), kept || i == 5) << i;
      if (kept) {
        EXPECT_EQ(r.Integer(Key(i), -99), i) << i;
      }
    }
    EXPECT_EQ(r.Text(Key(5)), QStringLiteral("five"));
    EXPECT_TRUE(r.Boolean(Key(10)));
  };
  expect(d, {1, 3, 4, 6, 7});
  EXPECT_EQ(copy.Integer(Key(1)), -1);
  EXPECT_FALSE(copy.HasKey(Key(3)));

  platform::Dictionary moved = std::move(d);
  expect(moved, {1, 3, 4, 6, 7});
  EXPECT_EQ(d.Count(), 0);  // NOLINT(bugprone-use-after-move): a record moved from is empty
  EXPECT_FALSE(d.HasKey(Key(1)));
}

TEST(DictionaryRecordTest, ItemsAndPicturesReadBackAsTheyWentIn) {
  const platform::FolderItem item = *platform::FolderItem::FromNativePath(QStringLiteral("/tmp/some/where"));
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  platform::Dictionary a;
  platform::Dictionary b;
  a.SetValue(QStringLiteral("item"), item);
  a.SetValue(QStringLiteral("Picture"), platform::Picture{image, {}});
  b.SetValue(QStringLiteral("Picture"), platform::Picture{{}, QStringLiteral("text-x-generic")});
  EXPECT_EQ(a.Item(QStringLiteral("ITEM"))->NativePath(), QStringLiteral("/tmp/some/where"));
  EXPECT_EQ(a.Image(QStringLiteral("picture"))->image, image);
  EXPECT_EQ(b.Image(QStringLiteral("Picture"))->themeIconName, QStringLiteral("text-x-generic"));
  EXPECT_TRUE(b.Image(QStringLiteral("Picture"))->image.isNull());
  EXPECT_TRUE(std::holds_alternative<platform::FolderItem>(a.Value(QStringLiteral("item"))));
  EXPECT_FALSE(a.Image(QStringLiteral("item")).has_value());
  EXPECT_FALSE(a.Item(QStringLiteral("Picture")).has_value());
}

}  // namespace
