/*
 * Builds the products' preference files byte by byte for fixtures. PrefBytes appends to one
 * buffer: Int32 uses the chosen byte order, Short and Long put a one-byte or 32-bit length first,
 * and Value and LongValue encipher with kKey first. PrefFile fixes the layout, and
 * EncipheredPrefFile and PlainPrefFile supply its count and field writers.
 */
#include "support/PrefFiles.h"

#include <plist/plist.h>

#include <QStringList>
#include <QtEndian>
#include <functional>
#include <memory>

#include "support/EnigmaEncode.h"

namespace testing_support {

namespace {

const QByteArray kKey = QByteArrayLiteral("9w");

// Field 5 gives "field 5"; the leading value is "field -1" and every block value is "field -2".
QByteArray Placeholder(int number) { return "field " + QByteArray::number(number); }

template <typename Write>
QByteArray PrefFile(bool littleEndian, const std::vector<int>& counts, int fieldCount, Write writeCount,
                    const std::function<void(PrefBytes&, int)>& writeField) {
  PrefBytes file(littleEndian);
  // The order is one leading value, then each block's count and values, then the field count and
  // fields 0 to fieldCount-1; an empty counts vector writes no blocks.
  writeField(file, -1);
  for (const int count : counts) {
    writeCount(file, count);
    for (int i = 0; i < count; ++i) writeField(file, -2);
  }
  writeCount(file, fieldCount);
  for (int field = 0; field < fieldCount; ++field) writeField(file, field);
  return file.Bytes();
}

}  // namespace

PrefBytes& PrefBytes::Raw(const QByteArray& bytes) {
  bytes_ += bytes;
  return *this;
}

PrefBytes& PrefBytes::Int32(qint32 value) {
  char buffer[4];
  // A value of 1 gives 00 00 00 01 big-endian and 01 00 00 00 little-endian.
  if (littleEndian_) {
    qToLittleEndian(value, buffer);
  } else {
    qToBigEndian(value, buffer);
  }
  return Raw(QByteArray(buffer, 4));
}

PrefBytes& PrefBytes::Short(const QByteArray& bytes) {
  // Only the low eight bits of the size are kept, so a 300-byte text gets the length byte 44.
  bytes_ += static_cast<char>(bytes.size() & 0xFF);
  return Raw(bytes);
}

PrefBytes& PrefBytes::Long(const QByteArray& bytes) {
  Int32(static_cast<qint32>(bytes.size()));
  return Raw(bytes);
}

PrefBytes& PrefBytes::Value(const QByteArray& plain) { return Short(EnigmaEncode(plain, kKey)); }

PrefBytes& PrefBytes::LongValue(const QByteArray& plain) { return Long(EnigmaEncode(plain, kKey)); }

QByteArray EncipheredPrefFile(const std::vector<int>& blockCounts, const StoredPaths& paths, int fieldCount,
                              bool littleEndian) {
  return PrefFile(
      littleEndian, blockCounts, fieldCount, [](PrefBytes& file, int count) { file.Value(QByteArray::number(count)); },
      [&](PrefBytes& file, int field) {
        // Field 17 takes paths[0], 18 takes paths[1] and 19 takes paths[2]; a fieldCount of 17 or
        // less writes no path.
        if (field >= 17 && field <= 19) {
          file.LongValue(paths[static_cast<std::size_t>(field - 17)]);
        } else {
          file.Value(Placeholder(field));
        }
      });
}

QByteArray PlainPrefFile(const std::vector<int>& groupCounts, const StoredPaths& paths, int fieldCount,
                         bool littleEndian) {
  return PrefFile(
      littleEndian, groupCounts, fieldCount, [](PrefBytes& file, int count) { file.Int32(count); },
      [&](PrefBytes& file, int field) {
        if (field >= 17 && field <= 19) {
          file.Long(paths[static_cast<std::size_t>(field - 17)]);
        } else {
          file.Short(Placeholder(field));
        }
      });
}

QByteArray PlurexPreferenceList(const QString& folderURL) {
  const std::unique_ptr<void, decltype(&plist_free)> root(plist_new_dict(), &plist_free);
  plist_dict_set_item(root.get(), "NSWindow Frame Main", plist_new_string("10 10 600 400 0 0 1440 900"));
  plist_dict_set_item(root.get(), "prefFolderPath", plist_new_string(folderURL.toUtf8().constData()));
  plist_dict_set_item(root.get(), "prefShowRuler", plist_new_bool(1));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  // plist_to_bin allocates its output, so it is copied here before plist_to_bin_free releases it.
  QByteArray list(bytes, static_cast<qsizetype>(length));
  plist_to_bin_free(bytes);
  return list;
}

QByteArray ColonPath(const QString& nativePath) {
  QByteArray path = "Macintosh HD";
  // SkipEmptyParts drops empty names: "/a//b/" gives "Macintosh HD:a:b", and "/" gives "Macintosh
  // HD".
  for (const QString& name : nativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) path += ":" + name.toUtf8();
  return path;
}

}  // namespace testing_support
