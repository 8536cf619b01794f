// The toolbar as it is drawn: pictures in the text colour, the display modes, the overflow menu of a narrow
// window, and the customisation dialog.

#include <gtest/gtest.h>

#include <QComboBox>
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
  // The handler sees the clicked segment selected; nobody cleared it here.
  EXPECT_EQ(Send(control, "selectedSegment").ToInteger(), 0);
  EXPECT_TRUE(Button(kSelect)->isChecked());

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
