#include "collection/ScratchCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system/Process.h"

namespace ScratchCopy {

namespace {

// Writes the bytes to a file opened with the given flags (always without following a link); false when any of
// them is not written.
bool WriteFile(const QByteArray& path, int flags, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return false;
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  const bool closed = ::close(fd) == 0;
  return closed && written == bytes.size();
}

using Clock = std::chrono::steady_clock;

// The converter copies a list that is already in the asked-for form without reading it; the limiter sets
// resource limits on itself and then becomes the converter (no shell between).
const QByteArray kConverter = QByteArrayLiteral("/usr/bin/plistutil");
const QByteArray kLimiter = QByteArrayLiteral("/usr/bin/prlimit");
const QByteArray kBinaryMagic = QByteArrayLiteral("bplist00");
const QByteArray kXmlMagic = QByteArrayLiteral("<?xml");

ConversionLimits& CurrentLimits() {
  static ConversionLimits limits;
  return limits;
}

// The first bytes of the file, read without following a link.
QByteArray Head(const QByteArray& path, qsizetype count) {
  QByteArray head(count, '\0');
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  qsizetype got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, head.data() + got, static_cast<size_t>(count - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  head.truncate(got);
  return head;
}

// One run of the converter over the file, in place, into the given form ("bin" or "xml"). The output limit is
// the file-size limit, so a list that expands past it stops the converter and nothing larger reaches the
// disk; the processor-time limit ends a converter that outlives this program; no core is ever written. The
// converter opens the path as it likes, which is safe only because the folder is the user's alone.
bool RunConverter(const QByteArray& path, const char* form, const ConversionLimits& limits,
                  Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left <= std::chrono::milliseconds::zero()) return false;
  const auto cpuSeconds = std::chrono::ceil<std::chrono::seconds>(left).count() + 1;
  const QList<QByteArray> arguments{
      "--as=" + QByteArray::number(std::max<qint64>(limits.memoryBytes, 1)),
      "--fsize=" + QByteArray::number(std::max<qint64>(limits.outputBytes, 1)),
      "--cpu=" + QByteArray::number(static_cast<qint64>(cpuSeconds)),
      QByteArrayLiteral("--core=0"),
      QByteArrayLiteral("--"),
      kConverter,
      QByteArrayLiteral("-i"),
      path,
      QByteArrayLiteral("-o"),
      path,
      QByteArrayLiteral("-f"),
      QByteArray(form),
  };
  const platform::ProcessResult result = platform::RunProcess(kLimiter, arguments, left);
  return result.started && !result.timedOut && result.exitStatus == 0;
}

}  // namespace

ScopedConversionLimits::ScopedConversionLimits(const ConversionLimits& limits) : previous_(CurrentLimits()) {
  CurrentLimits() = limits;
}

ScopedConversionLimits::~ScopedConversionLimits() { CurrentLimits() = previous_; }

std::optional<platform::FolderItem> NameIn(const platform::FolderItem& folder, const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QStringLiteral(".") ||
      name == QStringLiteral("..")) {
    return std::nullopt;
  }
  return platform::FolderItem::FromNativeBytes(folder.NativeBytes() + '/' + platform::EncodeName(name));
}

bool ClearName(const platform::FolderItem& folder, const QString& name) {
  const auto item = NameIn(folder, name);
  if (!item) return false;
  struct stat st {};
  if (::lstat(item->NativeBytes().constData(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return ::unlink(item->NativeBytes().constData()) == 0;
}

std::optional<platform::FolderItem> CopyInto(const platform::FolderItem& source, const platform::FolderItem& folder,
                                             const QString& name) {
  const auto bytes = platform::ReadRegularFile(source, kMaxCopyBytes);
  const auto copy = NameIn(folder, name);
  if (!bytes || !copy) return std::nullopt;
  if (!WriteFile(copy->NativeBytes(), O_CREAT | O_EXCL, *bytes)) return std::nullopt;
  return copy;
}

bool ConvertToXml(const platform::FolderItem& file) {
  const ConversionLimits limits = CurrentLimits();
  const Clock::time_point deadline = Clock::now() + limits.time;
  const QByteArray& path = file.NativeBytes();
  // XML goes through the binary form so that it comes back laid out one element a line, however it was
  // written; the converter leaves text that it cannot read as it was, and says nothing.
  if (!Head(path, kBinaryMagic.size()).startsWith(kBinaryMagic)) {
    if (!RunConverter(path, "bin", limits, deadline)) return false;
    if (!Head(path, kBinaryMagic.size()).startsWith(kBinaryMagic)) return false;
  }
  return RunConverter(path, "xml", limits, deadline) && Head(path, kXmlMagic.size()).startsWith(kXmlMagic);
}

}  // namespace ScratchCopy
