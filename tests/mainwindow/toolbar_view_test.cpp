// The toolbar as it is drawn: pictures in the text colour, the display modes, the overflow menu of a narrow
// window, and the customisation dialog.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "ToolbarTestSupport.h"
#include "platform/toolbar/ToolbarCustomize.h"

namespace {

using namespace toolbar_test;

QStringList Texts(const QListWidget* list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
  return texts;
}

// The colour of the first opaque pixel of an icon.
QColor InkOf(const QIcon& icon, QIcon::Mode mode) {
  const QImage image = icon.pixmap(QSize(24, 24), mode).toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).alpha() == 255) return image.pixelColor(x, y);
    }
  }
  return {};
}

QAccessibleInterface* AccessibleOf(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face != nullptr && face->actionInterface() != nullptr ? face : nullptr;
}

// Runs `inside` from within the menu's own event loop once it has opened, and closes the menu after it.
// Answers whether it opened.
bool WhileOpen(
    QMenu* menu, const std::function<void()>& start, const std::function<void()>& inside = [] {}) {
  bool opened = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, menu, [&] {
    if (opened || QApplication::activePopupWidget() != menu) return;
    opened = true;
    inside();
    menu->close();
  });
  poll.start(5);
  start();
  window_test::WaitFor([&] { return opened && !menu->isVisible(); });
  return opened;
}

// A window of its own with the toolbar on it; the click handler records, the validation handler answers
// false for 602 only.
class ViewTest : public ToolbarFixture {
 protected:
  ViewTest() {
    window_.SetSize(640, 400);
    window_.Show();
    CocoaToolBar(
        window_, [this](const Id& sender) { clicks_.push_back(sender); },
        [](const Id& menuItem) { return Send(menuItem, "tag").ToInteger() != 602; });
    window_test::Settle(20);
  }

  QToolButton* Button(const QString& identifier) { return View()->ButtonFor(ItemNamed(window_, identifier)); }
  platform::ToolbarView* View() { return ViewOf(window_); }
  void SetMode(qint64 mode) {
    Send(ToolbarOf(window_), "setDisplayMode:", {mode});
    window_test::Settle(20);
  }

  platform::Window window_;
  std::vector<Id> clicks_;
};

TEST_F(ViewTest, TemplatePicturesAreDrawnInTheTextColour) {
  QPalette palette = window_.NativeHandle()->palette();
  palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(200, 0, 0));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 200));
  window_.NativeHandle()->setPalette(palette);
  window_test::Settle(20);
  const QIcon icon = Button(kAuto)->icon();
  EXPECT_EQ(InkOf(icon, QIcon::Normal), QColor(200, 0, 0));
  EXPECT_EQ(InkOf(icon, QIcon::Disabled), QColor(0, 0, 200));
}

TEST_F(ViewTest, DisplayModesKeepTheContentSize) {
  const struct {
    qint64 mode;
    Qt::ToolButtonStyle style;
  } modes[] = {{1, Qt::ToolButtonTextUnderIcon},
               {2, Qt::ToolButtonIconOnly},
               {3, Qt::ToolButtonTextOnly},
               {0, Qt::ToolButtonTextUnderIcon}};
  for (const auto& [mode, style] : modes) {
    SetMode(mode);
    EXPECT_EQ(Button(kSelect)->toolButtonStyle(), style) << mode;
    EXPECT_EQ(window_.Content()->size(), QSize(640, 400)) << mode;
    EXPECT_TRUE(Button(kClear)->isVisible()) << mode;
  }
}

