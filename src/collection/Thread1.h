#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/system/Scheduler.h"

class Window1;

// The collection worker: one per run, started by the main window with the window, the run's mode and,
// for a folder search, the folder to search. Its run dispatches on the mode and ends by setting the
// window's Timer1 to fire once; a stop request ends it early through KillMyself.
class Thread1 : public platform::Thread {
 public:
  std::shared_ptr<Window1> pWin1;
  QString pMode;
  std::optional<platform::FolderItem> pFI;

  void Exec();
  // The automatic collection and the folder search.
  void GetItem();
  void FindItem();
  // Leaves the stop mark in the window, sets its Timer1 and ends this worker: nothing after it runs.
  [[noreturn]] void KillMyself(const QString& reason);
  // The stop test of the polling points: a stop request ends the worker with the stop mark.
  void PollStop(const QString& stopMark);

  // Tests script a run: the body takes the place of the mode's collection, between the start and the end
  // signal. None restores the collections.
  static void SetRunBodyForTesting(std::function<void(Thread1&)> body);

 protected:
  void Event_Run() override;
  // A run that ends with an error ends as a stop does, with the error shown.
  void Event_Error(const QString& message) override;
};
