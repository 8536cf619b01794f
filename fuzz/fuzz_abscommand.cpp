// Feeds arbitrary arguments to the resolver's logic. Half the inputs are raw argument lists; the other half
// are stored paths encoded the way the caller encodes them, so the path forms are reached often. Every
// answer must be one the caller can use: an absolute, normalised path that reads back through the shell
// form unchanged, or one error line.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> arguments;
  if (data[0] & 1) {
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
