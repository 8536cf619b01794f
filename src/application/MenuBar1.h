#pragma once

#include "platform/ui/Menu.h"

// The one menu bar of the application and its main window: File, Edit and Help.
class MenuBar1 : public platform::MenuBar {
 public:
  MenuBar1();

  // The one menu bar, made on first use.
  static MenuBar1& Instance();

  void Untitled0();
  void Untitled1();
  void Untitled2();
};
