// Feeds arbitrary mount tables and device labels to the resolver's volume reading. The input is the labels,
// one "name=device" a line, then a NUL, then the mount table's text (all of it is the table when it holds no
// NUL). Only real volumes mounted at a folder with a name are kept, only labels of the device at "/" name
// the root, and each kept volume's name resolves to a path in that volume.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>

#include "AbsCommand.h"
#include "shared/RemovalGuard.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::vector<abscommand::Label> Labels(std::string_view text) {
  std::vector<abscommand::Label> labels;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
      labels.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
    }
  }
  return labels;
}

std::string_view LastName(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// No empty, "." or ".." name and no NUL: what the kernel writes for a mount point.
bool Canonical(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  if (path == "/") return true;
  if (!path.starts_with('/') || path.ends_with('/')) return false;
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

// A name that an HFS path can carry as its volume as it stands.
bool PlainVolumeName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view(":/\0", 3)) == std::string_view::npos &&
         std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::optional<std::string> Resolve(const std::string& stored, const abscommand::Volumes& volumes) {
  std::string error;
  auto path = abscommand::ResolvePath(stored, volumes, error);
  Require(path.has_value() || !error.empty());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view labelText;
  if (const size_t nul = input.find('\0'); nul != std::string_view::npos) {
    labelText = input.substr(0, nul);
    input.remove_prefix(nul + 1);
  }
  const std::vector<abscommand::Label> labels = Labels(labelText);
  const std::vector<abscommand::Mount> mounts = abscommand::ParseMountInfo(input);
  Require(mounts.size() <= static_cast<size_t>(std::count(input.begin(), input.end(), '\n')) + 1);
  for (const abscommand::Mount& mount : mounts) Require(mount.point.starts_with('/'));
  // The removal guard reads the same table for the mount points it never moves.
  for (const QByteArray& point :
       RemovalGuard::MountPointsIn(QByteArrayView(input.data(), static_cast<qsizetype>(input.size())))) {
    Require(point.startsWith('/') && !point.contains('\0'));
  }

  const abscommand::Volumes volumes = abscommand::VolumesOf(mounts, labels);
  for (const std::string& point : volumes.mounted) {
    Require(!LastName(point).empty());
    Require(std::any_of(mounts.begin(), mounts.end(), [&](const abscommand::Mount& mount) {
      return mount.point == point && abscommand::IsRealVolume(mount);
    }));
  }
  const abscommand::Mount* root = nullptr;
  for (const abscommand::Mount& mount : mounts) {
    if (mount.point == "/") root = &mount;
  }
  for (const std::string& name : volumes.rootNames) {
    Require(!name.empty() && root != nullptr && root->source.starts_with("/dev/"));
    Require(std::any_of(labels.begin(), labels.end(), [&](const abscommand::Label& label) {
      return label.name == name && label.device == root->source;
    }));
  }

  // The root's names name "/"; every other kept volume's name names a folder in a volume of that name.
  for (const std::string& name : volumes.rootNames) {
    if (PlainVolumeName(name)) Require(Resolve(name + ":a:", volumes) == "/a");
  }
  // Every mount point kept is one the kernel could write, so every answer is normalised.
  for (const std::string& point : volumes.mounted) Require(Canonical(point));
  for (size_t i = 0; i < volumes.mounted.size() && i < 16; ++i) {
    const std::string name(LastName(volumes.mounted[i]));
    if (!PlainVolumeName(name)) continue;
    const auto path = Resolve(name + ":a", volumes);
    Require(path.has_value());
    // A root name that matches ignoring case comes first.
    if (std::any_of(volumes.rootNames.begin(), volumes.rootNames.end(),
                    [&](const std::string& rootName) { return SameIgnoringAsciiCase(rootName, name); })) {
      continue;
    }
    Require(path->starts_with('/') && path->ends_with("/a"));
    Require(Canonical(*path));
    const std::string folder = path->substr(0, path->size() - 2);
    Require(std::find(volumes.mounted.begin(), volumes.mounted.end(), folder) != volumes.mounted.end());
  }
  return 0;
}
