#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "application/AboutPanel.h"
#include "application/App.h"
#include "application/MenuBar1.h"
#include "application/Startup.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/HangLimit.h"

namespace {

// Runs check once the panel is shown modally, then lets end end the display; a panel still shown after the
// hang limit is hidden so a failed check cannot hang the test. Answers how often check ran.
int WhileShown(const std::function<void()>& show, const std::function<void(AboutPanel&)>& check,
               const std::function<void(AboutPanel&)>& end) {
  int checks = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!AboutPanel::Exists() || !AboutPanel::Instance().IsModalShowing()) return;
    ++checks;
    check(AboutPanel::Instance());
    end(AboutPanel::Instance());
  });
  poll.start(5);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (AboutPanel::Exists()) AboutPanel::Instance().Hide();
  });
  guard.start(testing_support::kHangLimitMs);
  show();
  EXPECT_TRUE(guard.isActive()) << "the panel did not end by itself";
  EXPECT_FALSE(AboutPanel::Exists());
  return checks;
}

// Chooses the About item as the menu or a screen reader does, then lets the event loop run briefly.
void ChooseAbout(int times = 1) {
  for (int i = 0; i < times; ++i) {
    MenuBar1::Instance().Find(QStringLiteral("ApplicationAbout"))->NativeAction()->trigger();
    EXPECT_FALSE(AboutPanel::Exists()) << "the command waited for the panel";
  }
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The label shows its whole text, measured with the font it draws with: no ellipsis, the line within the width
// and within the height, or the wrapped block within the frame.
void ExpectShownWhole(const platform::WindowLabel& label) {
  const QLabel* native = label.NativeHandle();
  const QString text = label.Text();
  EXPECT_EQ(label.DisplayedText(), text);
  EXPECT_FALSE(label.DisplayedText().contains(QChar(0x2026))) << text.toStdString();
  const QFontMetrics metrics(native->font());
  const QRect frame = native->contentsRect();
  if (native->wordWrap()) {
    // The line feed that ends the about text starts no line that shows.
    QString lines = text;
    while (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
    const QRect block = metrics.boundingRect(frame, static_cast<int>(native->alignment()) | Qt::TextWordWrap, lines);
    EXPECT_LE(block.width(), frame.width()) << text.toStdString();
    EXPECT_LE(block.height(), frame.height()) << text.toStdString();
  } else {
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_LE(metrics.horizontalAdvance(text), frame.width()) << text.toStdString();
    EXPECT_LE(metrics.height(), frame.height()) << text.toStdString();
    EXPECT_LE(metrics.size(Qt::TextSingleLine, text).height(), frame.height()) << text.toStdString();
  }
}

// The size given is the largest the label draws at: a smaller one only where the text would not fit.
void ExpectLabel(platform::WindowLabel& label, QRect frame, int pixels, bool italic, bool enabled) {
  const QLabel* native = label.NativeHandle();
  EXPECT_EQ(native->geometry(), frame);
  EXPECT_GE(native->font().pixelSize(), 1);
  EXPECT_LE(native->font().pixelSize(), pixels);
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
  for (platform::WindowLabel* label :
       {&panel.StaticText3(), &panel.StaticText4(), &panel.StaticText1(), &panel.StaticText2()}) {
    ExpectShownWhole(*label);
  }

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

QList<QAccessibleInterface*> Descendants(QAccessibleInterface* node) {
  QList<QAccessibleInterface*> found;
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    found << child << Descendants(child);
  }
  return found;
}

}  // namespace

TEST(AboutPanelTest, AClickOnItsBackgroundOrOnALabelEndsTheModalDisplay) {
  App app;
  const auto show = [&] { app.ShowAboutPanel(); };
  WhileShown(show, CheckPanel, [](AboutPanel& panel) { PressAt(panel, QPoint(5, 5)); });
  // The second display makes a new panel with the same texts.
  WhileShown(show, CheckPanel, [](AboutPanel& panel) { PressAt(panel, QPoint(200, 120)); });
}

// The command returns before the panel opens, so whoever chose it (a screen reader's action call too) is
// not held while the panel is shown; the panel then opens from the event loop.
TEST(AboutPanelTest, TheAboutCommandReturnsFirstThenShowsItAndItsCloseButtonEndsIt) {
  App app;
  app.SetMenuBar(&MenuBar1::Instance());
  Startup::ApplicationAddMenuHandlers(app);
  EXPECT_EQ(WhileShown([] { ChooseAbout(); }, CheckPanel, [](AboutPanel& panel) { panel.NativeHandle()->close(); }), 1);
  // Chosen twice before the panel opened, it opens once, not a second time inside the first one's display.
  EXPECT_EQ(WhileShown([] { ChooseAbout(2); }, CheckPanel, [](AboutPanel& panel) { PressAt(panel, QPoint(5, 5)); }), 1);
}

TEST(AboutPanelTest, EscapeReturnAndEnterEndTheDisplay) {
  App app;
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    WhileShown([&] { app.ShowAboutPanel(); }, CheckPanel,
               [key](AboutPanel& panel) { QTest::keyClick(panel.NativeHandle(), key); });
  }
}

