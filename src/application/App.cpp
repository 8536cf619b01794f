#include "application/App.h"

#include <QScopeGuard>

#include "application/BundleFiles.h"
#include "application/Catalogue.h"
#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menu.h"
#include "shared/Globals.h"

App::App() = default;
App::~App() = default;

App* App::Instance() { return dynamic_cast<App*>(platform::Application::Instance()); }

void App::Event_Open() { InitApp(); }

void App::InitApp() {
  // The version flags come first: the main window's position and toolbar pictures depend on them.
  Globals::gChkOSVer();
  InitMenu();
  if (!LoadFile()) {
    InitDictionary();
    InitAppKind();
  }
}

void App::InitMenu() {
  if (Globals::gTahoe) AddMenuItemIcon(ApplicationAbout(), QStringLiteral("info.circle"));
}

void App::AddMenuItemIcon(platform::MenuItem* item, const QString& symbolName) {
  if (item == nullptr) return;
  const auto image = platform::SystemSymbolImage(symbolName);
  if (!image) return;
  item->SetImage(*image);
}

bool App::LoadFile() {
  const QString name = QStringLiteral("appList.txt");
  auto entries = Catalogue::ReadFirstUsable({BundleFiles::LocalizedFile(name), BundleFiles::DefaultFolderFile(name)});
  if (!entries) {
    platform::MsgBox(QStringLiteral("not found."));
    return false;
  }
  for (platform::Dictionary& entry : *entries) Globals::gItem.push_back(std::move(entry));
  InitAppKind();
  return true;
}

void App::InitAppKind() { Catalogue::DeriveAppKinds(Globals::gItem); }

// The modal panel and the question open from the event loop once the command has returned, so whoever
// activated it is not held until they close. A second activation while one is open (a screen reader can
// reach the menu past the modal panel) opens no second one inside the first's modal loop.
void App::OpenOnce(bool& open, void (App::*show)()) {
  Later([this, &open, show] {
    if (open) return;
    open = true;
    const auto reset = qScopeGuard([&open] { open = false; });
    (this->*show)();
  });
}

bool App::ApplicationAbout_Action() {
  OpenOnce(aboutOpen_, &App::ShowAboutPanel);
  return true;
}

bool App::HelpManual_Action() {
  LaunchManual();
  return true;
}

bool App::HelpReadMe_Action() {
  LaunchReadme();
  return true;
}

bool App::HelpHome_Action() {
  OpenOnce(homeQuestionOpen_, &App::ConnectHP);
  return true;
}

// The default handling of the quit item follows: the application's quit.
bool App::FileQuit_Action() { return false; }

// A request to quit is always granted.
bool App::Event_CancelClose() { return false; }

void App::Event_Close() {
  // No worker may still be moving items while the bundle itself goes.
  StopWorkers();
  if (pUninst) Uninstall();
}

void App::StopWorkers() {
  if (workerStopper_) workerStopper_();
  platform::JoinAllThreads();
}

platform::MenuItem* ApplicationAbout() {
  const platform::Application* app = platform::Application::Instance();
  if (app == nullptr || app->GetMenuBar() == nullptr) return nullptr;
  return app->GetMenuBar()->Find(QStringLiteral("ApplicationAbout"));
}
