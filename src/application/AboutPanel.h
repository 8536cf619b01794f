#pragma once

#include <QObject>
#include <memory>

#include "platform/ui/Window.h"
#include "platform/ui/WindowLabel.h"

// The small fixed panel that names the application, its version and its maker. A click, Escape or Return
// ends its display.
class AboutPanel : public platform::Window {
 public:
  ~AboutPanel() override;

  // The one panel, made when there is none.
  static AboutPanel& Instance();
  static bool Exists();
  // Closes the panel; the next use of Instance makes a new one.
  static void ClosePanel();

  platform::WindowLabel& StaticText1() { return *staticText1_; }
  platform::WindowLabel& StaticText2() { return *staticText2_; }
  platform::WindowLabel& StaticText3() { return *staticText3_; }
  platform::WindowLabel& StaticText4() { return *staticText4_; }

 protected:
  // A press on the panel hides it, which ends its modal display.
  bool Event_MouseDown(int x, int y) override;

 private:
  AboutPanel();
  void Layout();
  void CreateControls();

  std::unique_ptr<platform::WindowLabel> staticText2_;
  std::unique_ptr<platform::WindowLabel> staticText1_;
  std::unique_ptr<platform::WindowLabel> staticText3_;
  std::unique_ptr<platform::WindowLabel> staticText4_;
  std::unique_ptr<QObject> keys_;
};
