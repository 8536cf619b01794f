#include "platform/system/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

#include "platform/system/FolderAnchor.h"
#include "platform/system/Scheduler.h"

namespace platform {

namespace {

std::atomic<qint64> gFileBytesRead{0};

}  // namespace

namespace detail {

// A regular file open for reading, of the size it had when opened; shared by the copies of a stream.
class OpenFile {
 public:
  // None for anything but a regular file (checked before opening too, so that no device or FIFO is ever
  // opened), for a file it cannot open and for one larger than maxBytes. found, when given, tells whether
  // anything at all was there.
  // A file read only as far as its head (FirstBytes) takes the size of the check before opening, and the open
  // file's kind is not asked again: the head is read with pread, which a stream put in the file's place since
  // (a FIFO, a terminal, a socket) refuses at once, so nothing waits, and a seekable device gives no more than
  // the head's bytes.
  enum class Use { Whole, FirstBytes };
  static std::shared_ptr<OpenFile> Open(const FolderItem& item, qint64 maxBytes, bool* found = nullptr,
                                        Use use = Use::Whole) {
    const AnchoredPath at(item.NativeBytes());
    struct stat st {};
    const bool there = ::fstatat(at.folder, at.path, &st, 0) == 0;
    if (found) *found = there;
    if (!there || !S_ISREG(st.st_mode) || st.st_size > maxBytes) return nullptr;
    const int fd = ::openat(at.folder, at.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    if (use == Use::FirstBytes) return std::shared_ptr<OpenFile>(new OpenFile(fd, st.st_size));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
      ::close(fd);
      return nullptr;
    }
    return std::shared_ptr<OpenFile>(new OpenFile(fd, st.st_size));
  }
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  qint64 Size() const { return size_; }

