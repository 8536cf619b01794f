#include "shared/Enigma.h"

#include <optional>

#include "platform/system/Scheduler.h"
#include "shared/EnigmaTables.h"

namespace Enigma {

namespace {

// A printable key keeps every step within the table by itself; a key byte outside 32-126 could push the
// index anywhere, so it is folded back in. For printable keys this gives the same numbers.
int IntoWalkRange(int k) {
  k %= tables::kWalkSize;
  return k < 0 ? k + tables::kWalkSize : k;
}

int ByteCode(char c) { return static_cast<unsigned char>(c); }

// The symbol's value, or none for a byte that is not a symbol.
std::optional<int> SymbolValue(char byte) {
  for (int position = 0; position < tables::kSymbolCount; ++position) {
    platform::Yield();
    if (tables::kAlphabet[static_cast<std::size_t>(position)] == byte) return position;
  }
  return std::nullopt;
}

}  // namespace

int Initialize(const QByteArray& key) {
  const auto& walk = tables::kWalk;
  if (key.isEmpty()) return 1;
  int k = IntoWalkRange(ByteCode(key[0]) - 31);
  for (const char c : key) {
    k = walk[static_cast<std::size_t>(k)] + ByteCode(c) - 31;
    if (k > 100) k -= 101;
    k = IntoWalkRange(k);
    platform::Yield();
  }
  return k;
}

namespace {

// Deciphers pair by pair and stops at the first byte that is no symbol; a pair above 255 keeps its low eight
// bits. Whether every pair gave its byte is told apart, so that each caller can choose between the sound
// beginning and nothing.
struct Deciphered {
  QByteArray bytes;
  bool whole = true;
};

Deciphered Decipher(const QByteArray& text, const QByteArray& key) {
  const int k = Initialize(key);
  Deciphered out;
  out.bytes.reserve(text.size() / 2);
  qsizetype n = 0;
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    ++n;
    const std::optional<int> p1 = SymbolValue(text[i]);
    const std::optional<int> p2 = p1 ? SymbolValue(text[i + 1]) : std::nullopt;
    if (!p2) {
      out.whole = false;
      return out;
    }
    const qsizetype value = (*p1 * tables::kSymbolCount + *p2) ^ (k ^ n);
    if (value > 0xFF) out.whole = false;
    out.bytes += static_cast<char>(value & 0xFF);
    platform::Yield();
  }
  // An odd last byte has no partner and gives nothing.
  if (text.size() % 2 != 0) out.whole = false;
  return out;
}

}  // namespace

QByteArray Decode(const QByteArray& text, const QByteArray& key) { return Decipher(text, key).bytes; }

std::optional<QByteArray> DecodeWhole(const QByteArray& text, const QByteArray& key) {
  Deciphered out = Decipher(text, key);
  if (!out.whole) return std::nullopt;
  return std::move(out.bytes);
}

}  // namespace Enigma