TEST_F(ViewTest, AButtonSendsItsControlAndALabelItsMenuForm) {
  QTest::mouseClick(Button(kSelect), Qt::LeftButton);
  ASSERT_EQ(clicks_.size(), 1u);
  const Id control = ControlOf(window_, kSelect);
  EXPECT_EQ(clicks_[0], control);
  // The handler sees the clicked segment selected; nobody cleared it here, yet the button is not left down.
  EXPECT_EQ(Send(control, "selectedSegment").ToInteger(), 0);
  EXPECT_FALSE(Button(kSelect)->isChecked());
  EXPECT_FALSE(Button(kSelect)->isDown());

  // A disabled segment is drawn disabled and cannot be clicked.
  Send(ControlOf(window_, kFinder), "setEnabled:forSegment:", {false, 0});
  EXPECT_FALSE(Button(kFinder)->isEnabled());
  QTest::mouseClick(Button(kFinder), Qt::LeftButton);
  EXPECT_EQ(clicks_.size(), 1u);

  // Label only: the menu form is validated and sent; a segment's own state does not count there.
  SetMode(3);
  EXPECT_FALSE(Button(kDelete)->isEnabled());
  EXPECT_TRUE(Button(kFinder)->isEnabled());
  QTest::mouseClick(Button(kFinder), Qt::LeftButton);
  ASSERT_EQ(clicks_.size(), 2u);
  EXPECT_EQ(clicks_[1], Send(ItemNamed(window_, kFinder), "menuFormRepresentation").ToId());
  EXPECT_EQ(Send(clicks_[1], "tag").ToInteger(), 604);
}

// In every display mode each command is a push button whose one action, Press, and whose keys do what a
// click does, and leave it drawn as it was; a disabled command has no action and takes no key.
TEST_F(ViewTest, AssistiveTechnologyAndKeysPressTheButtonsAsAClickDoes) {
  // The handler sees what a click sends: the control in the icon modes, the menu form by label only.
  const auto sent = [this](const QString& identifier, qint64 mode) {
    const Id item = ItemNamed(window_, identifier);
    return mode == 3 ? Send(item, "menuFormRepresentation").ToId() : Send(item, "view").ToId();
  };
  const struct {
    const char* how;
    std::function<void(QToolButton*)> press;
  } presses[] = {
      {"press action",
       [](QToolButton* button) {
         AccessibleOf(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
       }},
      {"space", [](QToolButton* button) { QTest::keyClick(button, Qt::Key_Space); }},
      {"return", [](QToolButton* button) { QTest::keyClick(button, Qt::Key_Return); }},
      {"enter", [](QToolButton* button) { QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier); }},
  };
  for (const qint64 mode : {1, 2, 3}) {
    SetMode(mode);
    // Disabled: a segment that is off in the icon modes, a command that validates to off by label only.
    Send(ControlOf(window_, kFinder), "setEnabled:forSegment:", {mode == 3, 0});
    const QString disabled = mode == 3 ? kDelete : kFinder;
    for (const QString& identifier : {kAuto, kDelete, kSelect, kFinder, kStop, kClear}) {
      const std::string trace = identifier.toStdString() + " in mode " + std::to_string(mode);
      QToolButton* button = Button(identifier);
      ASSERT_NE(button, nullptr) << trace;
      QAccessibleInterface* face = AccessibleOf(button);
      ASSERT_NE(face, nullptr) << trace;
      EXPECT_EQ(face->role(), QAccessible::PushButton) << trace;
      EXPECT_EQ(face->text(QAccessible::Name), Send(ItemNamed(window_, identifier), "label").ToText()) << trace;
      EXPECT_TRUE(face->state().focusable) << trace;
      EXPECT_FALSE(face->state().checkable) << trace;
      const bool enabled = identifier != disabled;
      EXPECT_EQ(face->state().disabled, !enabled) << trace;
      EXPECT_EQ(face->actionInterface()->actionNames(),
                enabled ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{})
          << trace;
      for (const auto& [how, press] : presses) {
        clicks_.clear();
        press(button);
        if (enabled) {
          EXPECT_TRUE(window_test::WaitFor([&] { return !clicks_.empty(); })) << trace << " " << how;
        }
        window_test::Settle(enabled ? 0 : 150);
        EXPECT_EQ(clicks_, enabled ? std::vector<Id>{sent(identifier, mode)} : std::vector<Id>{})
            << trace << " " << how;
        EXPECT_FALSE(button->isDown()) << trace << " " << how;
        EXPECT_FALSE(button->isChecked()) << trace << " " << how;
        EXPECT_FALSE(face->state().pressed) << trace << " " << how;
      }
    }
  }
}

