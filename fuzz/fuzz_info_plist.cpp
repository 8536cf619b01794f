// Feeds arbitrary bytes as the Info.plist of an application package to the two tests that read it: the
// bundle identifier and the maker's mark. A package matches only on what its file really holds: the mark
// byte for byte, the identifier on a line that holds it.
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
  gPackage = fuzzfolder::MakePackage("Pellidore.app");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::FolderItem package = fuzzfolder::FeedPackageFile(gPackage, "Info.plist", data, size);
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  Require(Globals::gGetTypeFileInfo(package) == bytes.contains("TAVON Software"));

  // One identifier the seeds carry, one with a character outside ASCII, and one that the input names itself
  // (its first 40 bytes), so that lines holding the identifier are common.
  const QString own = QString::fromUtf8(bytes.left(40)).trimmed();
  for (const QString& identifier :
       {QStringLiteral("jp.co.tavon.pellidore"), QStringLiteral("jp.co.tavon.ペリドア"), own}) {
    if (Globals::gGetBundleIdentifier(package, identifier)) {
      Require(!identifier.isEmpty() && bytes.contains(identifier.toUtf8()));
      // The text compares without regard to case as the reader does, Unicode's folding included.
      const QString string = QStringLiteral("<string>");
      Require(platform::DecodeName(bytes).contains(string, Qt::CaseInsensitive) ||
              QString::fromUtf8(bytes).contains(string, Qt::CaseInsensitive));
    }
  }
  Require(!Globals::gGetBundleIdentifier(package, QString()));
  return 0;
}
