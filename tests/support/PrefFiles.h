#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace testing_support {

// The products' binary preference files, byte for byte, for fixtures. 32-bit values are written most
// significant byte first unless littleEndian is set (the order the products never use).
class PrefBytes {
 public:
  explicit PrefBytes(bool littleEndian = false) : littleEndian_(littleEndian) {}

  PrefBytes& Raw(const QByteArray& bytes);
  PrefBytes& Int32(qint32 value);
  // One length byte (the low eight bits of the size) and the bytes.
  PrefBytes& Short(const QByteArray& bytes);
  // A 32-bit length and the bytes.
  PrefBytes& Long(const QByteArray& bytes);
  // Enciphered with the products' key: as a short text, and behind a 32-bit length.
  PrefBytes& Value(const QByteArray& plain);
  PrefBytes& LongValue(const QByteArray& plain);

  const QByteArray& Bytes() const { return bytes_; }

 private:
  bool littleEndian_;
  QByteArray bytes_;
};

// Fields 17, 18 and 19 as the product stores them (plain).
using StoredPaths = std::array<QByteArray, 3>;

// A whole file of the enciphered kind: the first value, for each block its count and that many values, the
// field count and the fields (17 to 19 from paths, the others short placeholders).
QByteArray EncipheredPrefFile(const std::vector<int>& blockCounts, const StoredPaths& paths, int fieldCount = 20,
                              bool littleEndian = false);
// A whole file of the plain kind, laid out the same way with 32-bit counts.
QByteArray PlainPrefFile(const std::vector<int>& groupCounts, const StoredPaths& paths, int fieldCount = 20,
                         bool littleEndian = false);

// The edition's preference list in binary form, with the folder's file URL under "prefFolderPath" among
// other keys.
QByteArray PlurexPreferenceList(const QString& folderURL);

// The colon path of a native path on the root volume: "/a/b" gives "Macintosh HD:a:b".
QByteArray ColonPath(const QString& nativePath);

}  // namespace testing_support
