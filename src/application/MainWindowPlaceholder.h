#pragma once

#include "platform/Window.h"

// Stands where the main window goes until it is built: an empty document window with the main window's
// title, size and menu bar. Startup::Main takes any maker of the main window, so replacing this is one line
// in main.
class MainWindowPlaceholder : public platform::Window {
 public:
  // The one instance, made and shown on the first call.
  static platform::Window* Open();

 private:
  MainWindowPlaceholder();
};
