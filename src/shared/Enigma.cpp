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

QByteArray Decode(const QByteArray& text, const QByteArray& key) {
  const int k = Initialize(key);
  QByteArray answer;
  answer.reserve(text.size() / 2);
  qsizetype n = 0;
  // An odd last byte has no partner and gives nothing; a byte that is not a symbol ends the text there, so
  // a damaged value reads as its sound beginning rather than as invented bytes.
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    ++n;
    const std::optional<int> p1 = SymbolValue(text[i]);
    if (!p1) break;
    const std::optional<int> p2 = SymbolValue(text[i + 1]);
    if (!p2) break;
    const qsizetype value = *p1 * tables::kSymbolCount + *p2;
    const qsizetype mask = k ^ n;
    answer += static_cast<char>((value ^ mask) & 0xFF);
    platform::Yield();
  }
  return answer;
}

}  // namespace Enigma
