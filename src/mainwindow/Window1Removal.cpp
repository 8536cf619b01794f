#include "mainwindow/RemovalGuard.h"
#include "mainwindow/Thread2.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressWheel.h"
#include "platform/ui/Timer.h"
#include "shared/Globals.h"
#include "shared/RecordKeys.h"

using namespace Window1Texts;

namespace {

const QString kRemoving = QStringLiteral("ゴミ箱に移動中...");

bool IsRemovableKind(const QString& kind) {
  for (const char* code : {"AD", "A", "P", "PL", "AS", "DD"}) {
    if (SameText(kind, QLatin1String(code))) return true;
  }
  return false;
}

}  // namespace

void Window1::DeleteItem() {
  if (Globals::gCautionDlg(NativeHandle(), true, 2, QString(), kCancel, QString(),
                           QStringLiteral("本当にゴミ箱に移動しますか？"),
                           QStringLiteral("Finderの機能を使えば、移動したアイテムを元に戻せます。")) == 1) {
    return;
  }
  pStopThread2 = false;
  Listbox1()->SetListIndex(-1);
  ToolbarItemEnableSet(601, false);
  ToolbarItemEnableSet(602, false);
  ToolbarItemEnableSet(603, false);
  ToolbarItemEnableSet(605, true);
  StaticText1()->SetVisible(true);
  ProgressWheel1()->SetVisible(true);
  StaticText1()->SetText(kRemoving);
  DeleteItem2();

  auto worker = std::make_shared<Thread2>();
  worker->pWin1 = shared_from_this();
  worker->Run();
}

void Window1::DeleteItem2() {
  pDelItem.clear();
  platform::ListBox* list = Listbox1();
  const RemovalGuard guard;
  const int count = list->ListCount();
  for (int row = 0; row < count; ++row) {
    if (pStopThread2) {
      Timer2()->SetMode(platform::TimerMode::Single);
      return;
    }
    if (list->CellCheck(row, 0) && !list->Cell(row, 2).isEmpty()) {
      const auto index = ParseIndex(list->Cell(row, 5));
      if (index && *index < static_cast<qint64>(pFI.size())) {
        const auto item = pFI[static_cast<std::size_t>(*index)].Item(RecordKeys::kItem);
        if (item && item->Exists() && IsRemovableKind(list->Cell(row, 4)) && !guard.Covers(*item)) {
          DeleteItem3(*item);
        }
      }
    }
    platform::Yield();
  }
}

void Window1::DeleteItem3(const platform::FolderItem& item) {
  // A link is no folder here, so it goes to the Trash as the link and never as what it points to.
  QString path = item.NativePath();
  if (item.IsFolder()) path += QLatin1Char('/');
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("Path"), path);
  pDelItem.push_back(std::move(entry));
}

void Window1::Timer2_Action(platform::Timer*) {
  if (pStopThread2) {
    StaticText1()->SetText(kStopped);
  } else {
    StaticText1()->SetVisible(false);
  }
  ProgressWheel1()->SetVisible(false);
  ToolbarItemEnableSet(601, true);
  ToolbarItemEnableSet(602, true);
  ToolbarItemEnableSet(603, true);
  ToolbarItemEnableSet(605, false);
  ToolbarItemEnableSet(606, true);
}

void Window1::RevealFile() {
  const int row = Listbox1()->ListIndex();
  if (row < 0) return;
  Globals::gShellAppleScript(QStringLiteral("revealFolderItem"), Listbox1()->Cell(row, 5), QString());
}

void Window1::Listbox1_Change(platform::ListBox* list) {
  ToolbarItemEnableSet(604, false);
  const int row = list->ListIndex();
  if (row >= 0 && SameText(list->Cell(row, 4), QStringLiteral("DFS"))) ToolbarItemEnableSet(604, true);
}
