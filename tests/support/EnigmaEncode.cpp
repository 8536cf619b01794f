#include "support/EnigmaEncode.h"

#include "shared/Enigma.h"
#include "shared/EnigmaTables.h"

namespace testing_support {

QByteArray EnigmaEncode(const QByteArray& bytes, const QByteArray& key) {
  using Enigma::tables::kAlphabet;
  using Enigma::tables::kSymbolCount;
  constexpr qsizetype kLargestPair = kSymbolCount * kSymbolCount - 1;
  const int k = Enigma::Initialize(key);
  QByteArray text;
  text.reserve(bytes.size() * 2);
  qsizetype n = 0;
  for (const char byte : bytes) {
    const qsizetype mask = k ^ ++n;
    qsizetype value = static_cast<unsigned char>(byte) ^ mask;
    // Past the pairs a symbol pair can number, the decoder keeps only the low eight bits anyway.
    if (value > kLargestPair) value &= 0xFF;
    text += kAlphabet[static_cast<std::size_t>(value / kSymbolCount)];
    text += kAlphabet[static_cast<std::size_t>(value % kSymbolCount)];
  }
  return text;
}

}  // namespace testing_support
