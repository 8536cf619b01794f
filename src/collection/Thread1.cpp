/*
 * Runs the collection worker. Event_Run calls Exec, which runs the test body if one is set, and
 * otherwise the collection that pMode names. Every way out then sets the window's Timer1 to fire
 * once: the end of Exec, KillMyself on a stop, and Event_Error after its message.
 */
#include "collection/Thread1.h"

#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Timer.h"
#include "shared/Globals.h"

using namespace Window1Texts;

namespace {

std::function<void(Thread1&)>& RunBody() {
  static std::function<void(Thread1&)> body;
  return body;
}

}  // namespace

void Thread1::Event_Run() { Exec(); }

void Thread1::Exec() {
  // The body is copied before the call, so a test that replaces or clears it during the run does
  // not destroy the one running.
  if (const std::function<void(Thread1&)> body = RunBody()) {
    body(*this);
  } else if (SameText(pMode, kAutoItem)) {
    GetItem();
  } else if (SameText(pMode, kFindItem)) {
    FindItem();
  }
  pWin1->Timer1()->SetMode(platform::TimerMode::Single);
}

void Thread1::KillMyself(const QString& reason) {
  pWin1->pMode = reason;
  pWin1->Timer1()->SetMode(platform::TimerMode::Single);
  Kill();
}

void Thread1::PollStop(const QString& stopMark) {
  if (pWin1->pStopThread1) KillMyself(stopMark);
}

void Thread1::SetRunBodyForTesting(std::function<void(Thread1&)> body) { RunBody() = std::move(body); }

void Thread1::Event_Error(const QString& message) {
  // The collection mode stays, so the window finishes the run as a completed one, after the message.
  platform::MsgBox(message);
  pWin1->Timer1()->SetMode(platform::TimerMode::Single);
}
