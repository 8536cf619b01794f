#include "AbsCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace abscommand {

namespace {

using Components = std::vector<std::string>;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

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

// The mount table escapes blanks, tabs, line ends and backslashes as \ooo.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
        IsOctal(field[i + 3])) {
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

MountTable ParseMountField(std::string_view text, size_t index) {
  MountTable table;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    for (size_t field = 0; field < index && !line.empty(); ++field) {
      const size_t blank = line.find(' ');
      line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    const std::string point = UnescapeMountField(line.substr(0, line.find(' ')));
    if (!point.empty() && point[0] == '/') table.push_back(point);
  }
  return table;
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

// Folds "", "." and ".." of a path below "/" by text.
Components FoldPosix(std::string_view path) {
  Components out;
  for (std::string& part : Split(path, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();
    } else {
      out.push_back(std::move(part));
    }
  }
  return out;
}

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
  return Join(FoldPosix(path));
}

const std::string* FindVolume(std::string_view volume, const MountTable& mounts, bool ignoreCase) {
  for (const std::string& point : mounts) {
    const std::string_view last = std::string_view(point).substr(point.rfind('/') + 1);
    if (last.empty()) continue;
    if (ignoreCase ? EqualIgnoringAsciiCase(last, volume) : last == volume) return &point;
  }
  return nullptr;
}

std::string OnDiskName(std::string name) {
  for (char& c : name) {
    if (c == '/') c = ':';
  }
  return name;
}

std::optional<std::string> ResolveHfs(std::string_view path, const MountTable& mounts, std::string& error) {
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
    if (part.empty()) {
      if (!below.empty()) below.pop_back();
    } else if (part == "." || part == "..") {
      error = "the HFS path holds a name that cannot exist on disk";
      return std::nullopt;
    } else {
      below.push_back(OnDiskName(part));
    }
  }

  const std::string* point = FindVolume(volume, mounts, false);
  if (point == nullptr) point = FindVolume(volume, mounts, true);
  Components full = point != nullptr ? FoldPosix(*point) : Components();
  full.insert(full.end(), below.begin(), below.end());
  return Join(full);
}

}  // namespace

MountTable ParseMountInfo(std::string_view text) { return ParseMountField(text, 4); }

MountTable ReadMountTable() {
  if (auto text = ReadWhole("/proc/self/mountinfo")) return ParseMountInfo(*text);
  if (auto text = ReadWhole("/proc/self/mounts")) return ParseMountField(*text, 1);
  return {};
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

std::optional<std::string> ResolvePath(std::string_view stored, const MountTable& mounts, std::string& error) {
  if (stored.empty()) {
    error = "the path is empty";
    return std::nullopt;
  }
  if (stored.find('\0') != std::string_view::npos) {
    error = "the path holds a NUL byte";
    return std::nullopt;
  }
  if (stored.front() == '/') return Join(FoldPosix(stored));
  if (StartsWithIgnoringAsciiCase(stored, "file:/")) return ResolveUrl(stored, error);
  if (stored.find(':') != std::string_view::npos) return ResolveHfs(stored, mounts, error);
  error = "a relative path cannot be resolved";
  return std::nullopt;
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

Outcome Run(const std::vector<std::string_view>& arguments, const MountTable& mounts) {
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
  const auto resolved = ResolvePath(*stored, mounts, error);
  if (!resolved) {
    outcome.status = kUnresolvable;
    outcome.error = "absCommand: " + error + "\n";
    return outcome;
  }
  outcome.output = ShellEscape(*resolved);
  return outcome;
}

}  // namespace abscommand
