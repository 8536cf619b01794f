#pragma once

#include <functional>
#include <memory>

#include "application/App.h"

namespace platform {
class Window;
}

// The start-up sequence of the process, in its order.
namespace Startup {

// Answers the main window's one instance, made and shown on the first call.
using MainWindowMaker = std::function<platform::Window*()>;

// The application object with its version data and its menu bar.
std::unique_ptr<App> NewAppInstance();
// Binds the five menu handlers by item name, in their fixed order.
void ApplicationAddMenuHandlers(App& app);
// Opens the main window and makes it the application's.
void MakeDefaultView(App& app, const MainWindowMaker& makeMainWindow);
// The whole sequence, then the event loop until the application quits; answers the exit status.
int Main(const MainWindowMaker& makeMainWindow);

}  // namespace Startup
