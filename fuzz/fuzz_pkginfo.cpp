// Feeds arbitrary bytes as the PkgInfo of an application package. The package's type and creator text is
// its first line, whatever the file holds after it, in whichever line end it uses; "" for a first line longer than
// any code.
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
  const QString expected =
      end <= Globals::kMaxPkgInfoLineBytes ? platform::EncText{bytes.left(end), {}}.ToString() : QString();
  const QString got = Globals::gGetTypeCre(package);
  Require(got == expected);
  Require(!got.contains(QLatin1Char('\n')) && !got.contains(QLatin1Char('\r')));
  return 0;
}
