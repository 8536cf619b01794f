#include "collection/Thread1.h"
#include "platform/system/CurrentListing.h"
#include "platform/system/NameCase.h"
#include "platform/system/Scheduler.h"
#include "shared/FolderItemEx.h"
#include "shared/Globals.h"

namespace {

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

bool Thread1::MatchApp(const platform::FolderItem& tested, const QString& appName, const QString& appType,
                       qint64 appKind) {
  // What the item is, asked by the package test of this call and again by its code reading, comes from one
  // question to the system.
  const platform::ItemPass pass(tested);
  const platform::FolderItem& item = pass.Item();
  // The cheap decisions first: kind and type text before anything is read from the disk.
  if (appKind == 2) return Globals::gGetBundleIdentifier(item, appType);
  if (SameText(appType, QStringLiteral("APPL----"))) return MatchAppFN(item, appName);
  if (Globals::gAppPackage(item)) return MatchAppF(item, appType);
  if (item.IsFolder()) return MatchAppD(item, appType);
  return false;
}

// The code is read only as far as it takes to tell it from appType.
bool Thread1::MatchAppF(const platform::FolderItem& item, const QString& appType) {
  return SameText(Globals::gGetTypeCre(item, appType.size()), appType);
}

bool Thread1::MatchAppD(const platform::FolderItem& folder, const QString& appType) {
  // Each pass counts the folder's children as they are then.
  platform::CurrentListing children(folder);
  for (int index = 1; index <= children.Count(); ++index) {
    const auto child = children.ChildAt(index);
    if (child && child->Exists()) {
      const bool candidate =
          Globals::gAppPackage(*child) || SameText(FolderItemEx::gGetType(*child), QStringLiteral("APPL"));
      if (candidate && SameText(Globals::gGetTypeCre(*child, appType.size()), appType)) return true;
    }
    platform::Yield();
  }
  return false;
}

bool Thread1::MatchAppFN(const platform::FolderItem& item, const QString& appName) {
  // An empty name would be contained in every name.
  if (appName.isEmpty() || !platform::NameContainsIgnoringCase(item.Name(), appName)) return false;
  return Globals::gGetTypeFileInfo(item);
}
