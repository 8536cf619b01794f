#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/system/Scheduler.h"

class Window1;
namespace search {
class SearchCatalogue;
struct WalkItem;
}  // namespace search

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

  // --- Automatic collection: the catalogue walk, the standard-folder lookups, the list entries --------
  // Every lookup takes the catalogue entry's index list and returns it grown by its own registrations.
  void GetItem2();
  QString GetItemApp(const QString& list, const QString& appName, const QString& appType, qint64 appKind);
  QString GetItemApp2(const platform::FolderItem& folder, const QString& list, const QString& appName,
                      const QString& appType, qint64 appKind);
  QString GetItemApp3(const QString& list, const platform::FolderItem& item);
  QString GetItemPref(const QString& list, const QString& prefName);
  QString GetItemPlist(const QString& list, const QString& plistNam);
  QString GetItemAS(const QString& list, const QString& apSpName);
  // Registers a found item with the window unless the removal guard refuses it; the list grows by the
  // index the window hands out, or not at all for an item registered before in the run.
  QString Register(const QString& list, const platform::FolderItem& item, const QString& kind);
  std::optional<platform::FolderItem> FolderApp();
  std::optional<platform::FolderItem> FolderPref();
  std::optional<platform::FolderItem> FolderAS();
  void SetItem(const QString& list, const QString& appLabel);

  // --- Application tests, shared with the folder search ------------------------------------------------
  bool MatchApp(const platform::FolderItem& item, const QString& appName, const QString& appType, qint64 appKind);
  bool MatchAppF(const platform::FolderItem& item, const QString& appType);
  bool MatchAppD(const platform::FolderItem& folder, const QString& appType);
  bool MatchAppFN(const platform::FolderItem& item, const QString& appName);

  // --- Document folders that the products record in their own preference files ------------------------
  QString GetItemDoc(const QString& list, const QString& docType);
  QString GetItemDocDPell(const QString& list, qint64 generation);
  QString GetItemDocDMorad(const QString& list, qint64 generation);
  QString GetItemDocDQlt(const QString& list, qint64 generation);
  std::optional<platform::FolderItem> GetItemDocDPell2(const platform::FolderItem& folder, qint64 generation);
  std::optional<platform::FolderItem> GetItemDocDMorad2(const platform::FolderItem& folder);
  std::optional<platform::FolderItem> GetItemDocDMoradII2(const platform::FolderItem& folder);
  std::optional<platform::FolderItem> GetItemDocDQlt2(const platform::FolderItem& folder);
  std::optional<platform::FolderItem> GetItemDocDQltII2(const platform::FolderItem& folder);
  QString GetItemDocDQltPx(const QString& list);

  // --- Folder search: the walk of the chosen folder and its three item tests ------------------------------
  void FindItem2(const platform::FolderItem& folder);
  // Each test appends at most one search entry; the extension test answers whether it did.
  void FindItem3(const search::WalkItem& item);
  void FindItem4(const search::WalkItem& item);
  bool FindItem5(const search::WalkItem& item);

  // Leaves the stop mark in the window, sets its Timer1 and ends this worker: nothing after it runs.
  [[noreturn]] void KillMyself(const QString& reason);
  // The stop test of the polling points: a stop request ends the worker with the stop mark.
  void PollStop(const QString& stopMark);

  // Tests script a run: the body takes the place of the mode's collection, between the start and the end
  // signal. None restores the collections.
  static void SetRunBodyForTesting(std::function<void(Thread1&)> body);

 protected:
  void Event_Run() override;
  // A run that ends with an error still gives its one end signal: the window shows the error and lists
  // what the run wrote until then.
  void Event_Error(const QString& message) override;

 private:
  // What the folder search reads of the catalogue, read on its first use in a run.
  const search::SearchCatalogue& FindCatalogue();
  std::shared_ptr<const search::SearchCatalogue> searchCatalogue_;
};
