#include <memory>
#include <vector>

#include "collection/KindCodes.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/NameCase.h"
#include "platform/system/Scheduler.h"
#include "platform/system/SpecialFolders.h"
#include "shared/Globals.h"

using Window1Texts::kKillAuto;
using Window1Texts::SameText;

std::optional<platform::FolderItem> Thread1::FolderApp() {
  return platform::SpecialFolder(platform::SpecialFolderKind::Applications);
}

std::optional<platform::FolderItem> Thread1::FolderPref() {
  return platform::SpecialFolder(platform::SpecialFolderKind::Preferences);
}

std::optional<platform::FolderItem> Thread1::FolderAS() {
  return platform::SpecialFolder(platform::SpecialFolderKind::ApplicationSupport);
}

QString Thread1::Register(const QString& list, const platform::FolderItem& item, const QString& kind) {
  // Whatever a catalogue name leads to, a place the removal must never move is not offered.
  if (pWin1->IsProtected(item)) return list;
  return list + pWin1->AddFIlist(item, kind);
}

QString Thread1::GetItemApp(const QString& list, const QString& appName, const QString& appType, qint64 appKind) {
  const auto folder = FolderApp();
  if (!folder) return list;
  return GetItemApp2(*folder, list, appName, appType, appKind);
}

// The children that exist and are visible folders (packages among them) whose names begin with no ".", in
// listing order: a file is never a candidate. Each stays in a test pass of its own for as long as the reading is
// kept, so that the lookups that test it ask the disk nothing more about the child itself.
struct Thread1::ApplicationCandidates {
  QByteArray folder;
  std::vector<std::unique_ptr<const platform::ItemPass>> passes;
};

std::shared_ptr<const Thread1::ApplicationCandidates> Thread1::Candidates(const platform::FolderItem& folder) {
  if (candidates_ && candidates_->folder == folder.NativeBytes()) return candidates_;
  auto read = std::make_shared<ApplicationCandidates>();
  read->folder = folder.NativeBytes();
  const platform::FolderListing children = folder.List();
  for (int index = 1; index <= children.Count(); ++index) {
    PollStop(kKillAuto);
    if (const auto child = children.ChildAt(index)) {
      // A pass of the child's own, which lasts with the reading (the listing's ends with the next child): what
      // these tests read of it serves every lookup that tests it.
      auto pass =
          std::make_unique<const platform::ItemPass>(*platform::FolderItem::FromNativeBytes(child->NativeBytes()));
      const platform::FolderItem& item = pass->Item();
      if (item.Exists() && item.Visible() && !item.NameBytes().startsWith('.') && item.IsFolder()) {
        read->passes.push_back(std::move(pass));
      }
    }
    platform::Yield();
  }
  if (keepCandidates_) candidates_ = read;
  return read;
}

QString Thread1::GetItemApp2(const platform::FolderItem& folder, const QString& list, const QString& appName,
                             const QString& appType, qint64 appKind) {
  QString result = list;
  const std::shared_ptr<const ApplicationCandidates> candidates = Candidates(folder);
  for (const auto& pass : candidates->passes) {
    PollStop(kKillAuto);
    if (MatchApp(pass->Item(), appName, appType, appKind)) result = GetItemApp3(result, pass->Item());
    platform::Yield();
  }
  return result;
}

QString Thread1::GetItemApp3(const QString& list, const platform::FolderItem& item) {
  const bool package = SameText(Globals::gExtractExtn(item.Name()), QStringLiteral("app"));
  return Register(list, item, package ? KindCodes::kApplication : KindCodes::kApplicationFolder);
}

namespace {

// The entry's item in one standard folder, folder or file alike, registered under the kind.
QString NamedChild(Thread1& worker, const QString& list, const std::optional<platform::FolderItem>& folder,
                   const QString& name, const QString& kind) {
  const auto child = folder ? folder->Child(name) : std::nullopt;
  if (!child || !child->Exists()) return list;
  return worker.Register(list, *child, kind);
}

}  // namespace

QString Thread1::GetItemPref(const QString& list, const QString& prefName) {
  PollStop(kKillAuto);
  return NamedChild(*this, list, FolderPref(), prefName, KindCodes::kPreferences);
}

QString Thread1::GetItemAS(const QString& list, const QString& apSpName) {
  PollStop(kKillAuto);
  return NamedChild(*this, list, FolderAS(), apSpName, KindCodes::kApplicationSupport);
}

QString Thread1::GetItemPlist(const QString& list, const QString& plistNam) {
  PollStop(kKillAuto);
  // A fragment that cannot stand for an item finds nothing: an empty one, ".", or ".." is in the name of
  // nearly every preference file of every program.
  if (!platform::IsChildName(plistNam)) return list;
  const auto folder = FolderPref();
  if (!folder) return list;
  // The edition Plurex keeps a preference list of its own, which the document-folder lookup reads.
  const bool skipEdition = SameText(plistNam, QStringLiteral("Quillet"));
  QString result = list;
  const platform::FolderListing children = folder->List();
  for (int index = 1; index <= children.Count(); ++index) {
    if (const auto child = children.ChildAt(index)) {
      const QString name = child->Name();
      const bool plist = platform::NameContainsIgnoringCase(name, plistNam) &&
                         platform::NameContainsIgnoringCase(name, u"plist") &&
                         !(skipEdition && platform::NameContainsIgnoringCase(name, u"plureX"));
      if (plist) result = Register(result, *child, KindCodes::kPlist);
    }
    platform::Yield();
  }
  return result;
}
