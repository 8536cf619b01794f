#include "collection/KindCodes.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/CurrentListing.h"
#include "platform/system/FolderAnchor.h"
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

QString Thread1::GetItemApp2(const platform::FolderItem& folder, const QString& list, const QString& appName,
                             const QString& appType, qint64 appKind) {
  QString result = list;
  // The count of each pass is the folder's at that moment: a package added or removed during the lookup is
  // seen by its next pass, and a folder that did not change is not read again.
  platform::CurrentListing children(folder);
  // Each child's questions go to the folder held open here, not down the whole path from "/" again.
  const platform::OpenFolder open(folder.NativeBytes());
  const platform::ScopedFolderAnchor anchor(open.fd, folder.NativeBytes());
  for (int index = 1; index <= children.Count(); ++index) {
    PollStop(kKillAuto);
    const auto child = children.ChildAt(index);
    // Exists, Visible and IsFolder come from the child's one status and FinderInfo reading of this pass.
    if (child && child->Exists() && child->Visible() && !child->NameBytes().startsWith('.') && child->IsFolder() &&
        MatchApp(*child, appName, appType, appKind)) {
      result = GetItemApp3(result, *child);
    }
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

namespace {

// Whether the bytes hold the part, A-Z read as a-z.
bool ContainsIgnoringAsciiCase(QByteArrayView bytes, QByteArrayView part) {
  for (qsizetype at = 0; at + part.size() <= bytes.size(); ++at) {
    if (platform::EqualsIgnoringAsciiCase(bytes.sliced(at, part.size()), part)) return true;
  }
  return false;
}

// The name test of the entry's preference files. Where the name and the fragments are plain ASCII, the case rule of
// the names (NameCase.h) folds A-Z and nothing else, so the name's bytes are searched as they stand: Preferences
// holds thousands of items, and every entry tests them all.
class PlistNameTest {
 public:
  PlistNameTest(const QString& plistNam, bool skipEdition) : plistNam_(plistNam), skipEdition_(skipEdition) {
    if (platform::IsAscii(plistNam.toUtf8())) lowerName_ = plistNam.toLatin1().toLower();
  }

  bool Matches(QByteArrayView bytes) const {
    if (!lowerName_.isNull() && platform::IsAscii(bytes)) {
      return ContainsIgnoringAsciiCase(bytes, lowerName_) && ContainsIgnoringAsciiCase(bytes, "plist") &&
             !(skipEdition_ && ContainsIgnoringAsciiCase(bytes, "plurex"));
    }
    const QString name = platform::DecodeName(bytes);
    return platform::NameContainsIgnoringCase(name, plistNam_) && platform::NameContainsIgnoringCase(name, u"plist") &&
           !(skipEdition_ && platform::NameContainsIgnoringCase(name, u"plureX"));
  }

 private:
  QString plistNam_;
  QByteArray lowerName_;  // null when the fragment is not plain ASCII
  bool skipEdition_;
};

}  // namespace

QString Thread1::GetItemPlist(const QString& list, const QString& plistNam) {
  PollStop(kKillAuto);
  // A fragment that cannot stand for an item finds nothing: an empty one, ".", or ".." is in the name of
  // nearly every preference file of every program.
  if (!platform::IsChildName(plistNam)) return list;
  const auto folder = FolderPref();
  if (!folder) return list;
  // The edition Plurex keeps a preference list of its own, which the document-folder lookup reads.
  const PlistNameTest test(plistNam, SameText(plistNam, QStringLiteral("Quillet")));
  QString result = list;
  const platform::FolderListing children = folder->List();
  for (int index = 1; index <= children.Count(); ++index) {
    // Most items are no preference file of the entry: their names are tested before they are taken.
    const std::optional<QByteArrayView> name = children.ChildNameAt(index);
    if (!name || test.Matches(*name)) {
      // A listed name is the child's own; a link's child is the item it leads to, judged by that item's name.
      const auto child = children.ChildAt(index);
      if (child && (name || test.Matches(child->NameBytes()))) result = Register(result, *child, KindCodes::kPlist);
    }
    platform::Yield();
  }
  return result;
}
