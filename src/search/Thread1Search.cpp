// The folder search of the collection worker: the walk of the chosen folder and the three item tests.

#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/FolderAnchor.h"
#include "platform/system/Scheduler.h"
#include "search/FolderWalk.h"
#include "search/SearchCatalogue.h"
#include "search/WalkItem.h"
#include "shared/Globals.h"
#include "shared/RecordKeys.h"

namespace {

// Every search entry is one flat row; the window reads all six keys. The row's text shows the name with its
// control characters made visible; its path stays exact, for the Finder command.
void AppendSearchEntry(Window1& window, const search::WalkItem& found, const QString& label) {
  if (found.walk != nullptr && !found.walk->ClaimListing(found)) return;
  const platform::FolderItem item = found.Item();
  platform::Dictionary& entry = window.pList.emplace_back();
  entry.SetValue(RecordKeys::kFname, search::VisibleName(item.Name()));
  entry.SetValue(RecordKeys::kPicture, Globals::gMakeListFolIcon(found.TestItem()));
  entry.SetValue(RecordKeys::kColumn1, Globals::gDateTime(found.ModificationDate()));
  entry.SetValue(RecordKeys::kColumn2, label);
  entry.SetValue(RecordKeys::kColumn4, QStringLiteral("DFS"));
  entry.SetValue(RecordKeys::kColumn5, item.NativePath());
}

}  // namespace

void Thread1::FindItem() {
  searchCatalogue_.reset();
  if (pFI) FindItem2(*pFI);
}

void Thread1::FindItem2(const platform::FolderItem& folder) {
  search::FolderWalk walk(folder.NativeBytes());
  while (walk.Depth() > 0) {
    if (!walk.HasNext()) {
      walk.Pop();
      // The pass of the parent folder that walked this one ends here.
      if (walk.Depth() > 0) platform::Yield();
      continue;
    }
    PollStop(Window1Texts::kKillFind);
    if (const search::WalkItem* child = walk.Next()) {
      if (FindItem5(*child)) {
        // Listed as a document, folder or not: not entered.
      } else if (child->folder && !child->IsPackage()) {
        if (walk.Enter()) continue;
      } else {
        // What the tests read inside the item is asked of the folder that the walk holds open.
        const platform::ScopedFolderAnchor anchor(child->folderFd, child->FolderBytes());
        FindItem3(*child);
        FindItem4(*child);
      }
    }
    platform::Yield();
  }
}

const search::SearchCatalogue& Thread1::FindCatalogue() {
  if (!searchCatalogue_) searchCatalogue_ = std::make_shared<const search::SearchCatalogue>(Globals::gItem);
  return *searchCatalogue_;
}

void Thread1::FindItem3(const search::WalkItem& item) {
  // Every application test needs a folder's Contents or children: a plain file is none of them, so no
  // application can match it and nothing needs to be read.
  if (!item.folder && !item.IsPackage()) return;
  const platform::FolderItem fileItem = item.TestItem();
  for (const search::SearchCatalogue::App& app : FindCatalogue().Apps()) {
    if (MatchApp(fileItem, app.name, app.type, app.kind)) {
      AppendSearchEntry(*pWin1, item, app.label);
      return;
    }
    platform::Yield();
  }
}

void Thread1::FindItem4(const search::WalkItem& item) {
  const search::SearchCatalogue& catalogue = FindCatalogue();
  if (catalogue.Documents().empty()) return;
  // Read once for the call, as far as it takes to tell it from the longest document type.
  const QString code =
      item.IsPackage() ? Globals::gGetTypeCre(item.TestItem(), catalogue.LongestDocument()) : item.TypeCreator();
  if (const QString* label = catalogue.MatchCode(code)) AppendSearchEntry(*pWin1, item, *label);
}

bool Thread1::FindItem5(const search::WalkItem& item) {
  const search::SearchCatalogue& catalogue = FindCatalogue();
  if (catalogue.Extensions().empty()) return false;
  const QString* label = catalogue.MatchExtension(item.ExtensionBytes());
  if (!label) return false;
  AppendSearchEntry(*pWin1, item, *label);
  return true;
}
