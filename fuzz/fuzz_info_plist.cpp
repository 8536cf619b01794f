// Feeds arbitrary bytes as the Info.plist of an application package to the two tests that read it: the
// bundle identifier and the maker's mark. Each answer must be the one that reading the whole file gives: the mark
// byte for byte anywhere, the identifier on a line that holds it and whose first string element equals it,
// however the line comes in pieces.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>
#include <QString>

#include "FuzzFolder.h"
#include "FuzzLines.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Scheduler.h"
#include "platform/system/TextEncoding.h"
#include "shared/Globals.h"
#include "shared/InfoPlistLine.h"

namespace {

std::string gPackage;
using fuzzfolder::Require;

// An empty identifier passes no line, as it names no application.
bool LinePasses(const QByteArray& line, const QString& identifier) {
  if (identifier.isEmpty()) return false;
  const QString text = platform::EncText{line, platform::TextEncoding::UTF8()}.ToString();
  return line.contains(identifier.toUtf8()) &&
         Globals::FirstStringElement(text).compare(identifier, Qt::CaseInsensitive) == 0;
}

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
  const std::vector<QByteArray> lines = fuzzlines::Lines(bytes);
  const qsizetype pieceBytes = bytes.isEmpty() ? 1 : 1 + static_cast<unsigned char>(bytes.back()) % 16;
  for (const QString& identifier :
       {QStringLiteral("jp.co.tavon.pellidore"), QStringLiteral("jp.co.tavon.ペリドア"), own}) {
    bool anyLine = false;
    Globals::IdentifierLine line(identifier);
    for (const QByteArray& text : lines) {
      const bool passes = LinePasses(text, identifier);
      line.Reset();
      fuzzlines::InPieces(text, pieceBytes, [&](QByteArrayView piece) { line.Take(piece); });
      Require(line.Passes() == passes);
      anyLine = anyLine || passes;
    }
    Require(Globals::gGetBundleIdentifier(package, identifier) == anyLine);
  }
  Require(!Globals::gGetBundleIdentifier(package, QString()));
  return 0;
}
