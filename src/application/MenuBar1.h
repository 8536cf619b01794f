#pragma once

#include "platform/ui/Menu.h"

// The one menu bar of the application and its main window: File, Edit and Help.
class MenuBar1 : public platform::MenuBar {
 public:
  MenuBar1();

  // The one menu bar, made on first use.
  static MenuBar1& Instance();

  // The About item's text, which also names the About panel.
  static inline const QString kAboutItemText = QStringLiteral("TAVON アンインストーラーについて");

  void Untitled0();
  void Untitled1();
  void Untitled2();
};
