#include "mainwindow/Thread2.h"

#include <QDateTime>

#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Timer.h"
#include "shared/Globals.h"
#include "shared/RemovalGuard.h"

using namespace Window1Texts;

void Thread2::Event_Run() {
  DeleteItem();
  pWin1->Timer2()->SetMode(platform::TimerMode::Single);
}

void Thread2::KillMyself() {
  pWin1->Timer2()->SetMode(platform::TimerMode::Single);
  Kill();
}

void Thread2::DeleteItem() {
  for (current_ = 0; current_ < pWin1->pDelItem.size(); ++current_) {
    if (pWin1->pStopThread2) KillMyself();
    MoveOne(pWin1->pDelItem[current_]);
    platform::Yield();
  }
}

// Each item is judged again right before its script runs, with nothing kept from the judgement of the item
// before it: the disk may have changed under the list since, and under this removal since its last item. The
// places too are read again (the mount table, the user-dirs file): a volume mounted, or a folder named the
// user's, while the removal runs stays.
void Thread2::MoveOne(const platform::Dictionary& record) {
  const QString path = record.Text(kDelItemPath);
  const QByteArray bytes = platform::EncodeName(path);
  // An item that lay in a folder moved before it has gone with that folder: nothing is left to move and
  // nothing to report.
  const auto item = platform::FolderItem::FromNativeBytes(bytes);
  if (!item || !item->Exists()) return;
  // A stop takes effect within the judgement, which gives way as it goes: on a deep folder chain it may take a
  // while.
  const RemovalGuard guard(RemovalGuard::Folders::Fresh, [this] { return pWin1->pStopThread2; });
  const auto location = guard.Admit(bytes);
  if (pWin1->pStopThread2) KillMyself();
  if (!location) {
    pWin1->NotMoved(path, guard.BarredByUserDirs(bytes) ? kRefusedUserDirs : kRefusedProtected);
    return;
  }
  const auto judged = record.Item(kDelItemLocation);
  if (judged && judged->NativeBytes() != *location) {
    pWin1->NotMoved(path, kRefusedChanged);
    return;
  }
  if (HoldsKeptItem(guard, *location)) {
    pWin1->NotMoved(path, kRefusedHolds);
    return;
  }
  // The script moves the item only from the folder judged here, and refuses when that folder has changed. The
  // Trash's deletion date comes along, so that the script needs no process of its own to tell the time.
  const QByteArray date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
  const auto status = Globals::gRunBundleScript(QStringLiteral("deleteFolderItem"), {bytes, *location, date});
  if (!status) {
    pWin1->NotMoved(path, Globals::gScriptFailureText(status));
  } else if (*status != 0) {
    pWin1->NotMoved(path, NotMovedReason(*status));
  }
}

bool Thread2::HoldsKeptItem(const RemovalGuard& guard, const QByteArray& location) const {
  if (pWin1->pKeepItem.empty() || !RemovalGuard::IsRealFolder(location)) return false;
  for (const QByteArray& kept : pWin1->pKeepItem) {
    for (const QByteArray& where : guard.KeptLocations(kept)) {
      if (RemovalGuard::Holds(location, where)) return true;
    }
  }
  return false;
}

// The item the error came at, and those after it, are named in the report when they are still in place;
// one that had already gone to the Trash is not.
void Thread2::Event_Error(const QString& message) {
  pWin1->pStopThread2 = true;
  const std::vector<platform::Dictionary>& records = pWin1->pDelItem;
  for (std::size_t i = current_; i < records.size(); ++i) {
    const QString path = records[i].Text(kDelItemPath);
    const auto item = platform::FolderItem::FromNativeBytes(platform::EncodeName(path));
    if (item && item->Exists()) pWin1->NotMoved(path, RefusedAfterError(message));
  }
  pWin1->Timer2()->SetMode(platform::TimerMode::Single);
}
