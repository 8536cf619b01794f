#pragma once

// The stored-path resolver, run as: absCommand <hex> <count>
//
//   hex    the stored path's bytes, two lower-case hexadecimal digits per byte. Upper-case digits are
//          refused: the caller always writes lower case, and a strict form catches a caller that does not.
//   count  the number of bytes, in decimal digits without sign or leading zero.
//
// On success it writes the absolute, normalised path in shell form (a backslash before every character a
// shell treats specially, the rule FolderItem::FromShellPath reads back) with no line end, and exits 0.
// Otherwise it writes one line to standard error and exits with kUsageError (the arguments break the
// calling convention) or kUnresolvable (the path cannot be resolved).
//
// Path forms:
//   POSIX     "/a//b/" gives /a/b. A "." or ".." name is refused: the system climbs from where a link leads,
//             so folding it by text would name another folder. The target need not exist and links are
//             not followed.
//   file URL  "file:///a%20b", "file://localhost/a" or "file:/a"; the path ends at "?" or "#" and is then
//             read as a POSIX path, its escapes undone ("%2e%2e" is ".." and refused). Any other URL
//             ("http://…", "file:x/y") is refused.
//   HFS       "Volume:a:b:" gives the volume's folder followed by a/b. The volume is the root volume when the
//             name is one of the root volume's own names, else a real volume mounted at a folder of that name
//             (see Volumes), the first such in the mount table, by exact name and then ignoring ASCII case;
//             any other name is refused: a stored folder on a disk that is not there names nothing here. A
//             "/" inside a name is ":" on disk. An empty name between colons ("a::b", the colon path's way
//             to climb a folder) is refused like "..", and so is a name "." or "..", which cannot exist.
// Anything else is a relative path, which is refused: there is no folder it could be relative to. A NUL
// byte anywhere (also a decoded %00) is refused. The path's bytes (a file URL's after its escapes are undone,
// so that "%82%a0" and the two bytes stored as they are name one folder) are read as UTF-8 when they are
// valid UTF-8, else as Mac Japanese (the products stored their paths in it), and the answer is always UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace abscommand {

constexpr int kUnresolvable = 1;
constexpr int kUsageError = 2;

// One line of the system's mount table.
struct Mount {
  std::string point;   // where it is mounted
  std::string root;    // the folder of the file system that is mounted there: "/" for the whole of it
  std::string type;    // the file-system type
  std::string source;  // the device or what stands for one
  friend bool operator==(const Mount&, const Mount&) = default;
};

// A label that a block device carries, with the device's path.
struct Label {
  std::string name;
  std::string device;
};

// The volumes a stored HFS path can name.
struct Volumes {
  std::vector<std::string> mounted;    // mount points of real volumes, in the order of the mount table
  std::vector<std::string> rootNames;  // the names of the volume mounted at "/"
};

// The lines of /proc/self/mountinfo text (octal escapes undone); lines without the fields are skipped.
std::vector<Mount> ParseMountInfo(std::string_view text);
// Whether a mounted file system is a real volume: a disk or a network share, mounted whole.
bool IsRealVolume(const Mount& mount);
// The volumes of a mount table whose device sources are resolved paths, with the labels of the devices.
Volumes VolumesOf(const std::vector<Mount>& mounts, const std::vector<Label>& labels);
// The running system's volumes: /proc/self/mountinfo and the labels in /dev/disk/by-label.
Volumes ReadVolumes();

// The stored path bytes, when the two arguments keep the calling convention; else the reason.
std::optional<std::string> DecodeArguments(std::string_view hex, std::string_view count, std::string& error);
// The stored bytes as UTF-8: as they are when they are valid UTF-8, else read as Mac Japanese.
std::optional<std::string> AsUtf8(std::string_view stored, std::string& error);
// The absolute, normalised path (UTF-8) that the stored path's bytes name; else the reason.
std::optional<std::string> ResolvePath(std::string_view stored, const Volumes& volumes, std::string& error);
// The path with a backslash before every character that a shell treats specially.
std::string ShellEscape(std::string_view path);

struct Outcome {
  int status = 0;
  std::string output;  // for standard output
  std::string error;   // for standard error: empty or one line
};

// The whole program, given its arguments after the program name.
Outcome Run(const std::vector<std::string_view>& arguments, const Volumes& volumes);

}  // namespace abscommand
