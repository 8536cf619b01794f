#include <QApplication>
#include <QMainWindow>

#include "platform/Scheduler.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::InitScheduler();
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("TAVON アンインストーラー"));
  window.resize(640, 420);
  window.show();
  return QApplication::exec();
}
