#pragma once

#include <QByteArray>
#include <QHash>
#include <optional>
#include <vector>

#include "platform/system/FolderItem.h"

// The places that no list offers for removal and that the removal never moves to the Trash, whatever a
// catalogue, a stored path or a list cell names: "/", the home folder, each special folder and every
// folder above one, the Trash with what it holds, and the program's own bundle with what it holds and what
// holds it.
class RemovalGuard {
 public:
  // Reads the places once; a guard serves one pass over many items (one run, one removal), on one thread at
  // a time.
  RemovalGuard();

  bool Covers(const platform::FolderItem& item) const;
  // Any path at all: one that is not absolute, or whose location cannot be resolved, is covered.
  bool Covers(const QByteArray& path) const;

 private:
  std::optional<QByteArray> Location(QByteArray path) const;
  std::optional<QByteArray> ResolvedFolder(const QByteArray& folder) const;
  // A location with every folder above it resolved and no "." or ".." left in it.
  bool CoversLocation(const QByteArray& location) const;

  // Each place is kept as given and as the system resolves it, so a link on the way hides none.
  std::vector<QByteArray> places_;     // the place itself and what holds it
  std::vector<QByteArray> enclosing_;  // also what it holds
  // The folders resolved so far in the pass: a run registers thousands of items from a few folders. A pass
  // is short, and the removal judges every item again with a guard of its own.
  mutable QHash<QByteArray, QByteArray> resolvedFolders_;
};
