#pragma once

#include <QByteArray>

namespace testing_support {

// Enciphers bytes so that Enigma::Decode with the same key gives them back; for fixtures of preference
// files whose values are stored enciphered.
QByteArray EnigmaEncode(const QByteArray& bytes, const QByteArray& key);

}  // namespace testing_support
