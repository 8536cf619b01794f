#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include "AppTestKit.h"
#include "application/AboutPanel.h"
#include "application/App.h"
#include "application/MenuBar1.h"
#include "application/Startup.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Window.h"
#include "shared/Globals.h"
#include "support/TempTree.h"

namespace {

// Beside the bundle in the build folder, so a reader of the build can look at them.
QString ArtifactsFolder() {
  QDir build(QStringLiteral(TAVON_BUNDLE_DIR));
  build.cdUp();
  build.cdUp();
  build.mkpath(QStringLiteral("artifacts"));
  return build.filePath(QStringLiteral("artifacts"));
}

// The window's content under a strip that shows its title, which the offscreen platform does not draw.
QImage WithTitle(const QImage& content, const QString& title) {
  constexpr int kStrip = 28;
  QImage framed(content.width(), content.height() + kStrip, QImage::Format_ARGB32);
  framed.fill(QColor(0xd6, 0xd6, 0xd6));
  QPainter painter(&framed);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 0, framed.width(), kStrip), Qt::AlignCenter, title);
  painter.drawImage(0, kStrip, content);
  return framed;
}

void Save(const QImage& image, const QString& name) {
  ASSERT_FALSE(image.isNull()) << name.toStdString();
  const QString path = ArtifactsFolder() + QLatin1Char('/') + name;
  EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

}  // namespace

TEST(ScreenshotTest, TheStartedProgramIsSavedAsPictures) {
  // Started as main starts it, from the built bundle and with the fonts the runtime chooses.
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  platform::PreferJapaneseFont();
  platform::UseJapaneseQtTexts();
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) << "no Japanese font installed";
  testing_support::TempTree tree;
  testing_support::ScopedHome home(tree);  // the toolbar reads its saved arrangement from here
  platform::ScopedScriptedDialogs dialogs;
  auto app = app_test::OpenAsTheProcessDoes();

  EXPECT_TRUE(dialogs->Messages().empty());
  EXPECT_EQ(Globals::gItem.size(), 6u);
  platform::Window* window = app->MainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(window->Title(), QStringLiteral("TAVON アンインストーラー"));
  QCoreApplication::processEvents();
  const QImage shot = window->Snapshot();
  EXPECT_GE(shot.width(), 640);
  EXPECT_GE(shot.height(), 400);
  Save(WithTitle(shot, window->Title()), QStringLiteral("started-program.png"));

  for (int i = 0; i < MenuBar1::Instance().Count(); ++i) {
    QMenu* menu = MenuBar1::Instance().Item(i)->NativeMenu();
    menu->adjustSize();
    Save(menu->grab().toImage(), QStringLiteral("menu-%1.png").arg(MenuBar1::Instance().Item(i)->Name()));
  }

  QTimer::singleShot(0, [] {
    Save(AboutPanel::Instance().Snapshot(), QStringLiteral("about-panel.png"));
    AboutPanel::Instance().Hide();
  });
  app->ShowAboutPanel();
  Window1::ResetInstance();
  platform::SetExecutableFileForTesting(std::nullopt);
}

// Qt's own folder chooser, which shows where the desktop has none of its own, as the runtime makes it.
TEST(ScreenshotTest, TheFolderChooserIsSavedAsAPicture) {
  platform::PreferJapaneseFont();
  ASSERT_TRUE(platform::UseJapaneseQtTexts());
  testing_support::TempTree tree;
  tree.Folder(QStringLiteral("書類/サンプル"));
  bool saved = false;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &saved] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (chooser == nullptr) return;
    poll->stop();
    poll->deleteLater();
    QCoreApplication::processEvents();
    Save(WithTitle(chooser->grab().toImage(), chooser->windowTitle()), QStringLiteral("folder-chooser.png"));
    saved = true;
    chooser->reject();
  });
  poll->start(10);
  platform::MakeQtDialogService()->SelectFolder(nullptr, QStringLiteral("検索を開始するフォルダを指定して下さい。"),
                                                tree.Item(QStringLiteral("書類")));
  EXPECT_TRUE(saved);
}
