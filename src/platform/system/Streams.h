#pragma once

#include <QByteArray>
#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/system/TextEncoding.h"

namespace platform {

// Files the system reads are small: anything larger is refused rather than read.
inline constexpr qint64 kMaxReadBytes = 64 * 1024 * 1024;

// Reads a regular file whole, in one pass, and closes it. A folder, a FIFO, a device (also behind a link),
// a file it cannot open and one larger than the cap give none; nothing ever blocks.
std::optional<QByteArray> ReadRegularFile(const FolderItem& item, qint64 maxBytes = kMaxReadBytes);

// A text input stream over a file read whole at open. Lines end at LF, CR or CR LF.
class TextInputStream {
 public:
  static std::optional<TextInputStream> Open(const FolderItem& item);
  explicit TextInputStream(QByteArray data) : data_(std::move(data)) {}

  // The declared encoding of the texts it gives; none by default.
  void SetEncoding(TextEncoding encoding) { encoding_ = std::move(encoding); }
  bool EndOfFile() const { return pos_ >= data_.size(); }
  // The next line without its line end.
  EncText ReadLine();
  EncText ReadAll();

 private:
  QByteArray data_;
  qsizetype pos_ = 0;
  TextEncoding encoding_;
};

// A binary input stream over a file read whole at open. Reads past the end give zeros and set EndOfFile.
class BinaryInputStream {
 public:
  static std::optional<BinaryInputStream> Open(const FolderItem& item);
  explicit BinaryInputStream(QByteArray data) : data_(std::move(data)) {}

  bool littleEndian = false;

  bool EndOfFile() const { return pos_ >= data_.size(); }
  qint64 Position() const { return pos_; }
  qint64 Length() const { return data_.size(); }
  quint8 ReadUInt8();
  qint32 ReadInt32();
  // Up to count bytes; fewer at the end of the file.
  QByteArray Read(qint64 count);

 private:
  QByteArray data_;
  qsizetype pos_ = 0;
};

}  // namespace platform
