// Feeds the line reader of the converted preference list arbitrary text: the value comes from one line and
// making its references plain never makes it longer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "collection/PrefListValue.h"
#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  platform::TextInputStream lines(text);
  const QByteArray value = PrefListValue::ValueAfterKey(lines, "prefFolderPath");
  if (value.size() > text.size() || value.contains('\n') || value.contains('\r')) std::abort();
  if (PrefListValue::DecodeXmlText(value).size() > value.size()) std::abort();
  if (PrefListValue::DecodeXmlText(text).size() > text.size()) std::abort();
  return 0;
}
