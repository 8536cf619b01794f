#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include "AppTestKit.h"
#include "application/App.h"
#include "application/Startup.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Window.h"
#include "shared/Globals.h"
#include "support/TempTree.h"

namespace {

// The check box's caption, measured with the font it draws with, fits the room its style leaves beside the box.
void ExpectCaptionWhole(const QCheckBox* box, int pixels) {
  EXPECT_GE(box->font().pixelSize(), 1);
  EXPECT_LE(box->font().pixelSize(), pixels);
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  option.iconSize = box->iconSize();
  const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  const QFontMetrics metrics(box->font());
  EXPECT_LE(metrics.horizontalAdvance(box->text()), room.width()) << box->text().toStdString();
  EXPECT_LE(metrics.height(), room.height());
}

// The main window as the program opens it, with the fonts the runtime chooses.
TEST(FixedTextsTest, TheMainWindowsCheckBoxShowsItsWholeCaption) {
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  platform::PreferJapaneseFont();
  testing_support::TempTree tree;
  testing_support::ScopedHome home(tree);
  platform::ScopedScriptedDialogs dialogs;
  auto app = app_test::OpenAsTheProcessDoes();
  auto* window = static_cast<Window1*>(app->MainWindow());
  ASSERT_NE(window, nullptr);
  QCoreApplication::processEvents();

  const QCheckBox* box = window->CheckBox1()->NativeHandle();
  EXPECT_EQ(box->text(), QStringLiteral("終了後に自分自身をアンインストールする"));
  EXPECT_EQ(box->size(), QSize(250, 20));
  ExpectCaptionWhole(box, 12);
  // It keeps its size when the window grows or shrinks, and its caption stays whole.
  window->NativeHandle()->resize(900, 600);
  QCoreApplication::processEvents();
  ExpectCaptionWhole(box, 12);
  window->NativeHandle()->resize(560, 300);
  QCoreApplication::processEvents();
  ExpectCaptionWhole(box, 12);

  Window1::ResetInstance();
  platform::SetExecutableFileForTesting(std::nullopt);
}

// A caption too long for its box is drawn smaller, never cut; one that fits keeps the size asked for.
TEST(FixedTextsTest, ACheckBoxCaptionTooLongForItsBoxIsDrawnSmaller) {
  platform::PreferJapaneseFont();
  platform::Window window;
  window.SetSize(400, 100);
  platform::CheckBox box(window, 10, 10, 150, 20);
  box.SetFontSize(12);
  box.SetCaption(QStringLiteral("終了"));
  EXPECT_EQ(box.NativeHandle()->font().pixelSize(), 12);
  box.SetCaption(QStringLiteral("終了後に自分自身をアンインストールする"));
  EXPECT_LT(box.NativeHandle()->font().pixelSize(), 12);
  ExpectCaptionWhole(box.NativeHandle(), 12);
  box.SetCaption(QStringLiteral("終了"));
  EXPECT_EQ(box.NativeHandle()->font().pixelSize(), 12);
}

}  // namespace
