// Feeds arbitrary bytes as the user-dirs file that the removal guard reads for the user's own folders. What
// the file says can add places to protect, never take one away: the root, the home folder, its standard
// folders, the Trash and the system hierarchies stay covered whatever it holds.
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
  return 0;
}
