#include <gtest/gtest.h>

#include <QApplication>

#include "platform/system/Scheduler.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  platform::InitScheduler();
  return RUN_ALL_TESTS();
}
