#include <gtest/gtest.h>

#include <qpa/qplatformwindow.h>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "application/AboutPanel.h"
#include "application/App.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "shared/Globals.h"

namespace {

const QString kShownName = QStringLiteral("TAVON アンインストーラー");
const QString kFileName = QStringLiteral("TAVON Uninstaller");

// The title a desktop gives a window, as the X11 and Wayland platforms of Qt make it from the window's own title
// and the application's names.
struct PlatformTitle : QPlatformWindow {
  using QPlatformWindow::formatWindowTitle;
};
QString DesktopTitle(const QWidget* window) {
  return PlatformTitle::formatWindowTitle(window->windowTitle(), QStringLiteral(" \u2014 "));
}

// Runs show, and each time a modal window is up records its desktop title and ends it with Escape.
QStringList TitlesOfModalWindows(const std::function<void()>& show) {
  QStringList titles;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&titles] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    titles << DesktopTitle(modal);
    modal->close();
  });
  poll.start(5);
  show();
  return titles;
}

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::NameApplication(); }
};

TEST_F(NamesTest, TheNameForFilesStaysAndTheShownNameIsJapanese) {
  EXPECT_EQ(QCoreApplication::applicationName(), kFileName);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), kShownName);
}

TEST_F(NamesTest, AssistiveTechnologyNamesTheApplicationByItsShownName) {
  QAccessibleInterface* application = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(application->role(), QAccessible::Application);
  EXPECT_EQ(application->text(QAccessible::Name), kShownName);
  EXPECT_EQ(QCoreApplication::applicationName(), kFileName);
}

TEST_F(NamesTest, EveryDialogOfTheProgramIsTitledByTheShownName) {
  App app;
  const QStringList untitled = TitlesOfModalWindows([&app] {
    Globals::gCautionDlg(nullptr, false, 2, QString(), QStringLiteral("キャンセル"), QStringLiteral("接続する"),
                         QStringLiteral("アンインストーラーのホームページに接続しますか？"), QStringLiteral("説明"));
    platform::MsgBox(QStringLiteral("予期しないエラーが発生しました。"));
    app.ShowAboutPanel();
  });
  EXPECT_EQ(untitled, QStringList({kShownName, kShownName, kShownName}));
  EXPECT_FALSE(AboutPanel::Exists());

  // A dialog with a title of its own carries the application's name after it.
  const QStringList titled = TitlesOfModalWindows([] {
    platform::MakeQtDialogService()->SelectFolder(nullptr, QStringLiteral("検索を開始するフォルダを指定して下さい。"),
                                                  std::nullopt);
  });
  ASSERT_EQ(titled.size(), 1);
  EXPECT_TRUE(titled[0].startsWith(QStringLiteral("検索を開始するフォルダを指定して下さい。")));
  EXPECT_TRUE(titled[0].endsWith(kShownName)) << titled[0].toStdString();
  for (const QString& title : untitled + titled) EXPECT_FALSE(title.contains(kFileName));
}

}  // namespace
