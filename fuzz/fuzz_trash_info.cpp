// Feeds arbitrary bytes as info files of the home Trash to the clean-up that drops the info files a cut-off
// move left behind. It may drop only a recent info file without an item in files/ that is empty or records
// the item's path; every other info file stays, and its answer counts what went.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>

#include "FuzzFolder.h"
#include "platform/system/Trash.h"

namespace {

// The item that the move was cut off from must still be in its place; one that every system has.
constexpr char kItem[] = "/tmp";

std::string gInfo;

using fuzzfolder::Require;

bool Present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string trash = fuzzfolder::Init() + "/home/.local/share/Trash";
  fuzzfolder::MakeFolder(trash);
  fuzzfolder::MakeFolder(trash + "/info");
  fuzzfolder::MakeFolder(trash + "/files");
  fuzzfolder::WriteFile(trash + "/files/arrived", nullptr, 0);
  gInfo = trash + "/info/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The same text as a move cut off just now, as one whose item arrived, as an old one and under another name.
  fuzzfolder::WriteFile(gInfo + "cut.trashinfo", data, size);
  fuzzfolder::WriteFile(gInfo + "arrived.trashinfo", data, size);
  fuzzfolder::WriteFile(gInfo + "old.trashinfo", data, size);
  fuzzfolder::WriteFile(gInfo + "cut.trashinfo.part", data, size);
  const struct timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  if (::utimensat(AT_FDCWD, (gInfo + "old.trashinfo").c_str(), anHourAgo, 0) != 0) std::abort();

  const int dropped = platform::DropUnfinishedTrashInfo(kItem, std::chrono::system_clock::now());
  const bool cutGone = !Present(gInfo + "cut.trashinfo");
  Require(dropped == (cutGone ? 1 : 0));
  if (cutGone) Require(bytes.isEmpty() || bytes.contains("Path="));
  Require(Present(gInfo + "arrived.trashinfo"));
  Require(Present(gInfo + "old.trashinfo"));
  Require(Present(gInfo + "cut.trashinfo.part"));
  Require(Present(kItem));
  return 0;
}
