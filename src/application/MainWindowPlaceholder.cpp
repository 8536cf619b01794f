/*
 * Builds the placeholder main window: the constructor sets its menu bar, title and sizes, and Open
 * makes and shows it on the first call, then answers that same instance.
 */
#include "application/MainWindowPlaceholder.h"

#include "application/MenuBar1.h"

MainWindowPlaceholder::MainWindowPlaceholder() : platform::Window(platform::WindowKind::Document) {
  SetMenuBar(&MenuBar1::Instance());
  SetTitle(QStringLiteral("TAVON アンインストーラー"));
  SetMinimumSize(550, 200);
  SetResizable(true);
  SetSize(640, 400);
}

platform::Window* MainWindowPlaceholder::Open() {
  // Lives until the process ends, so it is never destroyed.
  static MainWindowPlaceholder* window = [] {
    auto* made = new MainWindowPlaceholder();
    made->Show();
    return made;
  }();
  return window;
}
