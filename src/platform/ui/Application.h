#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/system/FolderItem.h"

class QApplication;
class QObject;

namespace platform {

class MenuBar;
class MenuItem;
class Window;

// The process's Qt runtime, made first thing in main and kept until main returns. It also turns the
// signals a session sends when it ends (SIGTERM, SIGHUP) and Ctrl+C into a request to quit.
class Runtime {
 public:
  Runtime(int& argc, char** argv);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QObject> signalWatch_;
};

struct VersionData {
  int major = 0;
  int minor = 0;
  int bug = 0;
  int nonRelease = 0;
  int stageCode = 0;
  QString longVersion;
  QString shortVersion;
  QString packageInfo;
};

// The application object. There is one at a time; it answers the menus by item name, owns the one way to
// quit and fires the open, cancel-close and close events. Main thread only.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The registered application object; none before one is made or after it is gone.
  static Application* Instance();

  void SetVersion(const VersionData& version);
  const VersionData& Version() const;

  void SetMenuBar(MenuBar* bar);
  MenuBar* GetMenuBar() const;

  // A handler answers true when it handled the item; false lets the default handling follow.
  void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
  bool HasMenuHandler(const QString& itemName) const;
  // The names in the order they were bound.
  const QStringList& MenuHandlerNames() const;
  // What choosing an item (or pressing its shortcut) does: its handler, then the default handling when it
  // answers false or has none, which for the quit item is to quit.
  void MenuItemChosen(const MenuItem& item);

  // The main window: its close box is a request to quit.
  void SetMainWindow(Window* window);
  Window* MainWindow() const;

  // Fires the open event, runs the late start-up step (which opens the main window) and then the event
  // loop until the application quits. Answers the exit status.
  int Run(const std::function<void()>& lateStartup);
  void Open();

  // The one way to quit, for the quit item, the main window's close box and the session's end. The
  // cancel-close event may refuse; otherwise the close event runs, once, and the windows and the event loop
  // end. Requests that come while quitting are ignored. One that comes while a worker's call to the main
  // thread runs (a worker's message is shown) ends the modal dialogs and is taken up once that call returns.
  void Quit(int exitStatus = 0);
  bool IsQuitting() const;

  // Runs fn from the event loop after the current handler has returned, guarded as a handler is. A command
  // that opens a modal panel or question goes this way, so whoever activated it (a screen reader's action
  // call among them) has its answer at once. Dropped when the application quits or goes first.
  void Later(std::function<void()> fn);

  // An error that escaped a handler: shown to the user; the application goes on.
  static void ReportUnhandledError(const QString& what);

 protected:
  virtual void Event_Open() {}
  // Answers true to refuse the request to quit.
  virtual bool Event_CancelClose() { return false; }
  virtual void Event_Close() {}

 private:
  void RefreshMenuStates();
  template <typename Fn>
  void Guarded(Fn&& fn);

  VersionData version_;
  MenuBar* menuBar_ = nullptr;
  Window* mainWindow_ = nullptr;
  QHash<QString, std::function<bool()>> handlers_;
  QStringList handlerOrder_;
  std::unique_ptr<QObject> quitFilter_;
  std::unique_ptr<QObject> laterContext_;
  bool quitting_ = false;
  int exitStatus_ = 0;
};

// The application's two names: "TAVON Uninstaller", which anything kept on disk under the application's name
// follows, and "TAVON アンインストーラー", the name shown to people: it titles every window that gives no title
// of its own (the message dialogs, the About panel), follows a dialog's own title, and names the application
// to assistive technology. The runtime does this at start, before any accessible object is asked for.
void NameApplication();

// Japanese text is drawn from a Japanese face even where the desktop's own font has no such glyphs and the
// locale would make the fallback pick a Chinese one. The runtime does this at start.
void PreferJapaneseFont();

// Qt's own texts (standard dialog buttons, the file chooser, context menus) in Japanese, as the rest of the
// interface, whatever the session's language: Debian's translation of Qt, and ours for the few texts that it
// lacks. The runtime does this at start; once is enough. Answers whether Qt's Japanese translations were found.
bool UseJapaneseQtTexts();

// Opens a web address in the desktop's default browser. The opener reports later whether an application took
// it; when none could, onFailure runs on the main thread (the caller tells the user: a failure is no success).
void OpenURL(const QUrl& url, std::function<void()> onFailure = {});
// Opens a file in the desktop's default application for it, with the same report.
void OpenDocument(const FolderItem& item, std::function<void()> onFailure = {});
// Tests record what would be opened instead of starting a browser or an editor, and answer whether it opened;
// none puts the desktop back.
void SetDesktopOpenerForTesting(std::function<bool(const QUrl&)> opener);

}  // namespace platform
