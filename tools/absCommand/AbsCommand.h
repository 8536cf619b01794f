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
//   POSIX     "/a/./b/../c" gives /a/c. "." and ".." are folded by text, "/" is the floor; the target need
//             not exist and links are not followed.
//   file URL  "file:///a%20b", "file://localhost/a" or "file:/a"; the path ends at "?" or "#".
//   HFS       "Volume:a:b:" gives the volume's folder followed by a/b. A volume whose name is the last
//             component of a mount point (other than "/") maps to that mount point, the first such in the
//             mount table, by exact name and then ignoring ASCII case; any other name is the root volume and
//             maps to "/". An empty component climbs one folder ("a::b" is b), never above the volume; a "/"
//             inside a name is ":" on disk; a name "." or ".." cannot exist and is refused.
// Anything else is a relative path, which is refused: there is no folder it could be relative to. A NUL
// byte anywhere (also a decoded %00) is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace abscommand {

constexpr int kUnresolvable = 1;
constexpr int kUsageError = 2;

// Mount points, in the order of the system's mount table.
using MountTable = std::vector<std::string>;

// The mount points of /proc/self/mountinfo text (fifth field, octal escapes undone).
MountTable ParseMountInfo(std::string_view text);
// The running system's table: /proc/self/mountinfo, else /proc/self/mounts; empty when neither reads.
MountTable ReadMountTable();

// The stored path bytes, when the two arguments keep the calling convention; else the reason.
std::optional<std::string> DecodeArguments(std::string_view hex, std::string_view count, std::string& error);
// The absolute, normalised path that a stored path names; else the reason.
std::optional<std::string> ResolvePath(std::string_view stored, const MountTable& mounts, std::string& error);
// The path with a backslash before every character that a shell treats specially.
std::string ShellEscape(std::string_view path);

struct Outcome {
  int status = 0;
  std::string output;  // for standard output
  std::string error;   // for standard error: empty or one line
};

// The whole program, given its arguments after the program name.
Outcome Run(const std::vector<std::string_view>& arguments, const MountTable& mounts);

}  // namespace abscommand
