#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "platform/system/FolderItem.h"
#include "platform/system/TextEncoding.h"

namespace platform {

// Files the system reads are small: anything larger is refused rather than read.
inline constexpr qint64 kMaxReadBytes = 64 * 1024 * 1024;
// For the readers that take a file of any size a chunk at a time, holding only what they need of it.
inline constexpr qint64 kAnySize = std::numeric_limits<qint64>::max();
// Files are read a chunk at a time, with a yield before each chunk after the first, so that a reader on a worker
// never holds the main thread for long, and a stream never holds more than one chunk beyond what it gives.
inline constexpr qint64 kReadChunkBytes = 64 * 1024;

// How many bytes every reader here has taken from files since the program started, on any thread: what a
// reader costs, counted the same way on any machine.
qint64 FileBytesRead();

// Reads a regular file whole and closes it. A folder, a FIFO, a device (also behind a link), a file it cannot
// open and one larger than the cap give none; nothing ever blocks.
std::optional<QByteArray> ReadRegularFile(const FolderItem& item, qint64 maxBytes = kMaxReadBytes);
// The first count bytes of a regular file of any size (all of a shorter one); none as above, judged as it is
// opened (what is put in its place after that is read only as far as pread goes, which no stream lets wait).
// found, when given, tells whether anything at all (a link's target, when it is a link) was there.
std::optional<QByteArray> ReadFileHead(const FolderItem& item, qint64 count, bool* found = nullptr);

namespace detail {
class OpenFile;
}  // namespace detail

// A text input stream, over a file read as it goes or over bytes in memory. Lines end at LF, CR or CR LF.
class TextInputStream {
 public:
  // A regular file of at most maxBytes, as ReadRegularFile takes it; nothing is read yet.
  static std::optional<TextInputStream> Open(const FolderItem& item, qint64 maxBytes = kMaxReadBytes);
  explicit TextInputStream(QByteArray data) : buffer_(std::move(data)) {}

  // The declared encoding of the texts it gives; none by default.
  void SetEncoding(TextEncoding encoding) { encoding_ = std::move(encoding); }
  bool EndOfFile() const;
  // The next line without its line end.
  EncText ReadLine();
  // The same when the line holds at most maxBytes; a longer one gives none and is not held. It is passed over to
  // its end, or, when passOver is false, left where it grew too long: the next read begins there.
  std::optional<EncText> ReadLine(qsizetype maxBytes, bool passOver = true);
  // The next line without its line end, given to take piece by piece as it is read, none longer than a chunk
  // and none held after take returns; an empty line gives no piece. When take answers false the rest of the
  // line is left where it is, and the next read begins there.
  void ReadLinePieces(const std::function<bool(QByteArrayView)>& take);

 private:
  bool Fill();

  std::shared_ptr<detail::OpenFile> file_;
  qint64 fileOffset_ = 0;  // where the next chunk starts
  QByteArray buffer_;
  qsizetype pos_ = 0;
  TextEncoding encoding_;
};

// A binary input stream, over a file read as it goes or over bytes in memory. Reads past the end give zeros
// and set EndOfFile.
class BinaryInputStream {
 public:
  // A regular file of at most maxBytes, as ReadRegularFile takes it; nothing is read yet.
  static std::optional<BinaryInputStream> Open(const FolderItem& item, qint64 maxBytes = kMaxReadBytes);
  explicit BinaryInputStream(QByteArray data) : length_(data.size()), buffer_(std::move(data)) {}

  bool littleEndian = false;

  bool EndOfFile() const { return position_ >= length_; }
  qint64 Position() const { return position_; }
  // The file's size when it was opened: nothing beyond it is read.
  qint64 Length() const { return length_; }
  quint8 ReadUInt8();
  qint32 ReadInt32();
  // Up to count bytes; fewer at the end of the file. They are held at once: the caller bounds count.
  QByteArray Read(qint64 count);
  // Passes over up to count bytes without reading them.
  void Skip(qint64 count);

 private:
  bool Fill();

  std::shared_ptr<detail::OpenFile> file_;
  qint64 position_ = 0;
  qint64 length_ = 0;
  QByteArray buffer_;  // the bytes from bufferStart_ on
  qint64 bufferStart_ = 0;
};

}  // namespace platform
