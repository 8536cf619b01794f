#include "mainwindow/RemovalGuard.h"

#include <limits.h>
#include <stdlib.h>

#include <optional>

#include "application/App.h"
#include "platform/system/Bundle.h"
#include "platform/system/SpecialFolders.h"

namespace {

std::optional<QByteArray> Resolved(const QByteArray& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.constData(), buffer) == nullptr) return std::nullopt;
  return QByteArray(buffer);
}

// The item's path with the folders above it resolved but not the item itself: a link is judged as the
// link that the removal would move.
std::optional<QByteArray> ItemPath(const platform::FolderItem& item) {
  const auto parent = item.Parent();
  if (!parent) return QByteArray("/");
  const auto folder = Resolved(parent->NativeBytes());
  if (!folder) return std::nullopt;
  const QByteArray name = platform::EncodeName(item.Name());
  return *folder == "/" ? "/" + name : *folder + "/" + name;
}

bool Holds(const QByteArray& outer, const QByteArray& inner) {
  if (outer == "/") return inner.startsWith('/') && inner.size() > 1;
  return inner.size() > outer.size() && inner.startsWith(outer) && inner[outer.size()] == '/';
}

void AddPlace(std::vector<QByteArray>& list, const std::optional<platform::FolderItem>& place) {
  if (!place) return;
  list.push_back(place->NativeBytes());
  if (const auto resolved = Resolved(place->NativeBytes())) list.push_back(*resolved);
}

std::optional<platform::FolderItem> TrashFolder() {
  QByteArray data = qgetenv("XDG_DATA_HOME");
  if (!data.startsWith('/')) {
    const auto home = platform::SpecialFolder(platform::SpecialFolderKind::Home);
    if (!home) return std::nullopt;
    data = home->NativeBytes() + "/.local/share";
  }
  return platform::FolderItem::FromNativeBytes(data + "/Trash");
}

// The Trash folders that a volume keeps at its top: ".Trash" and ".Trash-<uid>".
bool IsVolumeTrashName(const QByteArray& name) {
  if (name == ".Trash") return true;
  if (!name.startsWith(".Trash-") || name.size() == 7) return false;
  for (qsizetype i = 7; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

bool InVolumeTrash(const QByteArray& path) {
  for (const QByteArray& component : path.split('/')) {
    if (IsVolumeTrashName(component)) return true;
  }
  return false;
}

}  // namespace

RemovalGuard::RemovalGuard() {
  using platform::SpecialFolderKind;
  places_.push_back("/");
  for (const auto kind :
       {SpecialFolderKind::Home, SpecialFolderKind::Applications, SpecialFolderKind::Preferences,
        SpecialFolderKind::ApplicationSupport, SpecialFolderKind::Documents, SpecialFolderKind::Temporary}) {
    AddPlace(places_, platform::SpecialFolder(kind));
  }
  AddPlace(enclosing_, TrashFolder());
  // Outside a bundle the program's own folder stands for it.
  auto bundle = App::OwnBundle();
  if (!bundle) bundle = platform::ExecutableFile().Parent();
  AddPlace(enclosing_, bundle);
}

bool RemovalGuard::Covers(const platform::FolderItem& item) const {
  const auto path = ItemPath(item);
  // An item whose folder cannot be resolved cannot be judged, so it is not moved.
  if (!path) return true;
  for (const QByteArray& place : places_) {
    if (*path == place || Holds(*path, place)) return true;
  }
  for (const QByteArray& place : enclosing_) {
    if (*path == place || Holds(*path, place) || Holds(place, *path)) return true;
  }
  return InVolumeTrash(*path);
}
