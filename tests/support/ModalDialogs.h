#pragma once

// Answering a modal dialog from inside its own event loop, as a user would while the call that opened it waits.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

#include "support/HangLimit.h"

namespace testing_support {

// Acts on the first modal dialog of type T that shows, from inside that dialog's own event loop. A dialog
// that never shows fails the test instead of hanging it.
template <typename T>
void WhenModalShown(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act, clock] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      act(dialog);
    } else if (clock->elapsed() > kHangLimitMs) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no dialog was shown";
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* other = qobject_cast<QDialog*>(widget)) other->reject();
      }
    }
  });
  timer->start(5);
}

}  // namespace testing_support
