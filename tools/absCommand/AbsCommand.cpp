#include "AbsCommand.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/system/MountTable.h"
#include "platform/system/NameCase.h"
#include "platform/system/TextEncoding.h"

namespace abscommand {

namespace {

using Components = std::vector<std::string>;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

int HexValue(char c, bool allowUpper) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (allowUpper && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// File systems that come from a device but hold software, not a user's disk: package images.
constexpr std::array<std::string_view, 1> kImageTypes = {"squashfs"};
// Network shares, which have no device of their own but are volumes that a user mounts and names.
constexpr std::array<std::string_view, 8> kShareTypes = {"nfs",   "nfs4", "cifs", "smb3",
                                                         "smbfs", "afs",  "ceph", "fuse.sshfs"};

bool OneOf(std::string_view type, const auto& list) { return std::find(list.begin(), list.end(), type) != list.end(); }

// udev writes a label's blanks and other unsafe bytes as \xHH in the link's name.
std::string UnescapeLabel(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const int high = i + 3 < name.size() && name[i] == '\\' && name[i + 1] == 'x' ? HexValue(name[i + 2], true) : -1;
    const int low = high >= 0 ? HexValue(name[i + 3], true) : -1;
    if (low >= 0) {
      out += static_cast<char>((high << 4) | low);
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::optional<std::string> RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

std::vector<Label> ReadLabels() {
  static constexpr std::string_view kFolder = "/dev/disk/by-label/";
  std::vector<Label> labels;
  DIR* folder = ::opendir(std::string(kFolder).c_str());
  if (folder == nullptr) return labels;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (auto device = RealPath(std::string(kFolder) + std::string(name))) {
      labels.push_back({UnescapeLabel(name), std::move(*device)});
    }
  }
  ::closedir(folder);
  std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.name < b.name; });
  return labels;
}

std::optional<std::string> ReadWhole(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return text;
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    std::uint32_t code = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0x80) {
      return false;
    }
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// "scheme://…": a URL, whatever its scheme. A volume name may look like a scheme ("Backup:srv"), but no
// HFS path goes on with "//".
bool IsOtherUrl(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos || text.substr(colon + 1, 2) != "//") return false;
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAlpha(text[0])) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                     [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; });
}

// Splits "/a/b" or "a:b" at every separator; empty parts stay.
Components Split(std::string_view text, char separator) {
  Components parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::string Join(const Components& components) {
  std::string path;
  for (const std::string& name : components) path += '/' + name;
  return path.empty() ? std::string("/") : path;
}

// The names of a path below "/", empty ones (from "//" or a last "/") left out.
Components Names(std::string_view path) {
  Components out;
  for (std::string& part : Split(path, '/')) {
    if (!part.empty()) out.push_back(std::move(part));
  }
  return out;
}

// A "." or ".." cannot be folded by its text: the system climbs from where a link leads, not from the link,
// so "/a/link/../b" names the link target's sibling. Such a path is refused rather than guessed at.
std::optional<std::string> PosixPath(std::string_view path, std::string& error) {
  Components names = Names(path);
  for (const std::string& name : names) {
    if (name == "." || name == "..") {
      error = "the path holds a \".\" or \"..\" name";
      return std::nullopt;
    }
  }
  return Join(names);
}

// The escapes are undone before the bytes are read as text, so that a name stored escaped and the same
// name stored as it is are read by the one rule and name the one folder.
std::optional<std::string> ResolveUrl(std::string_view url, std::string& error) {
  std::string_view rest = url.substr(5);  // after "file:"
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualIgnoringAsciiCase(host, "localhost")) {
      error = "a file URL on another host cannot be resolved";
      return std::nullopt;
    }
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? HexValue(rest[i + 1], true) : -1;
    const int low = high >= 0 ? HexValue(rest[i + 2], true) : -1;
    if (low < 0) {
      error = "the file URL holds a bad percent escape";
      return std::nullopt;
    }
    path += static_cast<char>((high << 4) | low);
    i += 2;
  }
  if (path.find('\0') != std::string::npos) {
    error = "the file URL holds a NUL byte";
    return std::nullopt;
  }
  const auto text = AsUtf8(path, error);
  if (!text) return std::nullopt;
  return PosixPath(*text, error);
}

QByteArrayView Bytes(std::string_view text) { return {text.data(), static_cast<qsizetype>(text.size())}; }

