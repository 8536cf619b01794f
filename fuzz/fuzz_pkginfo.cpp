// Feeds arbitrary bytes as the PkgInfo of an application package. The package's type and creator text is
// its first line, whatever the file holds after it, in whichever line end it uses; a first line longer than the
// longest code taken is answered by a text that is longer than that code too, so it compares as the whole line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QString>

#include "FuzzFolder.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Scheduler.h"
#include "platform/system/TextEncoding.h"
#include "shared/Globals.h"

namespace {

std::string gPackage;
using fuzzfolder::Require;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  gPackage = fuzzfolder::MakePackage("Moradex.app");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::FolderItem package = fuzzfolder::FeedPackageFile(gPackage, "PkgInfo", data, size);
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Require(Globals::gAppPackage(package));

  qsizetype end = 0;
  while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
  const QByteArray line = bytes.left(end);
  const QString whole = platform::EncText{line, {}}.ToString();
  const QString got = Globals::gGetTypeCre(package);
  constexpr qsizetype kLongest = Globals::kMaxTypeCreLength;
  if (whole.size() <= kLongest) {
    Require(got == whole);
  } else {
    Require(got.size() > kLongest && got == platform::EncText{line.left(3 * (kLongest + 1)), {}}.ToString());
  }
  Require(!got.contains(QLatin1Char('\n')) && !got.contains(QLatin1Char('\r')));
  return 0;
}
