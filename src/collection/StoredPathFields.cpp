#include "collection/StoredPathFields.h"

#include <limits>

#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"
#include "shared/Enigma.h"

namespace StoredPathFields {

namespace {

// The one key with which the products encipher every value.
const QByteArray kKey = QByteArrayLiteral("9w");

// Reads from the binary stream only what the file still holds: a read that would run past the end fails, and
// the reader then fails for good.
class Reader {
 public:
  explicit Reader(platform::BinaryInputStream stream) : stream_(std::move(stream)) {
    stream_.littleEndian = kLittleEndian;
  }

  std::optional<qint32> Int32() {
    if (!Holds(4)) return std::nullopt;
    return stream_.ReadInt32();
  }
  // One length byte and that many bytes.
  std::optional<QByteArray> Short() {
    if (!Holds(1)) return std::nullopt;
    return Bytes(stream_.ReadUInt8());
  }
  // The same, passed over.
  bool PassShort() {
    if (!Holds(1)) return false;
    return Skip(stream_.ReadUInt8());
  }
  // A 32-bit length and that many bytes, into value; false for a negative length or a file that ends first. A
  // value longer than maxBytes is passed over unread, and holds none.
  bool Long(qint64 maxBytes, std::optional<QByteArray>& value) {
    const auto length = Int32();
    if (!length || *length < 0) {
      failed_ = true;
      return false;
    }
    if (*length > maxBytes) {
      value.reset();
      return Skip(*length);
    }
    value = Bytes(*length);
    return value.has_value();
  }

 private:
  bool Holds(qint64 count) {
    if (failed_ || count > stream_.Length() - stream_.Position()) failed_ = true;
    return !failed_;
  }
  std::optional<QByteArray> Bytes(qint64 count) {
    if (!Holds(count)) return std::nullopt;
    return stream_.Read(count);
  }
  bool Skip(qint64 count) {
    if (!Holds(count)) return false;
    stream_.Skip(count);
    return true;
  }
  platform::BinaryInputStream stream_;
  bool failed_ = false;
};

std::optional<QByteArray> Plain(const QByteArray& stored, bool enciphered) {
  if (!enciphered) return stored;
  return Enigma::DecodeWhole(stored, kKey);
}

// An enciphered file writes its counts as enciphered decimal values, a plain one as 32-bit integers. A count
// that does not decipher whole would read as whatever number its sound beginning spells, and every value
// after it would then be read out of step: the file is read no further.
std::optional<qint64> Count(Reader& reader, bool enciphered) {
  if (!enciphered) {
    const auto count = reader.Int32();
    return count ? std::optional<qint64>(*count) : std::nullopt;
  }
  const auto value = reader.Short();
  const auto plain = value ? Plain(*value, true) : std::nullopt;
  return plain ? std::optional<qint64>(NumberOf(*plain)) : std::nullopt;
}

// Each value passed over takes at least its length byte, so a count far beyond the data ends at the data's end.
bool PassOver(Reader& reader, qint64 count) {
  for (qint64 i = 0; i < count; ++i) {
    if (!reader.PassShort()) return false;
    platform::Yield();
  }
  return true;
}

std::optional<PathFields> Read(platform::BinaryInputStream file, int groups, bool enciphered) {
  Reader reader(std::move(file));
  if (!reader.PassShort()) return std::nullopt;
  for (int group = 0; group < groups; ++group) {
    const auto count = Count(reader, enciphered);
    if (!count || !PassOver(reader, *count)) return std::nullopt;
  }
  const auto fieldCount = Count(reader, enciphered);
  if (!fieldCount || *fieldCount < kLeastFieldCount) return std::nullopt;

  PathFields paths;
  for (qint64 field = 0; field < *fieldCount; ++field) {
    if (field >= kFirstPathField && field <= kDocumentField) {
      std::optional<QByteArray> stored;
      if (!reader.Long(kMaxStoredPathBytes, stored)) return std::nullopt;
      if (stored) paths[static_cast<std::size_t>(field - kFirstPathField)] = Plain(*stored, enciphered);
    } else if (!reader.PassShort()) {
      return std::nullopt;
    }
    platform::Yield();
  }
  return paths;
}

}  // namespace

std::optional<PathFields> ReadEnciphered(platform::BinaryInputStream file, int countedBlocks) {
  return Read(std::move(file), countedBlocks, true);
}

std::optional<PathFields> ReadPlain(platform::BinaryInputStream file, int textGroups) {
  return Read(std::move(file), textGroups, false);
}

qint64 NumberOf(const QByteArray& text) {
  constexpr qint64 kLimit = std::numeric_limits<qint32>::max();
  qsizetype at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  qint64 value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min(kLimit, value * 10 + (text[at] - '0'));
  }
  return negative ? -value : value;
}

}  // namespace StoredPathFields
