/*
 * Finds the application's own files. Each lookup yields an item only when the folder and the file
 * both exist, so Catalogue::ReadFirstUsable can try places in turn.
 */
#include "application/BundleFiles.h"

#include "platform/system/Bundle.h"

namespace BundleFiles {

namespace {

// Passes absence through so that calls nest: a missing Resources folder or Japanese.lproj yields
// none.
std::optional<platform::FolderItem> Existing(const std::optional<platform::FolderItem>& folder, const QString& name) {
  if (!folder) return std::nullopt;
  auto item = folder->Child(name);
  if (!item || !item->Exists()) return std::nullopt;
  return item;
}

}  // namespace

std::optional<platform::FolderItem> ResourcesFolder() {
  auto resources = platform::ResourcesFolder();
  if (!resources || !resources->Exists()) return std::nullopt;
  return resources;
}

std::optional<platform::FolderItem> LocalizedFile(const QString& name) {
  return Existing(Existing(ResourcesFolder(), QStringLiteral("Japanese.lproj")), name);
}

std::optional<platform::FolderItem> DefaultFolderFile(const QString& name) {
  return Existing(platform::DefaultFolder(), name);
}

}  // namespace BundleFiles
