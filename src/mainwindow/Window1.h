#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/system/Dictionary.h"
#include "platform/toolbar/Objc.h"
#include "platform/ui/Window.h"

namespace platform {
class ListBox;
class ProgressWheel;
class Label;
class Timer;
class CheckBox;
class Graphics;
}  // namespace platform
class RemovalGuard;

// The main window: the result list, the status line with its progress wheel, the self-removal check box,
// the two timers through which the workers hand the end of a run back, the toolbar, and the run state that
// the window and the workers share. Its handlers live in the files named after what they do.
class Window1 : public platform::Window, public std::enable_shared_from_this<Window1> {
 public:
  // The application's one main window, made on the first call.
  static std::shared_ptr<Window1> Instance();
  // Drops the one instance (tests).
  static void ResetInstance();
  // The instance as the application's main window: made and shown, and its workers stopped when the
  // application quits.
  static platform::Window* OpenMainWindow();

  Window1();
  ~Window1() override;

  // --- Run state, shared with the workers -------------------------------------------------------------
  bool pStopThread2 = false;
  std::vector<platform::Dictionary> pFI;  // FIEntry: "item", "kind"
  bool pStopThread1 = false;
  qint64 pCountGet = 0;
  qint64 pCountFind = 0;
  QString pMode;
  std::vector<platform::Dictionary> pList;     // ListEntry
  std::vector<platform::Dictionary> pDelItem;  // DelItemEntry: "Path", "Location"
  // The native paths of the listed items that the current removal leaves in place: no item that holds one
  // of them moves.
  std::vector<QByteArray> pKeepItem;
  // Each checked item that the current removal left in place, with why: one report at its end.
  QStringList pNotMoved;
  std::array<bool, 11> pEnable{};  // enabled state of tag 600 + index
  QString pErrorMsg;
  // The lines of what a collection found but held back, each with why: a problem dialog section of their own.
  QString pHeldMsg;

  // --- Layout and controls (layout) --------------------------------------------------------------------
  void Layout();
  void CreateControls();
  platform::ListBox* Listbox1() const;
  platform::ProgressWheel* ProgressWheel1() const;
  platform::Label* StaticText1() const;
  platform::Timer* Timer1() const;
  platform::Timer* Timer2() const;
  platform::CheckBox* CheckBox1() const;
  void InitApp();
  void CheckBox1_Action(platform::CheckBox* box);

  // --- Run control and end of run ----------------------------------------------------------------------
  void GetItem(const QString& mode);
  void Timer1_Action(platform::Timer* timer);
  void ResetMainWinInfo(const QString& mode);
  void ShowProgress(const QString& mode);
  void ClearListBox();

  // --- Results list model -----------------------------------------------------------------------------
  QString AddFIlist(const platform::FolderItem& item, const QString& kind);  // on the collection worker
  // Whether the removal guard refuses the item: a lookup asks this before it registers, so that it can
  // write its problem line for an item that may never be listed.
  bool IsProtected(const platform::FolderItem& item);
  // Notes an existing item that a product's file named and the guard held back, under the label of its problem
  // line (none: its path alone), with the reason.
  void HoldBack(const QString& label, const platform::FolderItem& item);
  void GetItemDoneAuto();
  void GetItemDoneFind();
  void Listbox1_ExpandRow(platform::ListBox* list, int row);
  void ExpRow(int row);
  int ExpRowIdx(const QString& indexList, int position);
  int ExpRowIdx2(qint64 index);
  void Listbox1_CellAction(platform::ListBox* list, int row, int column);
  bool Listbox1_CellBackgroundPaint(platform::ListBox* list, platform::Graphics& g, int row, int column);

  // --- Removal and show in the file manager ------------------------------------------------------------
  void DeleteItem();
  void DeleteItem2();
  void DeleteItem3(const platform::FolderItem& item);
  // Notes a checked item that stays in place, for the report at the removal's end.
  void NotMoved(const QString& path, const QString& why);
  void DropHoldersOfKeptItems(const RemovalGuard& guard, const std::vector<bool>& moving);
  void Timer2_Action(platform::Timer* timer);
  void RevealFile();
  void Listbox1_Change(platform::ListBox* list);

  // --- Toolbar ------------------------------------------------------------------------------------------
  void InitToolbar();
  void ToolbarItemClicked(const platform::objc::Id& sender);
  void ToolbarItemEnableSet(int tag, bool enabled);
  platform::objc::Id ToolbarItemGetButton(int tag);
  bool MenuItemClicked(const platform::objc::Id& menuItem);
  void ResetToolbarMode();

 protected:
  void Event_Open() override;

 private:
  void _CreateControls0();
  // The removal guard of the current run, made by its first question; a run's start drops it.
  const RemovalGuard& Guard();
  // The checked row's item when the row would give a removal record, and its index in pFI.
  std::optional<std::pair<platform::FolderItem, std::size_t>> CheckedItem(int row) const;
  // Ends a removal that failed before its worker started as a stop ends it, naming every checked item.
  void EndFailedRemoval(const QString& error);
  // Brings the register's index in step with pFI, which the window empties and tests fill as they like.
  void SyncRegisterIndex();

  std::shared_ptr<const RemovalGuard> guard_;
  // The register's index: each entry's native path folded for case, and the first entry that has it.
  QHash<QString, std::size_t> registerIndex_;
  std::size_t registerIndexed_ = 0;  // the entries of pFI that the index holds
  QByteArray registerLast_;          // the native path of the last of them

  // The position in pList of the first entry whose "Cell5" names each register index, so that a group's
  // children are found without a scan of pList each. Built when a run's list is built, and again when
  // pList has been replaced or resized since or the entry found no longer names the index.
  struct ChildIndex {
    std::unordered_map<qint64, std::size_t> positions;
    const platform::Dictionary* entries = nullptr;
    std::size_t count = 0;
  };
  void BuildChildIndex();
  int ChildEntry(qint64 index);
  ChildIndex childIndex_;

  struct Controls;
  std::unique_ptr<Controls> controls_;
};
