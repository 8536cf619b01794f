#include <algorithm>

#include "mainwindow/Thread2.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/Scheduler.h"
#include "platform/system/TextEncoding.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressWheel.h"
#include "platform/ui/Timer.h"
#include "shared/Globals.h"
#include "shared/RecordKeys.h"
#include "shared/RemovalGuard.h"

using namespace Window1Texts;

namespace {

const QString kRemoving = QStringLiteral("ゴミ箱に移動中...");

// Every item that stayed, each with its reason; a report taller than the screen scrolls.
QString NotMovedReport(const QStringList& lines) {
  QString report = QStringLiteral("次の項目はゴミ箱に移動しませんでした。\n");
  for (const QString& line : lines) {
    const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
    report += QStringLiteral("\n・") + line.left(tab) + QStringLiteral("\n　") + line.mid(tab + 1);
  }
  return report;
}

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
  try {
    DeleteItem2();
  } catch (const std::exception& error) {
    EndFailedRemoval(QString::fromUtf8(error.what()));
    return;
  }

  auto worker = std::make_shared<Thread2>();
  worker->pWin1 = shared_from_this();
  worker->Run();
}

std::optional<std::pair<platform::FolderItem, std::size_t>> Window1::CheckedItem(int row) const {
  platform::ListBox* list = Listbox1();
  if (!list->CellCheck(row, 0) || list->Cell(row, 2).isEmpty()) return std::nullopt;
  const auto index = ParseIndex(list->Cell(row, 5));
  if (!index || *index >= static_cast<qint64>(pFI.size())) return std::nullopt;
  const auto item = pFI[static_cast<std::size_t>(*index)].Item(RecordKeys::kItem);
  if (!item || !item->Exists() || !IsRemovableKind(list->Cell(row, 4))) return std::nullopt;
  return std::make_pair(*item, static_cast<std::size_t>(*index));
}

void Window1::DeleteItem2() {
  pDelItem.clear();
  pKeepItem.clear();
  pNotMoved.clear();
  const RemovalGuard guard(RemovalGuard::Folders::Fresh);
  std::vector<bool> moving(pFI.size(), false);
  const int count = Listbox1()->ListCount();
  for (int row = 0; row < count; ++row) {
    if (pStopThread2) {
      Timer2()->SetMode(platform::TimerMode::Single);
      return;
    }
    if (const auto checked = CheckedItem(row)) {
      const auto& [item, index] = *checked;
      const auto location = guard.Admit(item.NativeBytes());
      const auto listed = pFI[index].Item(RecordKeys::kLocation);
      if (!location) {
        NotMoved(item.NativePath(), guard.BarredByUserDirs(item.NativeBytes()) ? kRefusedUserDirs : kRefusedProtected);
      } else if (listed && listed->NativeBytes() != *location) {
        NotMoved(item.NativePath(), kRefusedChanged);
      } else if (const auto where = platform::FolderItem::FromNativeBytes(*location)) {
        DeleteItem3(item);
        pDelItem.back().SetValue(kDelItemLocation, *where);
        moving[index] = true;
      }
    }
    platform::Yield();
  }
  DropHoldersOfKeptItems(guard, moving);
}

// Nothing has moved yet: every checked item stays, and the report says so for each.
void Window1::EndFailedRemoval(const QString& error) {
  pStopThread2 = true;
  pDelItem.clear();
  pNotMoved.clear();
  try {
    const int count = Listbox1()->ListCount();
    for (int row = 0; row < count; ++row) {
      if (const auto checked = CheckedItem(row)) NotMoved(checked->first.NativePath(), RefusedAfterError(error));
    }
  } catch (const std::exception&) {
    // The status line still says that the removal stopped.
  }
  Timer2()->SetMode(platform::TimerMode::Single);
}

// Every listed item that does not move stays whole: an item that holds one (an unchecked document folder
// inside a checked Application Support folder, the items of a collapsed group), or holds where its link
// leads, stays with it.
void Window1::DropHoldersOfKeptItems(const RemovalGuard& guard, const std::vector<bool>& moving) {
  std::vector<QByteArray> kept;
  for (std::size_t i = 0; i < pFI.size(); ++i) {
    const auto item = pFI[i].Item(RecordKeys::kItem);
    if (moving[i] || !item || !item->Exists()) continue;
    pKeepItem.push_back(item->NativeBytes());
    for (QByteArray& location : guard.KeptLocations(item->NativeBytes())) kept.push_back(std::move(location));
  }
  if (kept.empty()) return;
  std::sort(kept.begin(), kept.end());
  std::vector<platform::Dictionary> records;
  for (platform::Dictionary& record : pDelItem) {
    const auto where = record.Item(kDelItemLocation);
    const QByteArray location = where ? where->NativeBytes() : QByteArray();
    // Sorted, what a folder holds follows its own path and "/" at once.
    const QByteArray folder = location == "/" ? location : location + '/';
    const auto next = std::lower_bound(kept.begin(), kept.end(), folder);
    if (!location.isEmpty() && next != kept.end() && next->startsWith(folder) && RemovalGuard::IsRealFolder(location)) {
      NotMoved(record.Text(kDelItemPath), kRefusedHolds);
    } else {
      records.push_back(std::move(record));
    }
  }
  pDelItem = std::move(records);
}

void Window1::DeleteItem3(const platform::FolderItem& item) {
  // A link is no folder here, so it goes to the Trash as the link and never as what it points to.
  QString path = item.NativePath();
  if (item.IsFolder()) path += QLatin1Char('/');
  platform::Dictionary entry;
  entry.SetValue(kDelItemPath, path);
  pDelItem.push_back(std::move(entry));
}

void Window1::NotMoved(const QString& path, const QString& why) {
  // Named as the list names it: a folder's path without the "/" the script is given.
  QString named = path;
  while (named.size() > 1 && named.endsWith(QLatin1Char('/'))) named.chop(1);
  pNotMoved.append(named + QLatin1Char('\t') + why);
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
  // The line goes, and a screen reader hears that the removal ended; a report says so itself.
  if (!pStopThread2 && pNotMoved.isEmpty()) StaticText1()->Announce(kRemovalEnded);
  // The end handling may run twice after a stop; the report is shown once.
  if (!pNotMoved.isEmpty()) {
    const QString report = NotMovedReport(pNotMoved);
    pNotMoved.clear();
    platform::MsgBox(report);
  }
}

namespace {

// revealFolderItem's exit status when no file manager answered and no opener could show the folder.
constexpr int kNothingCouldShow = 3;

// The folder that revealFolderItem opens when no file manager answers: the one that holds the item.
QString HoldingFolder(QString path) {
  while (path.endsWith(u'/')) path.chop(1);
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

}  // namespace

void Window1::RevealFile() {
  const int row = Listbox1()->ListIndex();
  if (row < 0) return;
  const QString path = Listbox1()->Cell(row, 5);
  const auto status = Globals::gRunBundleScript(QStringLiteral("revealFolderItem"), {platform::EncodeName(path)});
  if (status == kNothingCouldShow) {
    platform::MsgBox(NothingCouldShow(HoldingFolder(path)));
  } else if (const QString failure = Globals::gScriptFailureText(status); !failure.isEmpty()) {
    platform::MsgBox(failure);
  }
}

void Window1::Listbox1_Change(platform::ListBox* list) {
  ToolbarItemEnableSet(604, false);
  const int row = list->ListIndex();
  if (row >= 0 && SameText(list->Cell(row, 4), QStringLiteral("DFS"))) ToolbarItemEnableSet(604, true);
}
