// Feeds the reader and the writer of the toolbar's saved configuration arbitrary preference files. The
// reader must end, and answer only a display mode from 0 to 3 and at most 64 identifiers, none empty and
// none longer than the 256 bytes it may be read from. The writer must take every file the reader takes,
// write back only toolbar configurations, and its file must read back as what was set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "platform/toolbar/ToolbarAutosave.h"

namespace {

void CheckBounds(const platform::ToolbarConfiguration& configuration) {
  if (configuration.displayMode && (*configuration.displayMode < 0 || *configuration.displayMode > 3)) std::abort();
  if (configuration.itemIdentifiers) {
    if (configuration.itemIdentifiers->size() > 64) std::abort();
    for (const QString& identifier : *configuration.itemIdentifiers) {
      if (identifier.isEmpty() || identifier.toUtf8().size() > 256) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString toolbar = QStringLiteral("MySampleToolbar");
  const auto configuration = platform::ParseToolbarConfiguration(bytes, toolbar);
  if (configuration) CheckBounds(*configuration);

  // What was read, set again under another identifier, must come back unchanged, and the
  // first toolbar's configuration left as it was.
  const QString other = QStringLiteral("Other");
  const platform::ToolbarConfiguration set = configuration ? *configuration : platform::ToolbarConfiguration{1, {}};
  const auto written = platform::UpdatedToolbarPreferences(bytes, other, set);
  if (!written) {
    if (configuration) std::abort();
    return 0;
  }
  // What is written must stay within what the reader takes.
  if (written->size() > 256 * 1024) std::abort();
  if (platform::ParseToolbarConfiguration(*written, other) != set) std::abort();
  // The first toolbar may give way to make room, but is never changed.
  const auto kept = platform::ParseToolbarConfiguration(*written, toolbar);
  if (kept && kept != configuration) std::abort();
  return 0;
}
