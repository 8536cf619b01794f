#include "mainwindow/RemovalGuard.h"

#include <limits.h>
#include <stdlib.h>

#include <QByteArrayView>
#include <QList>
#include <optional>

#include "application/App.h"
#include "platform/system/Bundle.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/Trash.h"

namespace {

std::optional<QByteArray> Resolved(const QByteArray& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.constData(), buffer) == nullptr) return std::nullopt;
  return QByteArray(buffer);
}

// "." and ".." folded by text, as a tool that takes the path apart by its names would read it.
QByteArray FoldedByText(const QByteArray& path) {
  QList<QByteArray> names;
  for (const QByteArray& name : path.split('/')) {
    if (name.isEmpty() || name == ".") continue;
    if (name == "..") {
      if (!names.isEmpty()) names.removeLast();
    } else {
      names.push_back(name);
    }
  }
  return "/" + names.join('/');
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

// The Trash folders that a volume keeps at its top: ".Trash" and ".Trash-<uid>".
bool IsVolumeTrashName(QByteArrayView name) {
  if (name == ".Trash") return true;
  if (!name.startsWith(".Trash-") || name.size() == 7) return false;
  for (qsizetype i = 7; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// Whether one of the path's names passes the test; read in place, as the guard runs once per item.
bool AnyName(QByteArrayView path, bool (*test)(QByteArrayView)) {
  qsizetype start = 0;
  while (start <= path.size()) {
    qsizetype end = path.indexOf('/', start);
    if (end < 0) end = path.size();
    if (test(path.sliced(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

bool IsDotName(QByteArrayView name) { return name == "." || name == ".."; }

}  // namespace

RemovalGuard::RemovalGuard() {
  using platform::SpecialFolderKind;
  places_.push_back("/");
  for (const auto kind :
       {SpecialFolderKind::Home, SpecialFolderKind::Applications, SpecialFolderKind::Preferences,
        SpecialFolderKind::ApplicationSupport, SpecialFolderKind::Documents, SpecialFolderKind::Temporary}) {
    AddPlace(places_, platform::SpecialFolder(kind));
  }
  AddPlace(enclosing_, platform::HomeTrashFolder());
  // Outside a bundle the program's own folder stands for it.
  auto bundle = App::OwnBundle();
  if (!bundle) bundle = platform::ExecutableFile().Parent();
  AddPlace(enclosing_, bundle);
}

bool RemovalGuard::Covers(const platform::FolderItem& item) const { return Covers(item.NativeBytes()); }

bool RemovalGuard::Covers(const QByteArray& path) const {
  if (!path.startsWith('/') || path.contains('\0')) return true;
  // The system climbs ".." from where a link leads, a tool that folds the text climbs from the link: the
  // item is judged at both locations.
  std::vector<QByteArray> paths{path};
  if (AnyName(path, IsDotName)) paths.push_back(FoldedByText(path));
  for (const QByteArray& each : paths) {
    const auto location = Location(each);
    // An item whose folder cannot be resolved cannot be judged, so it is not moved.
    if (!location || CoversLocation(*location)) return true;
  }
  return false;
}

// Where the item named by an absolute path lies: the folders above it resolved, the item itself not, so a
// link is judged as the link that the removal would move. A last name "." or ".." is no link and names a
// folder above, which is resolved with the rest.
std::optional<QByteArray> RemovalGuard::Location(QByteArray path) const {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray name = path.mid(slash + 1);
  if (name.isEmpty()) return QByteArray("/");
  if (name == "." || name == "..") return Resolved(path);
  const auto folder = ResolvedFolder(slash == 0 ? QByteArray("/") : path.left(slash));
  if (!folder) return std::nullopt;
  return *folder == "/" ? "/" + name : *folder + "/" + name;
}

std::optional<QByteArray> RemovalGuard::ResolvedFolder(const QByteArray& folder) const {
  if (const auto known = resolvedFolders_.constFind(folder); known != resolvedFolders_.cend()) return *known;
  auto resolved = Resolved(folder);
  if (resolved) resolvedFolders_.insert(folder, *resolved);
  return resolved;
}

bool RemovalGuard::CoversLocation(const QByteArray& location) const {
  for (const QByteArray& place : places_) {
    if (location == place || Holds(location, place)) return true;
  }
  for (const QByteArray& place : enclosing_) {
    if (location == place || Holds(location, place) || Holds(place, location)) return true;
  }
  return AnyName(location, IsVolumeTrashName);
}
