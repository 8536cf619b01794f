#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of the kernel's mount table (/proc/self/mountinfo), each field with its octal escapes undone.
struct MountEntry {
  std::string device;  // "major:minor"
  std::string root;    // the folder of the file system that is mounted: "/" for the whole of it
  std::string point;   // where it is mounted
  std::string type;    // the file-system type; empty when the line lacks the part after its "-"
  std::string source;  // the device or what stands for one; empty as the type is
};

// The table writes a blank, a tab, a line feed and a backslash in a field as \ooo.
std::string UnescapeMountField(std::string_view field);
// Every line that reaches its mount point, in the table's order; fields are parted by blanks.
std::vector<MountEntry> ParseMountTable(std::string_view text);

}  // namespace platform
