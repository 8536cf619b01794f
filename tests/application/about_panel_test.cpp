#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "application/AboutPanel.h"
#include "application/App.h"

namespace {

// Runs check while the panel is shown modally, then lets end end the display; a panel still shown after
// a few seconds is hidden so a failed check cannot hang the test.
void WhileShown(const std::function<void()>& show, const std::function<void(AboutPanel&)>& check,
                const std::function<void(AboutPanel&)>& end) {
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(AboutPanel::Exists());
    check(AboutPanel::Instance());
    end(AboutPanel::Instance());
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (AboutPanel::Exists()) AboutPanel::Instance().Hide();
  });
  guard.start(5000);
  show();
  EXPECT_TRUE(guard.isActive()) << "the panel did not end by itself";
  EXPECT_FALSE(AboutPanel::Exists());
}

void ExpectLabel(platform::WindowLabel& label, QRect frame, int pixels, bool italic, bool enabled) {
  const QLabel* native = label.NativeHandle();
  EXPECT_EQ(native->geometry(), frame);
  EXPECT_EQ(native->font().pixelSize(), pixels);
  EXPECT_EQ(native->font().italic(), italic);
  EXPECT_FALSE(native->font().bold());
  EXPECT_EQ(native->isEnabled(), enabled);
  EXPECT_TRUE(native->isVisible());
  EXPECT_TRUE(native->alignment() & Qt::AlignHCenter);
}

void CheckPanel(AboutPanel& panel) {
  EXPECT_TRUE(panel.IsModalShowing());
  EXPECT_EQ(QApplication::activeModalWidget(), panel.NativeHandle());
  EXPECT_EQ(panel.Title(), QString());
  const QWidget* native = panel.NativeHandle();
  EXPECT_EQ(native->minimumSize(), QSize(420, 260));
  EXPECT_EQ(native->maximumSize(), QSize(420, 260));
  EXPECT_TRUE(native->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(native->windowFlags() &
               (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint));

  ExpectLabel(panel.StaticText3(), QRect(20, 25, 380, 50), 32, true, true);
  ExpectLabel(panel.StaticText4(), QRect(140, 68, 140, 20), 10, true, false);
  ExpectLabel(panel.StaticText1(), QRect(160, 102, 100, 15), 12, false, true);
  ExpectLabel(panel.StaticText2(), QRect(40, 142, 340, 110), 10, false, true);
  EXPECT_EQ(panel.StaticText3().Text(), QStringLiteral("TAVON アンインストーラー"));
  EXPECT_EQ(panel.StaticText4().Text(), QStringLiteral("Universal Application"));
  EXPECT_EQ(panel.StaticText1().Text(), QStringLiteral("Ver. 1.0b10"));

  // Maker, e-mail, tool and rights lines, with an empty line between each two, each ended by a line feed.
  const QStringList lines = panel.StaticText2().Text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 8);
  for (int i : {0, 2, 4, 6}) EXPECT_FALSE(lines[i].isEmpty()) << i;
  for (int i : {1, 3, 5, 7}) EXPECT_TRUE(lines[i].isEmpty()) << i;
  EXPECT_TRUE(lines[6].contains(QStringLiteral("TAVON Software")));
}

void PressAt(AboutPanel& panel, QPoint inContent) {
  // Through the window, so the press finds its widget as a real one would.
  QWidget* content = panel.Content();
  const QPointF local = content->mapTo(panel.NativeHandle(), inContent);
  QMouseEvent press(QEvent::MouseButtonPress, local, content->mapToGlobal(QPointF(inContent)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(panel.NativeHandle()->windowHandle(), &press);
}

}  // namespace

TEST(AboutPanelTest, AClickOnItsBackgroundOrOnALabelEndsTheModalDisplay) {
  App app;
  const auto show = [&] { app.ShowAboutPanel(); };
  WhileShown(show, CheckPanel, [](AboutPanel& panel) { PressAt(panel, QPoint(5, 5)); });
  // The second display makes a new panel with the same texts.
  WhileShown(show, CheckPanel, [](AboutPanel& panel) { PressAt(panel, QPoint(200, 120)); });
}

TEST(AboutPanelTest, TheAboutCommandShowsItAndItsCloseButtonEndsIt) {
  App app;
  WhileShown([&] { EXPECT_TRUE(app.ApplicationAbout_Action()); }, CheckPanel,
             [](AboutPanel& panel) { panel.NativeHandle()->close(); });
}
