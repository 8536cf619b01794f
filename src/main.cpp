/*
 * Creates the platform runtime from the command line, then runs startup with the main-window
 * opener.
 */
#include "application/Startup.h"
#include "mainwindow/Window1.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  platform::Runtime runtime(argc, argv);
  return Startup::Main(&Window1::OpenMainWindow);
}
