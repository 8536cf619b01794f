// Feeds the reader of the toolbar's saved configuration arbitrary preference files: it must end, and
// answer only a display mode from 0 to 3 and at most 64 identifiers, none empty and none longer than the
// 256 bytes it may be read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "platform/toolbar/ToolbarAutosave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto configuration = platform::ParseToolbarConfiguration(bytes, QStringLiteral("MySampleToolbar"));
  if (!configuration) return 0;
  if (configuration->displayMode && (*configuration->displayMode < 0 || *configuration->displayMode > 3)) std::abort();
  if (configuration->itemIdentifiers) {
    if (configuration->itemIdentifiers->size() > 64) std::abort();
    for (const QString& identifier : *configuration->itemIdentifiers) {
      if (identifier.isEmpty() || identifier.size() > 256) std::abort();
    }
  }
  return 0;
}
