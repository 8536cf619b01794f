#pragma once

#include <QByteArray>
#include <optional>

// The decoder of the values that the maker's products store enciphered in their preference files.
namespace Enigma {

// The deciphered bytes, one per pair of symbols, with no encoding declared. A damaged text gives the bytes
// deciphered before the damage.
QByteArray Decode(const QByteArray& text, const QByteArray& key);
// The deciphered bytes only when the whole text deciphers: none for a byte that is no symbol, an odd length or
// a pair that gives no byte (a value above 255 after the mask). A reader must not take the sound beginning of a
// damaged path for the path: it names another folder.
std::optional<QByteArray> DecodeWhole(const QByteArray& text, const QByteArray& key);
// The key number, 0 to 100; 1 for an empty key.
int Initialize(const QByteArray& key);

}  // namespace Enigma
