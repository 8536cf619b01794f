// Feeds arbitrary bytes as the user-dirs file that the removal guard reads for the user's own folders. What
// the file says can add places to protect, never take one away: the root, the home folder, its standard
// folders, the Trash and the system hierarchies stay covered whatever it holds. And every folder that a
// reader of the file would take it to name (the guard's reading of GLib's, Qt's and the shell's ways) is
// covered, and so is what Qt and GLib themselves answer, which the guard never asks: none is dropped on its way
// into the guard.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>

#include "FuzzFolder.h"
#include "shared/RemovalGuard.h"

namespace {

std::string gHome;

using fuzzfolder::Require;

}  // namespace

// GLib keeps each user folder it read until the process ends, and on a reading that changes one it lets the
// old text go unfreed, since a caller may still hold it: that is GLib's own, not a leak of the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gHome = fuzzfolder::Init() + "/home";
  for (const char* name : {"/Documents", "/Library", "/Library/Preferences", "/.local/share/Trash", "/work"}) {
    fuzzfolder::MakeFolder(gHome + name);
  }
  fuzzfolder::WriteFile(gHome + "/work/item", nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfolder::WriteFile(gHome + "/.config/user-dirs.dirs", data, size);
  const QByteArray home = QByteArray::fromStdString(gHome);
  // A guard costs a reading of the mount table and the user database; one of the two kinds per input.
  const RemovalGuard guard(size % 2 == 0 ? RemovalGuard::Folders::Cached : RemovalGuard::Folders::Fresh);
  for (const QByteArray& place :
       {QByteArray("/"), home, home + "/Documents", home + "/Library/Preferences", home + "/.config",
        home + "/.local/share/Trash", home + "/.local/share/Trash/files", QByteArray("/usr/bin"),
        QByteArray("/etc/passwd"), QByteArray("relative"), home + "/work/../Documents"}) {
    Require(guard.Covers(place));
    Require(!guard.Admit(place));
  }
  // Whatever it lets go is a location inside the home folder.
  if (const auto admitted = guard.Admit(home + "/work/item")) Require(RemovalGuard::Holds(home, *admitted));
  const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto folders = RemovalGuard::UserDirsFolders(text, {home});
  // A file it cannot trust lets nothing go, in the home or anywhere else.
  Require(folders.has_value() == guard.TrustsUserDirs());
  if (!folders) {
    Require(!guard.Admit(home + "/work/item"));
    return 0;
  }
  for (const QByteArray& folder : *folders) Require(guard.Covers(folder));
  // GLib keeps a folder it read from an earlier input when this one names none: only a folder that changed
  // is this input's.
  static QList<QByteArray> before;
  const QList<QByteArray> library = RemovalGuard::LibraryUserFolders();
  for (qsizetype i = 0; i < library.size(); ++i) {
    const bool kept = i >= RemovalGuard::kQtUserFolders && before.size() == library.size() && before[i] == library[i];
    if (!kept) Require(guard.Covers(library[i]));
  }
  before = library;
  return 0;
}
