#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

// A line too long for the label ends in an ellipsis after whole characters, and only then.
TEST(LabelTest, ALongSingleLineEndsInAnEllipsisBetweenCharacters) {
  platform::Window window;
  window.SetSize(300, 100);
  platform::Label label(window, 10, 10, 120, 20);
  const QString shortText = QStringLiteral("検索中");
  const QString longText =
      QStringLiteral("検索中：/home/ユーザー/書類/𠮷野家の領収書/とても長いフォルダの名前/さらに奥");
  label.SetText(shortText);
  EXPECT_EQ(label.DisplayedText(), shortText);

  label.SetText(longText);
  EXPECT_EQ(label.Text(), longText);
  const QString shown = label.DisplayedText();
  ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  const QString kept = shown.chopped(1);
  EXPECT_TRUE(longText.startsWith(kept));
  EXPECT_FALSE(kept.isEmpty());
  EXPECT_FALSE(kept.back().isHighSurrogate());
  EXPECT_LE(QFontMetrics(label.NativeHandle()->font()).horizontalAdvance(shown),
            label.NativeHandle()->contentsRect().width());

  // Wider, the whole text shows again; a multi-line label wraps instead of cutting.
  label.NativeHandle()->resize(4000, 20);
  EXPECT_EQ(label.DisplayedText(), longText);
  label.NativeHandle()->resize(120, 80);
  label.SetMultiline(true);
  EXPECT_EQ(label.DisplayedText(), longText);
}

// What a screen reader reads of the status line is its whole text, not the shortened one drawn.
TEST(LabelTest, AScreenReaderGetsTheWholeText) {
  platform::Window window;
  platform::Label label(window, 10, 10, 40, 20);
  const QString text = QStringLiteral("３件の項目をゴミ箱に入れました");
  label.SetText(text);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label.NativeHandle());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->text(QAccessible::Name), text);
  EXPECT_NE(label.DisplayedText(), text);
}

}  // namespace
