// Feeds the preference-value decoder arbitrary keys and texts: it must end, and answer at most one byte per
// pair of the text; the strict form answers only for a text that deciphers pair for pair.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QByteArray>

#include "platform/system/Scheduler.h"
#include "shared/Enigma.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says how many of the following bytes form the key; the rest is the text.
  const size_t keyLength = std::min<size_t>(data[0], size - 1);
  const QByteArray key(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(keyLength));
  const QByteArray text(reinterpret_cast<const char*>(data + 1 + keyLength),
                        static_cast<qsizetype>(size - 1 - keyLength));
  const int k = Enigma::Initialize(key);
  if (k < 0 || k > 100) std::abort();
  const QByteArray decoded = Enigma::Decode(text, key);
  if (decoded.size() > text.size() / 2) std::abort();
  // A whole answer is the lenient one with every pair in it; anything less is none.
  const std::optional<QByteArray> whole = Enigma::DecodeWhole(text, key);
  if (whole && (*whole != decoded || whole->size() * 2 != text.size())) std::abort();
  return 0;
}