  // Reads up to one chunk from the offset into the buffer, never past the size; answers how many bytes came
  // (fewer only when the file has shrunk since it was opened).
  qint64 ReadChunk(char* into, qint64 offset, qint64 count) {
    count = std::min({count, kReadChunkBytes, size_ - offset});
    if (count <= 0) return 0;
    if (readBefore_) Yield();
    readBefore_ = true;
    qint64 got = 0;
    while (got < count) {
      const ssize_t n = ::pread(fd_, into + got, static_cast<size_t>(count - got), static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    gFileBytesRead.fetch_add(got, std::memory_order_relaxed);
    return got;
  }

 private:
  OpenFile(int fd, qint64 size) : fd_(fd), size_(size) {}

  int fd_;
  qint64 size_;
  bool readBefore_ = false;
};

}  // namespace detail

using detail::OpenFile;

namespace {

// The file's bytes from its start, up to count.
std::optional<QByteArray> ReadFrom(const std::shared_ptr<OpenFile>& file, qint64 count) {
  if (!file) return std::nullopt;
  QByteArray data(static_cast<qsizetype>(std::min(count, file->Size())), Qt::Uninitialized);
  qint64 got = 0;
  while (got < data.size()) {
    const qint64 n = file->ReadChunk(data.data() + got, got, data.size() - got);
    if (n <= 0) break;
    got += n;
  }
  data.truncate(static_cast<qsizetype>(got));
  return data;
}

}  // namespace

qint64 FileBytesRead() { return gFileBytesRead.load(std::memory_order_relaxed); }

std::optional<QByteArray> ReadRegularFile(const FolderItem& item, qint64 maxBytes) {
  const auto file = OpenFile::Open(item, maxBytes);
  return file ? ReadFrom(file, file->Size()) : std::nullopt;
}

std::optional<QByteArray> ReadFileHead(const FolderItem& item, qint64 count, bool* found) {
  return ReadFrom(OpenFile::Open(item, std::numeric_limits<qint64>::max(), found, OpenFile::Use::FirstBytes), count);
}

// --- Text ---------------------------------------------------------------------------------------------------------

std::optional<TextInputStream> TextInputStream::Open(const FolderItem& item, qint64 maxBytes) {
  auto file = OpenFile::Open(item, maxBytes);
  if (!file) return std::nullopt;
  TextInputStream stream{QByteArray()};
  stream.file_ = std::move(file);
  return stream;
}

bool TextInputStream::EndOfFile() const { return pos_ >= buffer_.size() && (!file_ || fileOffset_ >= file_->Size()); }

bool TextInputStream::Fill() {
  if (!file_ || fileOffset_ >= file_->Size()) return false;
  buffer_.resize(static_cast<qsizetype>(std::min(kReadChunkBytes, file_->Size() - fileOffset_)));
  const qint64 got = file_->ReadChunk(buffer_.data(), fileOffset_, buffer_.size());
  buffer_.truncate(static_cast<qsizetype>(got));
  pos_ = 0;
  // A file that has shrunk since it was opened ends where its bytes do.
  if (got == 0) file_.reset();
  fileOffset_ += got;
  return got > 0;
}

EncText TextInputStream::ReadLine() { return *ReadLine(std::numeric_limits<qsizetype>::max()); }

std::optional<EncText> TextInputStream::ReadLine(qsizetype maxBytes, bool passOver) {
  QByteArray line;
  bool tooLong = false;
  ReadLinePieces([&](QByteArrayView piece) {
    tooLong = tooLong || piece.size() > maxBytes - line.size();
    if (tooLong) {
      line.clear();
    } else {
      line.append(piece);
    }
    return !tooLong || passOver;
  });
  if (tooLong) return std::nullopt;
  return EncText{line, encoding_};
}

void TextInputStream::ReadLinePieces(const std::function<bool(QByteArrayView)>& take) {
  while (pos_ < buffer_.size() || Fill()) {
    const char* const begin = buffer_.constData();
    const char* const end = begin + buffer_.size();
    const char* const lineEnd = std::find_if(begin + pos_, end, [](char c) { return c == '\n' || c == '\r'; });
    const QByteArrayView piece(begin + pos_, lineEnd - (begin + pos_));
    pos_ = lineEnd - begin;
    if (!piece.isEmpty() && !take(piece)) return;
    if (lineEnd == end) continue;
    const bool carriageReturn = *lineEnd == '\r';
    ++pos_;
    // The LF of a CR LF may begin the next chunk.
    if (carriageReturn && (pos_ < buffer_.size() || Fill()) && buffer_.at(pos_) == '\n') ++pos_;
    return;
  }
}

// --- Binary -------------------------------------------------------------------------------------------------------

std::optional<BinaryInputStream> BinaryInputStream::Open(const FolderItem& item, qint64 maxBytes) {
  auto file = OpenFile::Open(item, maxBytes);
  if (!file) return std::nullopt;
  BinaryInputStream stream{QByteArray()};
  stream.length_ = file->Size();
  stream.file_ = std::move(file);
  return stream;
}

bool BinaryInputStream::Fill() {
  if (!file_ || position_ >= length_) return false;
  buffer_.resize(static_cast<qsizetype>(std::min(kReadChunkBytes, length_ - position_)));
  const qint64 got = file_->ReadChunk(buffer_.data(), position_, buffer_.size());
  buffer_.truncate(static_cast<qsizetype>(got));
  bufferStart_ = position_;
  // A file that has shrunk since it was opened ends where its bytes do.
  if (got == 0) length_ = position_;
  return got > 0;
}

quint8 BinaryInputStream::ReadUInt8() {
  if (position_ >= length_) return 0;
  if (position_ - bufferStart_ >= buffer_.size() && !Fill()) return 0;
  return static_cast<quint8>(buffer_.at(static_cast<qsizetype>(position_++ - bufferStart_)));
}

qint32 BinaryInputStream::ReadInt32() {
  unsigned char u[4] = {};
  for (unsigned char& b : u) b = ReadUInt8();
  const quint32 v = littleEndian ? (u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<quint32>(u[3]) << 24))
                                 : ((static_cast<quint32>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3]);
  return static_cast<qint32>(v);
}

QByteArray BinaryInputStream::Read(qint64 count) {
  if (count <= 0) return {};
  QByteArray out;
  out.reserve(static_cast<qsizetype>(std::min(count, length_ - position_)));
  while (out.size() < count && position_ < length_) {
    if (position_ - bufferStart_ >= buffer_.size() && !Fill()) break;
    const qint64 offset = position_ - bufferStart_;
    const qint64 take = std::min<qint64>(count - out.size(), buffer_.size() - offset);
    out.append(buffer_.constData() + offset, static_cast<qsizetype>(take));
    position_ += take;
  }
  if (out.size() < count) position_ = length_;
  return out;
}

void BinaryInputStream::Skip(qint64 count) {
  if (count > 0) position_ += std::min(count, length_ - position_);
}

}  // namespace platform