// The press returns to its caller before the command runs, so a command that opens a dialog does not hold
// up the screen reader that pressed it.
TEST_F(ViewTest, ThePressActionReturnsBeforeTheCommandRuns) {
  QAccessibleInterface* face = AccessibleOf(Button(kAuto));
  face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(clicks_.empty());
  ASSERT_TRUE(window_test::WaitFor([&] { return !clicks_.empty(); }));
  EXPECT_EQ(clicks_, std::vector<Id>{ControlOf(window_, kAuto)});

  // A command switched off between the press and its end does not run.
  clicks_.clear();
  face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Send(ControlOf(window_, kAuto), "setEnabled:forSegment:", {false, 0});
  window_test::Settle(200);
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(ViewTest, TabGoesThroughTheButtonsInTheirOrderThenToTheOverflowButton) {
  window_.SetMinimumSize(100, 100);
  window_.SetSize(360, 300);
  window_test::Settle(50);
  ASSERT_TRUE(View()->OverflowButton()->isVisible());
  QList<QWidget*> expected;
  for (const QString& identifier : {kAuto, kDelete, kSelect, kFinder, kStop, kClear}) {
    if (QToolButton* button = Button(identifier)) expected << button;
  }
  ASSERT_GE(expected.size(), 2);
  expected << View()->OverflowButton();
  QWidget* top = window_.NativeHandle();
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top, testing_support::kHangLimitMs));
  expected.front()->setFocus(Qt::TabFocusReason);
  QList<QWidget*> reached{QApplication::focusWidget()};
  while (reached.size() < expected.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached << QApplication::focusWidget();
  }
  EXPECT_EQ(reached, expected);
}

TEST_F(ViewTest, TheOverflowButtonIsANamedMenuButtonForKeysAndAssistiveTechnology) {
  window_.SetMinimumSize(100, 100);
  window_.SetSize(300, 300);
  window_test::Settle(50);
  QToolButton* overflow = View()->OverflowButton();
  ASSERT_TRUE(overflow->isVisible());
  QAccessibleInterface* face = AccessibleOf(overflow);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::ButtonMenu);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("その他のボタン"));
  EXPECT_TRUE(face->state().focusable);
  EXPECT_EQ(face->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::showMenuAction()});

  // The action returns first; the menu opens after.
  QMenu* menu = View()->OverflowMenu();
  EXPECT_TRUE(WhileOpen(menu, [&] {
    face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }));

  // From the keyboard: Return opens the menu, whose last item is chosen with the arrow keys.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    clicks_.clear();
    EXPECT_TRUE(WhileOpen(
        menu, [&] { QTest::keyClick(overflow, key); },
        [&] {
          QTest::keyClick(menu, Qt::Key_Up);
          QTest::keyClick(menu, Qt::Key_Return);
        }))
        << key;
    ASSERT_TRUE(window_test::WaitFor([&] { return !clicks_.empty(); })) << key;
    ASSERT_EQ(clicks_.size(), 1u) << key;
    EXPECT_EQ(Send(clicks_[0], "tag").ToInteger(), 606) << key;
  }
}

TEST_F(ViewTest, ANarrowWindowMovesItemsIntoTheOverflowMenu) {
  EXPECT_FALSE(View()->OverflowButton()->isVisible());
  window_.SetMinimumSize(100, 100);
  window_.SetSize(300, 300);
  window_test::Settle(50);
  EXPECT_TRUE(View()->OverflowButton()->isVisible());
  const auto visible = platform::objc::ArrayItems(Send(ToolbarOf(window_), "visibleItems").ToId());
  ASSERT_GE(visible.size(), 1u);
  ASSERT_LT(visible.size(), 9u);
  EXPECT_EQ(visible[0].ToId(), ItemNamed(window_, kAuto));
  EXPECT_EQ(Button(kClear), nullptr);

  QMenu* menu = View()->OverflowMenu();
  Q_EMIT menu->aboutToShow();
  QStringList texts;
  QAction* clear = nullptr;
  for (QAction* action : menu->actions()) {
    texts << action->text();
    EXPECT_EQ(action->isEnabled(), action->text() != QStringLiteral("ゴミ箱に移動")) << action->text().toStdString();
    if (action->text() == QStringLiteral("リストをクリア")) clear = action;
  }
  EXPECT_EQ(texts.back(), QStringLiteral("リストをクリア"));
  ASSERT_NE(clear, nullptr);
  clear->trigger();
  ASSERT_EQ(clicks_.size(), 1u);
  EXPECT_EQ(Send(clicks_[0], "tag").ToInteger(), 606);

  window_.SetSize(640, 400);
  window_test::Settle(50);
  EXPECT_FALSE(View()->OverflowButton()->isVisible());
  EXPECT_NE(Button(kClear), nullptr);
}

