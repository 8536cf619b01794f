#pragma once

#include <array>
#include <cstddef>

// The fixed tables of the preference-value cipher, shared by the decoder and the test encoder. A value
// enciphered with other tables does not decode, so neither may change once values have been stored.
namespace Enigma::tables {

inline constexpr int kWalkSize = 101;

// A permutation of 0..100: the key walk jumps through it.
inline constexpr std::array<unsigned char, kWalkSize> kWalk = {
    70, 63, 74,  69, 32, 5,  12, 80, 50, 4,  44, 94, 8,  20, 90, 64, 58, 95, 96, 68, 37, 55, 49, 73, 57, 39,
    72, 79, 40,  61, 22, 18, 35, 11, 7,  66, 48, 28, 67, 84, 56, 75, 97, 21, 1,  62, 92, 60, 99, 27, 9,  34,
    13, 14, 24,  17, 78, 16, 36, 65, 88, 82, 54, 31, 83, 93, 59, 26, 51, 53, 71, 81, 30, 0,  41, 25, 3,  85,
    23, 10, 100, 87, 45, 52, 6,  15, 76, 38, 86, 89, 29, 2,  42, 47, 91, 46, 19, 33, 43, 98, 77};

inline constexpr int kSymbolCount = 62;

// The symbols of an enciphered text; a symbol's value is its index.
inline constexpr std::array<char, kSymbolCount> kAlphabet = {
    'R', 'I', 'Q', 'h', 'm', 'y', 'q', '8', 'H', 'Z', 'b', 'l', 'B', '6', 'M', 'T', 'k', 'g', 'C', 'N', 'p',
    'x', 'i', '9', 'w', '3', 'r', 'A', 'J', '5', 'e', 'G', 't', 'X', '7', '0', 'V', '4', 'o', 'j', '1', 'v',
    'z', 'u', 'L', 'a', 's', 'n', 'f', 'K', 'O', 'S', 'E', 'D', 'Y', 'd', 'c', 'W', 'U', '2', 'P', 'F'};

namespace detail {
constexpr bool IsPermutation() {
  std::array<bool, kWalkSize> seen{};
  for (const unsigned char v : kWalk) {
    if (v >= kWalkSize || seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
constexpr bool IsAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
constexpr bool AlphabetIsComplete() {
  std::array<bool, 128> seen{};
  for (const char c : kAlphabet) {
    if (!IsAlphanumeric(c) || seen[static_cast<std::size_t>(c)]) return false;
    seen[static_cast<std::size_t>(c)] = true;
  }
  return true;
}
}  // namespace detail

static_assert(detail::IsPermutation(), "the walk table must hold each of 0..100 once");
static_assert(detail::AlphabetIsComplete(), "the alphabet must hold each ASCII letter and digit once");

}  // namespace Enigma::tables
