// Feeds the reader of the enciphered preference files arbitrary bytes: it must end at the end of the data,
// and what it gives can hold no more than the data did.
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
  // The first byte chooses the layout: one counted block (Pellidore, Moradex) or two (Moradex II).
  const int blocks = 1 + (data[0] & 1);
  const QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (const auto fields = StoredPathFields::ReadEnciphered(platform::BinaryInputStream(file), blocks)) {
    for (const auto& field : *fields) {
      if (field && field->size() > file.size() / 2) std::abort();
    }
  }
  return 0;
}
