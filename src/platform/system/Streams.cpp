#include "platform/system/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<QByteArray> ReadRegularFile(const FolderItem& item, qint64 maxBytes) {
  const QByteArray& path = item.NativeBytes();
  struct stat st {};
  // Checked before opening too, so that no device or FIFO is ever opened.
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<QByteArray> result;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.st_size));
    qsizetype got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    data.truncate(got);
    result = std::move(data);
  }
  ::close(fd);
  return result;
}

std::optional<TextInputStream> TextInputStream::Open(const FolderItem& item) {
  auto data = ReadRegularFile(item);
  if (!data) return std::nullopt;
  return TextInputStream(std::move(*data));
}

EncText TextInputStream::ReadLine() {
  qsizetype end = pos_;
  while (end < data_.size() && data_[end] != '\n' && data_[end] != '\r') ++end;
  EncText line{data_.mid(pos_, end - pos_), encoding_};
  if (end < data_.size()) {
    const bool crlf = data_[end] == '\r' && end + 1 < data_.size() && data_[end + 1] == '\n';
    end += crlf ? 2 : 1;
  }
  pos_ = end;
  return line;
}

EncText TextInputStream::ReadAll() {
  EncText all{data_.mid(pos_), encoding_};
  pos_ = data_.size();
  return all;
}

std::optional<BinaryInputStream> BinaryInputStream::Open(const FolderItem& item) {
  auto data = ReadRegularFile(item);
  if (!data) return std::nullopt;
  return BinaryInputStream(std::move(*data));
}

quint8 BinaryInputStream::ReadUInt8() {
  if (pos_ >= data_.size()) return 0;
  return static_cast<quint8>(data_[pos_++]);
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
  const qsizetype n = static_cast<qsizetype>(std::min<qint64>(count, data_.size() - pos_));
  QByteArray out = data_.mid(pos_, n);
  pos_ += n;
  if (n < count) pos_ = data_.size();
  return out;
}

}  // namespace platform
