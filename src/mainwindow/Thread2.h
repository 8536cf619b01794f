#pragma once

#include <QString>
#include <cstddef>
#include <memory>

#include "platform/system/Dictionary.h"
#include "platform/system/Scheduler.h"

class RemovalGuard;
class Window1;

// The removal worker: one per removal. It has the bundle's script move each item that the window
// collected in pDelItem to the Trash, one after another, and ends by setting the window's Timer2 to fire
// once.
class Thread2 : public platform::Thread {
 public:
  std::shared_ptr<Window1> pWin1;

  // Sets the window's Timer2 and ends this worker: nothing after it runs.
  [[noreturn]] void KillMyself();
  void DeleteItem();

 protected:
  void Event_Run() override;
  // Moves one record's item, or notes on the window why it stays.
  void MoveOne(const platform::Dictionary& record);
  bool HoldsKeptItem(const RemovalGuard& guard, const QByteArray& location) const;
  // A removal that ends with an error ends as a stop does, and its report names what stayed and why.
  void Event_Error(const QString& message) override;

 private:
  std::size_t current_ = 0;  // the record being moved
};
