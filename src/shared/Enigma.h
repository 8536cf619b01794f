#pragma once

#include <QByteArray>

// The decoder of the values that the maker's products store enciphered in their preference files.
namespace Enigma {

// The deciphered bytes, one per pair of symbols, with no encoding declared.
QByteArray Decode(const QByteArray& text, const QByteArray& key);
// The key number, 0 to 100; 1 for an empty key.
int Initialize(const QByteArray& key);

}  // namespace Enigma
