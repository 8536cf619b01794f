// Feeds arbitrary arguments to the resolver's logic. Half the inputs are raw argument lists; the other half
// are stored paths encoded the way the caller encodes them, so the path forms are reached often. Every
// answer must be one the caller can use: an absolute, normalised path that reads back through the shell
// form unchanged, or one error line. A POSIX path names the one place that the same bytes name as a file URL,
// escaped or not, and as an HFS path on the root volume.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "AbsCommand.h"
#include "platform/system/FolderItem.h"

namespace {

const abscommand::Volumes& Mounts() {
  static const abscommand::Volumes volumes = abscommand::VolumesOf(
      abscommand::ParseMountInfo("1 0 0:1 / / rw - ext4 /dev/a rw\n2 1 0:2 / /media/u/My\\040Disk rw - vfat /dev/b rw\n"
                                 "3 1 0:3 / /mnt/data rw - ext4 /dev/c rw\n4 1 0:4 / /proc rw - proc proc rw\n"),
      {{"Macintosh HD", "/dev/a"}});
  return volumes;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex;
}

std::string Unescape(std::string_view shell) {
  std::string plain;
  for (size_t i = 0; i < shell.size(); ++i) {
    if (shell[i] == '\\') ++i;
    Check(i < shell.size());
    plain += shell[i];
  }
  return plain;
}

void CheckOutcome(const abscommand::Outcome& outcome) {
  if (outcome.status != 0) {
    Check(outcome.output.empty());
    Check(outcome.error.size() > 1 && outcome.error.find('\n') == outcome.error.size() - 1);
    return;
  }
  Check(outcome.error.empty());
  const std::string path = Unescape(outcome.output);
  Check(!path.empty() && path[0] == '/' && path.find('\0') == std::string::npos);
  Check(path == "/" || path.back() != '/');
  Check(path.find("//") == std::string::npos);
  Check(path.find("/./") == std::string::npos && path.find("/../") == std::string::npos);
  Check(!path.ends_with("/.") && !path.ends_with("/.."));
  const auto item = platform::FolderItem::FromShellPath(
      platform::DecodeName(QByteArray(outcome.output.data(), static_cast<qsizetype>(outcome.output.size()))));
  Check(item && item->NativeBytes() == QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

abscommand::Outcome RunStored(std::string_view stored) {
  const std::string hex = Hex(stored);
  const std::string count = std::to_string(stored.size());
  const abscommand::Outcome outcome = abscommand::Run({hex, count}, Mounts());
  CheckOutcome(outcome);
  return outcome;
}

void CheckSameAnswer(const abscommand::Outcome& a, const abscommand::Outcome& b) {
  Check(a.status == b.status && a.output == b.output);
}

// The path's bytes escaped in a file URL after the "/" that ends its host: every byte, or only those that a
// URL may not hold as they are.
std::string Url(std::string_view posix, bool escapeAll) {
  std::string url = "file:///";
  for (const char c : posix.substr(1)) {
    const bool escape = escapeAll || static_cast<unsigned char>(c) >= 0x80 || c == '%' || c == '?' || c == '#';
    url += escape ? '%' + Hex(std::string_view(&c, 1)) : std::string(1, c);
  }
  return url;
}

void CheckEveryForm(std::string_view posix) {
  const abscommand::Outcome answer = RunStored(posix);
  CheckSameAnswer(answer, RunStored(Url(posix, true)));
  CheckSameAnswer(answer, RunStored(Url(posix, false)));
  // An HFS path has no way to say "//", and a ":" in it is a "/" on disk.
  if (posix.find(':') == std::string_view::npos && posix.find("//") == std::string_view::npos) {
    std::string hfs = "Macintosh HD" + std::string(posix);
    std::replace(hfs.begin(), hfs.end(), '/', ':');
    CheckSameAnswer(answer, RunStored(hfs));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> arguments;
  if (data[0] & 1) {
    if (input.starts_with('/')) {
      CheckEveryForm(input);
      return 0;
    }
    arguments = {Hex(input), std::to_string(input.size())};
  } else {
    size_t start = 0;
    for (size_t at; (at = input.find('\0', start)) != std::string_view::npos; start = at + 1) {
      arguments.emplace_back(input.substr(start, at - start));
    }
    arguments.emplace_back(input.substr(start));
  }
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  CheckOutcome(abscommand::Run(views, Mounts()));
  return 0;
}