TEST_F(ViewTest, CustomisationDialogEditsTheArrangement) {
  QMenu* context = View()->MakeContextMenu();
  ASSERT_NE(context, nullptr);
  QAction* customize = context->actions().back();
  EXPECT_EQ(customize->text(), QStringLiteral("ツールバーをカスタマイズ…"));
  customize->trigger();
  platform::ToolbarCustomizeDialog* dialog = View()->RunCustomizationPalette();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  // Each list is named by the heading a sighted user reads over it.
  for (QListWidget* list : {dialog->Arrangement(), dialog->Palette()}) {
    QString heading;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->buddy() == list) heading = label->text();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), heading);
  }
  EXPECT_EQ(dialog->Arrangement()->accessibleName(), QStringLiteral("ツールバーの項目"));
  EXPECT_EQ(dialog->Palette()->accessibleName(), QStringLiteral("追加できる項目"));
  EXPECT_EQ(Texts(dialog->Palette()),
            (QStringList{QStringLiteral("自動で取得"), QStringLiteral("ゴミ箱に移動"), QStringLiteral("指定場所を探す"),
                         QStringLiteral("Finderに表示"), QStringLiteral("中止"), QStringLiteral("リストをクリア"),
                         QStringLiteral("スペース"), QStringLiteral("フレキシブルスペース")}));
  const Id toolbar = ToolbarOf(window_);

  dialog->Arrangement()->setCurrentRow(0);
  dialog->AddFromPalette(7);  // a flexible space after the first item
  dialog->RemoveSelected();   // and away again
  dialog->Arrangement()->setCurrentRow(8);
  dialog->MoveSelected(-8);  // the clear command to the front
  dialog->Arrangement()->setCurrentRow(-1);
  dialog->AddFromPalette(1);  // an item already there moves to the end
  EXPECT_EQ(Native(toolbar).ItemIdentifiers(),
            (QStringList{kClear, kAuto, kSpace, kSelect, kFinder, kSpace, kStop, kSpace, kDelete}));
  EXPECT_EQ(Texts(dialog->Arrangement()).front(), QStringLiteral("リストをクリア"));
  EXPECT_EQ(View()->ButtonFor(Native(toolbar).Items().front())->text(), QStringLiteral("リストをクリア"));

  dialog->ChooseDisplayMode(3);
  EXPECT_EQ(Send(toolbar, "displayMode").ToInteger(), 3);
  window_test::Settle(20);
  auto saved = platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->displayMode, 3);
  EXPECT_EQ(saved->itemIdentifiers, Native(toolbar).ItemIdentifiers());

  dialog->RestoreDefault();
  EXPECT_EQ(Native(toolbar).ItemIdentifiers(), kDefaultArrangement);
  dialog->accept();
  window_test::Settle(20);
  saved = platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar"));
  EXPECT_EQ(saved->itemIdentifiers, kDefaultArrangement);

  Send(toolbar, "setAllowsUserCustomization:", {false});
  EXPECT_EQ(View()->MakeContextMenu(), nullptr);
  EXPECT_EQ(View()->RunCustomizationPalette(), nullptr);
}

}  // namespace

TEST_F(ViewTest, AnItemTheUserAddsTakesTheStateItsCommandValidatesTo) {
  const Id toolbar = ToolbarOf(window_);
  auto& native = Native(toolbar);
  native.RemoveItem(static_cast<int>(native.ItemIdentifiers().indexOf(kDelete)));
  ASSERT_TRUE(native.InsertItem(kDelete, 0));
  ASSERT_TRUE(native.InsertItem(kAuto, 0));
  window_test::Settle(20);
  EXPECT_FALSE(Button(kDelete)->isEnabled()) << "602 is disabled, so its new button is too";
  EXPECT_TRUE(Button(kAuto)->isEnabled());
  native.SetItemIdentifiers(kDefaultArrangement);
  window_test::Settle(20);
  EXPECT_FALSE(Button(kDelete)->isEnabled());
}
