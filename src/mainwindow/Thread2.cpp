#include "mainwindow/Thread2.h"

#include "mainwindow/RemovalGuard.h"
#include "mainwindow/Window1.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Timer.h"
#include "shared/Globals.h"

void Thread2::Event_Run() {
  DeleteItem();
  pWin1->Timer2()->SetMode(platform::TimerMode::Single);
}

void Thread2::KillMyself() {
  pWin1->Timer2()->SetMode(platform::TimerMode::Single);
  Kill();
}

void Thread2::DeleteItem() {
  const RemovalGuard guard;
  for (std::size_t i = 0; i < pWin1->pDelItem.size(); ++i) {
    if (pWin1->pStopThread2) KillMyself();
    const QString path = pWin1->pDelItem[i].Text(QStringLiteral("Path"));
    // An item that lay in a folder moved before it has gone with that folder: nothing is left to move and
    // nothing to report.
    const auto item = platform::FolderItem::FromNativePath(path);
    if (item && item->Exists() && !guard.Covers(*item)) {
      Globals::gShellAppleScript(QStringLiteral("deleteFolderItem"), path, QString());
    }
    platform::Yield();
  }
}

void Thread2::Event_Error(const QString& message) {
  platform::MsgBox(message);
  pWin1->pStopThread2 = true;
  pWin1->Timer2()->SetMode(platform::TimerMode::Single);
}
