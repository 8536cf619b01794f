/*
 * Starts and finishes a collection run of the main window. GetItem checks the mode and asks before
 * earlier results are discarded. It then resets the run's state and toolbar, hands a Thread1 the
 * window, the mode and any chosen folder, and returns without waiting. Timer1_Action ends a run:
 * it restores the toolbar through ResetMainWinInfo, calls the done handler for the mode, and
 * reports missing and held-back items in one dialog. pCountGet and pCountFind decide whether a new
 * run empties the list first, and ClearListBox sets both back to 0.
 */
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/SpecialFolders.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressWheel.h"
#include "shared/Globals.h"

using namespace Window1Texts;

namespace {

const QString kFindQuestion = QStringLiteral("本処理を実行すると、自動取得リストはクリアされます。続けますか？");
const QString kClearQuestion = QStringLiteral("本当にクリアしますか？");
const QString kFolderPrompt = QStringLiteral("検索を開始するフォルダを指定して下さい。");
const QString kCollecting = QStringLiteral("取得中...");
const QString kSearching = QStringLiteral("取得中...（検索範囲によっては数分かかる場合があります。）");
const QString kProblemMessage = QStringLiteral("初期設定ファイルで指定されているアイテムが見つかりませんでした。");
const QString kProblemExplanation =
    QStringLiteral("削除、移動された可能性があります。アイテムの所在を確認して下さい。");

}  // namespace

void Window1::GetItem(const QString& mode) {
  const bool auto_ = SameText(mode, kAutoItem);
  const bool find = SameText(mode, kFindItem);
  std::optional<platform::FolderItem> folder;
  // A find after an auto collection (pCountGet non-zero) asks first, because the first find
  // empties the list; an answer of 1 returns with nothing changed.
  if (find) {
    if (pCountGet != 0 &&
        Globals::gCautionDlg(NativeHandle(), true, 2, QString(), kCancel, QString(), kFindQuestion, QString()) == 1) {
      return;
    }
    // A find needs a folder. The picker opens at Documents, and cancelling it returns before any
    // state is touched.
    folder = platform::Dialogs().SelectFolder(NativeHandle(), kFolderPrompt,
                                              platform::SpecialFolder(platform::SpecialFolderKind::Documents));
    if (!folder) return;
  }

  pMode = mode;
  // Cleared so that a Stop left from an earlier run is not read as stopping this one, as
  // Timer1_Action would read it.
  pStopThread1 = false;
  guard_.reset();  // the special folders are read afresh for every run
  Listbox1()->SetListIndex(-1);
  // While the worker runs, only Stop (605) is usable. Get (601), Delete (602), Find (603) and
  // Clear (606) stay off until ResetMainWinInfo turns them back on.
  ToolbarItemEnableSet(601, false);
  ToolbarItemEnableSet(602, false);
  ToolbarItemEnableSet(603, false);
  ToolbarItemEnableSet(605, true);
  ToolbarItemEnableSet(606, false);
  // Results and messages of the previous run are dropped, so the end dialog reports this run only.
  pList.clear();
  pErrorMsg.clear();
  pHeldMsg.clear();

  if (auto_) {
    Listbox1()->RemoveAllRows();
    pFI.clear();
    // An auto run always starts from an empty list and marks that it has collected, so the next
    // find asks first; pCountFind returns to 0 so that this find empties the list.
    pCountGet = 1;
    pCountFind = 0;
    ShowProgress(kAutoItem);
  } else if (find) {
    // Only the first find after an auto run or a clear empties the list; later finds add to it.
    // Example: with pCountFind at 0 the rows are cleared and it becomes 1, and a second find keeps
    // the rows and makes it 2.
    if (pCountFind == 0) {
      Listbox1()->RemoveAllRows();
      pFI.clear();
    }
    ++pCountFind;
    ShowProgress(kFindItem);
  }

  // The worker holds a shared pointer to the window, so the window lives at least as long as the
  // worker keeps it.
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = shared_from_this();
  worker->pMode = mode;
  worker->pFI = folder;
  worker->Run();
}

void Window1::ShowProgress(const QString& mode) {
  StaticText1()->SetVisible(true);
  ProgressWheel1()->SetVisible(true);
  // An auto run shows kCollecting; every other mode shows the longer kSearching notice.
  StaticText1()->SetText(SameText(mode, kAutoItem) ? kCollecting : kSearching);
}

void Window1::Timer1_Action(platform::Timer*) {
  // After a Stop, no done handler runs and no problem dialog appears.
  if (pStopThread1) {
    StaticText1()->SetText(kStopped);
    ProgressWheel1()->SetVisible(false);
    ResetMainWinInfo(pMode);
    return;
  }
  ResetMainWinInfo(pMode);
  if (SameText(pMode, kAutoItem)) {
    GetItemDoneAuto();
  } else if (SameText(pMode, kFindItem)) {
    GetItemDoneFind();
  }
  // Example: with pErrorMsg "A" and pHeldMsg "B", the explanation is kProblemExplanation, a blank
  // line and A, then on a new line kHeldMessage, a blank line and B.
  if (!pErrorMsg.isEmpty() || !pHeldMsg.isEmpty()) {
    platform::MessageDialogSpec spec;
    spec.cautionIcon = true;
    // What is missing keeps its heading; what was found and held back follows under its own, or stands alone.
    if (pErrorMsg.isEmpty()) {
      spec.message = kHeldMessage;
      spec.explanation = pHeldMsg;
    } else {
      spec.message = kProblemMessage;
      spec.explanation = kProblemExplanation + QStringLiteral("\n\n") + pErrorMsg;
      if (!pHeldMsg.isEmpty())
        spec.explanation += QStringLiteral("\n") + kHeldMessage + QStringLiteral("\n\n") + pHeldMsg;
    }
    platform::Dialogs().ShowMessageDialog(nullptr, spec);
  }
}

void Window1::ResetMainWinInfo(const QString& mode) {
  // A stop mark keeps the status text visible with kStopped; every other mode hides it.
  if (IsStopMark(mode)) {
    StaticText1()->SetText(kStopped);
  } else {
    StaticText1()->SetVisible(false);
  }
  ProgressWheel1()->SetVisible(false);
  ToolbarItemEnableSet(601, true);
  // Delete (602) is offered only after an auto run, whether it finished or was stopped; after a
  // find it stays off.
  ToolbarItemEnableSet(602, SameText(mode, kAutoItem) || SameText(mode, kKillAuto));
  ToolbarItemEnableSet(603, true);
  ToolbarItemEnableSet(605, false);
  ToolbarItemEnableSet(606, true);
}

void Window1::ClearListBox() {
  // An answer of 1 keeps the list as it is.
  if (Globals::gCautionDlg(NativeHandle(), true, 2, QString(), kCancel, QString(), kClearQuestion, QString()) == 1) {
    return;
  }
  Listbox1()->RemoveAllRows();
  pFI.clear();
  // Both counters return to 0, so the next find neither asks nor keeps rows.
  pCountGet = 0;
  pCountFind = 0;
}