TEST(AboutPanelTest, AssistiveTechnologySeesANamedDialog) {
  App app;
  WhileShown([&] { app.ShowAboutPanel(); },
             [](AboutPanel& panel) {
               QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(panel.NativeHandle());
               ASSERT_NE(accessible, nullptr);
               EXPECT_EQ(accessible->role(), QAccessible::Dialog);
               EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("TAVON アンインストーラーについて"));
               // A screen reader reads a dialog's description as it opens: every text of the panel, top to bottom,
               // a line each.
               QStringList expected{panel.StaticText3().Text(), panel.StaticText4().Text(), panel.StaticText1().Text()};
               for (const QString& line : panel.StaticText2().Text().split(QLatin1Char('\n'))) {
                 if (!line.isEmpty()) expected << line;
               }
               EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(),
                         expected.join(QLatin1Char('\n')).toStdString());
               EXPECT_TRUE(expected.contains(QStringLiteral("Ver. 1.0b10")));
               // Its texts are still labels below it, each saying that it belongs to the panel, so that a reader
               // takes them for what the description says rather than for loose labels of their own.
               QStringList labels;
               for (QAccessibleInterface* node : Descendants(accessible)) {
                 if (node->role() != QAccessible::StaticText) continue;
                 labels << node->text(QAccessible::Name);
                 const auto relations = node->relations(QAccessible::Labelled);
                 EXPECT_EQ(relations.size(), 1) << node->text(QAccessible::Name).toStdString();
                 EXPECT_TRUE(!relations.isEmpty() && relations.front().first == accessible);
               }
               labels.sort();
               QStringList shown{panel.StaticText1().Text(), panel.StaticText2().Text(), panel.StaticText3().Text(),
                                 panel.StaticText4().Text()};
               shown.sort();
               EXPECT_EQ(labels, shown);
             },
             [](AboutPanel& panel) { panel.Hide(); });
}

// The title shows whole with the Japanese face the program draws with, however large that face sets it.
TEST(AboutPanelTest, TheTitleShowsWholeInTheFontTheProgramUses) {
  platform::PreferJapaneseFont();
  App app;
  WhileShown([&] { app.ShowAboutPanel(); },
             [](AboutPanel& panel) {
               CheckPanel(panel);
               RecordProperty("titlePixels", panel.StaticText3().NativeHandle()->font().pixelSize());
             },
             [](AboutPanel& panel) { panel.Hide(); });
}

// Shown on its own, the panel is still the main window's dialog for the desktop, and when it goes the main
// window takes the focus again.
TEST(AboutPanelTest, TheMainWindowHasTheFocusAgainAfterThePanel) {
  App app;
  app.SetMenuBar(&MenuBar1::Instance());
  Startup::ApplicationAddMenuHandlers(app);
  platform::Window main;
  app.SetMainWindow(&main);
  main.Show();
  QWidget* mainNative = main.NativeHandle();
  mainNative->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(mainNative, testing_support::kHangLimitMs));

  // While shown, the desktop knows it as the main window's dialog.
  const auto panelActive = [mainNative](AboutPanel& panel) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel.NativeHandle(), testing_support::kHangLimitMs));
    EXPECT_EQ(panel.NativeHandle()->windowHandle()->transientParent(), mainNative->windowHandle());
  };
  const std::function<void(AboutPanel&)> endings[] = {
      [](AboutPanel& panel) { panel.NativeHandle()->close(); },
      [](AboutPanel& panel) { PressAt(panel, QPoint(5, 5)); },
      [](AboutPanel& panel) { QTest::keyClick(panel.NativeHandle(), Qt::Key_Escape); },
  };
  for (const auto& end : endings) {
    EXPECT_EQ(WhileShown([] { ChooseAbout(); }, panelActive, end), 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(mainNative, testing_support::kHangLimitMs));
    EXPECT_EQ(QApplication::activeWindow(), mainNative);
  }
  app.SetMainWindow(nullptr);
}
