#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/ui/Application.h"

namespace platform {
class MenuItem;
}

// The application object: start-up of the catalogue and the version flags, the menu commands, and the
// self-removal when it closes.
class App : public platform::Application {
 public:
  App();
  ~App() override;

  // The application object, when it is an App.
  static App* Instance();

  // Remove the uninstaller itself when the application closes; set by the main window's check box.
  bool pUninst = false;

  // Menu handlers, bound by item name; each answers whether it handled the command.
  virtual bool ApplicationAbout_Action();
  virtual bool HelpManual_Action();
  virtual bool HelpReadMe_Action();
  virtual bool HelpHome_Action();
  virtual bool FileQuit_Action();

  virtual void InitApp();
  virtual void ShowAboutPanel();
  // Reads the catalogue file into Globals::gItem; false (after "not found.") when it is in neither place.
  virtual bool LoadFile();
  // Appends the built-in catalogue to Globals::gItem.
  virtual void InitDictionary();
  // Derives "appKind"+n for every application of every catalogue entry.
  virtual void InitAppKind();
  virtual void LaunchReadme();
  virtual void LaunchManual();
  virtual void ConnectHP();
  virtual void Uninstall();
  virtual void InitMenu();
  virtual void AddMenuItemIcon(platform::MenuItem* item, const QString& symbolName);

  // The main window sets the stop flags of its workers here; quitting calls it, then waits for them.
  void SetWorkerStopper(std::function<void()> stopper) { workerStopper_ = std::move(stopper); }

  // The first line of the bundle's home-page setting, blanks trimmed; empty when there is none or it holds
  // a control character.
  static QString HomePageSetting();
  // The address of the maker's home page from the bundle's setting; none unless it is an http or https
  // address.
  static std::optional<QString> HomePageAddress();
  // The bundle that holds the running executable, only when it sits in <name>.app/Contents/MacOS.
  static std::optional<platform::FolderItem> OwnBundle();

 protected:
  void Event_Open() override;
  bool Event_CancelClose() override;
  void Event_Close() override;

 private:
  void StopWorkers();
  void OpenOnce(bool& open, void (App::*show)());

  std::function<void()> workerStopper_;
  bool uninstalled_ = false;
  bool aboutOpen_ = false;
  bool homeQuestionOpen_ = false;
};

// The About item of the menu bar, found by its name.
platform::MenuItem* ApplicationAbout();
