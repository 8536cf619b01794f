#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLabel.h"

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

// Whether a single line fits a frame at a font: its advance within the width, its line (fallback faces
// included) within the height.
bool LineFits(const QString& line, QFont font, int pixels, const QSize& frame) {
  font.setPixelSize(pixels);
  const QFontMetrics metrics(font);
  const int height = std::max(metrics.height(), metrics.size(Qt::TextSingleLine, line).height());
  return metrics.horizontalAdvance(line) <= frame.width() && height <= frame.height();
}

// A fixed text is drawn whole at the largest pixel size, not above the one asked for, at which it fits.
TEST(LabelTest, AFixedTextIsDrawnWholeAtTheLargestSizeThatFits) {
  platform::PreferJapaneseFont();
  platform::Window window;
  window.SetSize(420, 260);
  const QString title = QStringLiteral("TAVON アンインストーラー");
  for (const QSize frame : {QSize(380, 50), QSize(200, 50), QSize(600, 20)}) {
    platform::WindowLabel label(window, 20, 25, frame.width(), frame.height());
    label.SetFontSize(32);
    label.SetItalic(true);
    label.SetFitsFixedText(true);
    label.SetText(title);
    const QFont font = label.NativeHandle()->font();
    const int pixels = font.pixelSize();
    EXPECT_TRUE(font.italic());
    EXPECT_LE(pixels, 32);
    EXPECT_TRUE(LineFits(title, font, pixels, frame)) << pixels;
    if (pixels < 32) {
      EXPECT_FALSE(LineFits(title, font, pixels + 1, frame)) << pixels;
    }
    EXPECT_EQ(label.DisplayedText(), title);
  }

  // The size follows the text: a short one is drawn at the size asked for.
  platform::WindowLabel label(window, 20, 25, 200, 50);
  label.SetFontSize(32);
  label.SetFitsFixedText(true);
  label.SetText(title);
  EXPECT_LT(label.NativeHandle()->font().pixelSize(), 32);
  label.SetText(QStringLiteral("TAVON"));
  EXPECT_EQ(label.NativeHandle()->font().pixelSize(), 32);
}

// A multi-line fixed text wraps, and its wrapped block fits the frame at the largest size that allows; the
// line feed that ends it starts no line that shows.
TEST(LabelTest, AMultiLineFixedTextFitsItsFrameWrapped) {
  platform::PreferJapaneseFont();
  platform::Window window;
  const QString lines = QStringLiteral(
      "TAVON Software が作成しました。\n\nE-mail: support@tavon-software.example\n\n"
      "Copyright © 2008-2025 TAVON Software. All rights reserved.");
  platform::WindowLabel label(window, 10, 10, 200, 60);
  label.SetFontSize(14);
  label.SetMultiline(true);
  label.SetFitsFixedText(true);
  label.SetText(lines + QLatin1Char('\n'));
  const QLabel* native = label.NativeHandle();
  const auto block = [&](int pixels) {
    QFont font = native->font();
    font.setPixelSize(pixels);
    return QFontMetrics(font).boundingRect(native->contentsRect(),
                                           static_cast<int>(native->alignment()) | Qt::TextWordWrap, lines);
  };
  const int pixels = native->font().pixelSize();
  EXPECT_LT(pixels, 14);
  EXPECT_LE(block(pixels).height(), 60);
  EXPECT_LE(block(pixels).width(), 200);
  EXPECT_TRUE(block(pixels + 1).height() > 60 || block(pixels + 1).width() > 200) << pixels;
  EXPECT_EQ(label.DisplayedText(), lines + QLatin1Char('\n'));
}

// A label whose text changes while the program runs keeps its size and ends a long line in an ellipsis.
TEST(LabelTest, WithoutTheFitALabelKeepsItsSize) {
  platform::Window window;
  platform::Label label(window, 10, 10, 120, 20);
  label.SetFontSize(12);
  label.SetText(QStringLiteral("検索中：/home/ユーザー/書類/とても長いフォルダの名前/さらに奥"));
  EXPECT_EQ(label.NativeHandle()->font().pixelSize(), 12);
  EXPECT_TRUE(label.DisplayedText().endsWith(QChar(0x2026)));
}

}  // namespace
