/*
 * Runs start-up in order: the application object with its version and menu bar, then its menu
 * handlers, then Run, which is handed the step that opens the main window. Any std::exception
 * thrown on the way is reported and gives exit status 1.
 */
#include "application/Startup.h"

#include <exception>

#include "application/MenuBar1.h"
#include "platform/ui/Window.h"

namespace Startup {

std::unique_ptr<App> NewAppInstance() {
  auto app = std::make_unique<App>();
  platform::VersionData version;
  version.major = 1;
  version.minor = 0;
  version.bug = 0;
  version.nonRelease = 10;
  version.stageCode = 2;
  version.longVersion = QStringLiteral("© 2008-2025 TAVON Software");
  version.shortVersion = QStringLiteral("1.0b10");
  version.packageInfo = QStringLiteral("TAVON アンインストーラー 1.0b9");
  app->SetVersion(version);
  app->SetMenuBar(&MenuBar1::Instance());
  return app;
}

void ApplicationAddMenuHandlers(App& app) {
  // Each lambda holds app by reference, so a handler is valid only while the App lives; Main keeps
  // it alive through Run.
  app.AddMenuHandler(QStringLiteral("ApplicationAbout"), [&app] { return app.ApplicationAbout_Action(); });
  app.AddMenuHandler(QStringLiteral("HelpManual"), [&app] { return app.HelpManual_Action(); });
  app.AddMenuHandler(QStringLiteral("HelpReadMe"), [&app] { return app.HelpReadMe_Action(); });
  app.AddMenuHandler(QStringLiteral("HelpHome"), [&app] { return app.HelpHome_Action(); });
  app.AddMenuHandler(QStringLiteral("FileQuit"), [&app] { return app.FileQuit_Action(); });
}

void MakeDefaultView(App& app, const MainWindowMaker& makeMainWindow) {
  platform::Window* window = makeMainWindow();
  app.SetMainWindow(window);
  // A maker that already showed its window, as MainWindowPlaceholder::Open does, does not have it
  // shown twice; a null window is still set as the main window.
  if (window != nullptr && !window->IsVisible()) window->Show();
}

int Main(const MainWindowMaker& makeMainWindow) {
  try {
    std::unique_ptr<App> app = NewAppInstance();
    ApplicationAddMenuHandlers(*app);
    // MakeDefaultView runs when Run calls this callback, not before Run is entered.
    return app->Run([&] { MakeDefaultView(*app, makeMainWindow); });
  } catch (const std::exception& error) {
    platform::Application::ReportUnhandledError(QString::fromUtf8(error.what()));
    return 1;
  }
}

}  // namespace Startup