// The first candidate whose name is the volume's, by exact name and then without regard to case.
const std::string* FindByName(std::string_view volume, const std::vector<std::string>& candidates, auto nameOf) {
  for (const std::string& candidate : candidates) {
    if (nameOf(candidate) == volume) return &candidate;
  }
  const platform::NameMatcher matcher(platform::DecodeName(Bytes(volume)));
  for (const std::string& candidate : candidates) {
    if (matcher.Matches(Bytes(nameOf(candidate)))) return &candidate;
  }
  return nullptr;
}

std::string_view LastName(std::string_view point) { return point.substr(point.rfind('/') + 1); }

std::string OnDiskName(std::string name) {
  for (char& c : name) {
    if (c == '/') c = ':';
  }
  return name;
}

std::optional<std::string> ResolveHfs(std::string_view path, const Volumes& volumes, std::string& error) {
  Components parts = Split(path, ':');
  const std::string volume = OnDiskName(parts.front());
  if (volume.empty()) {
    error = "a relative HFS path cannot be resolved";
    return std::nullopt;
  }
  parts.erase(parts.begin());
  if (!parts.empty() && parts.back().empty()) parts.pop_back();  // the colon that marks a folder

  Components below;
  for (const std::string& part : parts) {
    // An empty name is the colon path's way to climb a folder, which would be folded by text as ".." is.
    if (part.empty()) {
      error = "the HFS path climbs with an empty name";
      return std::nullopt;
    }
    if (part == "." || part == "..") {
      error = "the HFS path holds a name that cannot exist on disk";
      return std::nullopt;
    }
    below.push_back(OnDiskName(part));
  }

  Components full;
  if (FindByName(volume, volumes.rootNames, [](std::string_view name) { return name; }) == nullptr) {
    const std::string* point = FindByName(volume, volumes.mounted, LastName);
    if (point == nullptr) {
      error = "the HFS path names a volume that is not mounted";
      return std::nullopt;
    }
    full = Names(*point);
  }
  full.insert(full.end(), below.begin(), below.end());
  return Join(full);
}

}  // namespace

// A mount point as the kernel writes it: absolute, every name a real one. Anything else in a table would
// make the answer a path that climbs or holds a NUL, so such a line is passed over.
static bool IsPlainMountPoint(std::string_view point) {
  if (point == "/") return true;
  if (!point.starts_with('/') || point.ends_with('/') || point.find('\0') != std::string_view::npos) return false;
  for (size_t start = 1; start <= point.size();) {
    size_t end = point.find('/', start);
    if (end == std::string_view::npos) end = point.size();
    const std::string_view name = point.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

std::vector<Mount> ParseMountInfo(std::string_view text) {
  std::vector<Mount> mounts;
  for (platform::MountEntry& entry : platform::ParseMountTable(text)) {
    // Fields are never empty, so an empty type is a line without its part after the "-".
    if (entry.type.empty() || !IsPlainMountPoint(entry.point)) continue;
    mounts.push_back({std::move(entry.point), std::move(entry.root), std::move(entry.type), std::move(entry.source)});
  }
  return mounts;
}

// A volume is what a user mounts and names: a disk (its source a device under /dev: a partition, a mapped
// or encrypted disk, a loop-mounted disk image) or a network share, mounted whole (a bind mount of one
// folder is none). The kernel's own file systems (proc, sysfs, devtmpfs, devpts, cgroup, securityfs, debugfs,
// tracefs, bpf, mqueue and the like), memory file systems (tmpfs, ramfs), overlays and FUSE helpers have no
// device source, so none of them can answer for a disk that is not there: their mount points ("proc",
// "shm", "cgroup") are names a stored path can hold by chance. An allow rule keeps it that way for file
// systems that do not exist yet; a deny list would not. Package images are the one kind with a device
// source that is no user's disk.
bool IsRealVolume(const Mount& mount) {
  if (mount.root != "/") return false;
  if (OneOf(mount.type, kShareTypes)) return true;
  return mount.source.starts_with("/dev/") && !OneOf(mount.type, kImageTypes);
}

// The root volume's own name is the label of the device mounted at "/", the name a file manager gives
// that disk, as the products' stored paths give the name of the Mac's startup disk. Nothing else stands
// for "/": a fixed name or the host name would send a path stored on another machine to this one's root
// folders, which the list would then offer for removal. A root without a label has no name; its folders
// are named by POSIX paths.
Volumes VolumesOf(const std::vector<Mount>& mounts, const std::vector<Label>& labels) {
  Volumes volumes;
  const Mount* root = nullptr;
  for (const Mount& mount : mounts) {
    if (mount.point == "/") root = &mount;  // the last mount over "/" is the one seen
    if (!LastName(mount.point).empty() && IsRealVolume(mount)) volumes.mounted.push_back(mount.point);
  }
  if (root != nullptr && root->source.starts_with("/dev/")) {
    for (const Label& label : labels) {
      if (label.device == root->source && !label.name.empty()) volumes.rootNames.push_back(label.name);
    }
  }
  return volumes;
}

Volumes ReadVolumes() {
  const auto text = ReadWhole("/proc/self/mountinfo");
  if (!text) return {};
  std::vector<Mount> mounts = ParseMountInfo(*text);
  // A device is named in the table and by its label's link in different ways; both are resolved.
  for (Mount& mount : mounts) {
    if (!mount.source.starts_with("/dev/")) continue;
    if (auto device = RealPath(mount.source)) mount.source = std::move(*device);
  }
  return VolumesOf(mounts, ReadLabels());
}

std::optional<std::string> DecodeArguments(std::string_view hex, std::string_view count, std::string& error) {
  if (hex.size() % 2 != 0) {
    error = "the hexadecimal argument has an odd number of digits";
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i], false);
    const int low = HexValue(hex[i + 1], false);
    if (high < 0 || low < 0) {
      error = "the hexadecimal argument holds a character that is no lower-case hexadecimal digit";
      return std::nullopt;
    }
    bytes += static_cast<char>((high << 4) | low);
  }

  const bool digitsOnly = count.find_first_not_of("0123456789") == std::string_view::npos;
  if (count.empty() || !digitsOnly || (count.size() > 1 && count[0] == '0') || count.size() > 18) {
    error = "the byte count is not a decimal number";
    return std::nullopt;
  }
  std::uint64_t n = 0;
  for (const char c : count) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  if (n != bytes.size()) {
    error = "the byte count does not match the hexadecimal argument";
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> AsUtf8(std::string_view stored, std::string& error) {
  if (IsUtf8(stored)) return std::string(stored);
  const auto converted =
      platform::ConvertEncoding(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())),
                                platform::TextEncoding::MacJapanese(), platform::TextEncoding::UTF8());
  // A byte that does not decode comes back as U+FFFD, which would name another file.
  if (!converted || converted->contains("\xEF\xBF\xBD")) {
    error = "the path is neither UTF-8 nor Mac Japanese";
    return std::nullopt;
  }
  return converted->toStdString();
}

