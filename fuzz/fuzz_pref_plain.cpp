// Feeds the reader of the plain preference files arbitrary bytes: it must end at the end of the data, and
// what it gives can hold no more than the data did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "collection/StoredPathFields.h"
#include "platform/system/Scheduler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the generation: one group of texts before the fields ("pref") or two ("pref2").
  const int groups = 1 + (data[0] & 1);
  const QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (const auto fields = StoredPathFields::ReadPlain(platform::BinaryInputStream(file), groups)) {
    qsizetype total = 0;
    for (const auto& field : *fields) {
      // A plain file has no cipher that could fail; only a field too long for any path holds none.
      if (!field && file.size() <= StoredPathFields::kMaxStoredPathBytes) std::abort();
      total += field->size();
    }
    if (total > file.size()) std::abort();
  }
  return 0;
}
