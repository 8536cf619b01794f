// Feeds arbitrary bytes as the edition's preference list to its conversion, which runs the converter in a
// child process held to a time, memory and output bound: whatever the list holds, the conversion ends, the
// program goes on, and a converted file is XML no larger than the bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>

#include "FuzzFolder.h"
#include "collection/PrefListValue.h"
#include "collection/ScratchCopy.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"

namespace {

using fuzzfolder::Require;

constexpr qint64 kOutputBytes = 256 * 1024;
std::string gList;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  gList = fuzzfolder::Init() + "/tmp/list.plist";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfolder::WriteFile(gList, data, size);
  const auto file = platform::FolderItem::FromNativeBytes(QByteArray::fromStdString(gList));
  Require(file.has_value());
  const ScratchCopy::ScopedConversionLimits limits(
      {std::chrono::milliseconds(2000), kOutputBytes, qint64{128} * 1024 * 1024});
  if (ScratchCopy::ConvertToXml(*file)) {
    const auto converted = platform::ReadRegularFile(*file, kOutputBytes);
    Require(converted.has_value() && converted->startsWith("<?xml"));
    auto lines = platform::TextInputStream::Open(*file);
    Require(lines.has_value());
    PrefListValue::ValueAfterKey(*lines, "prefFolderPath");
  }
  return 0;
}