// The bytes that mark a form ("/", ":", "%", "?", "#") lie below 0x40, where Mac Japanese has no byte of a
// two-byte character, and a scheme is ASCII from the first byte on; so the form is told from the stored bytes
// alike in either reading, and only then are the names read as text.
std::optional<std::string> ResolvePath(std::string_view stored, const Volumes& volumes, std::string& error) {
  if (stored.empty()) {
    error = "the path is empty";
    return std::nullopt;
  }
  if (stored.find('\0') != std::string_view::npos) {
    error = "the path holds a NUL byte";
    return std::nullopt;
  }
  if (StartsWithIgnoringAsciiCase(stored, "file:/")) return ResolveUrl(stored, error);
  if (StartsWithIgnoringAsciiCase(stored, "file:") || IsOtherUrl(stored)) {
    error = "only a local file URL with an absolute path can be resolved";
    return std::nullopt;
  }
  if (stored.front() != '/' && stored.find(':') == std::string_view::npos) {
    error = "a relative path cannot be resolved";
    return std::nullopt;
  }
  const auto text = AsUtf8(stored, error);
  if (!text) return std::nullopt;
  return stored.front() == '/' ? PosixPath(*text, error) : ResolveHfs(*text, volumes, error);
}

std::string ShellEscape(std::string_view path) {
  static constexpr std::string_view kSpecial = " \t\n!\"#$&'()*,;<=>?[\\]^`{|}~";
  std::string out;
  out.reserve(path.size() + 8);
  for (const char c : path) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

Outcome Run(const std::vector<std::string_view>& arguments, const Volumes& volumes) {
  Outcome outcome;
  std::string error;
  if (arguments.size() != 2) {
    outcome.status = kUsageError;
    outcome.error = "absCommand: usage: absCommand <hexadecimal bytes> <byte count>\n";
    return outcome;
  }
  const auto stored = DecodeArguments(arguments[0], arguments[1], error);
  if (!stored) {
    outcome.status = kUsageError;
    outcome.error = "absCommand: " + error + "\n";
    return outcome;
  }
  const auto resolved = ResolvePath(*stored, volumes, error);
  if (!resolved) {
    outcome.status = kUnresolvable;
    outcome.error = "absCommand: " + error + "\n";
    return outcome;
  }
  outcome.output = ShellEscape(*resolved);
  return outcome;
}

}  // namespace abscommand
