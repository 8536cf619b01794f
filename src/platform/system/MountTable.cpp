/*
 * Parses the text of a mountinfo-style mount table into one MountEntry per usable line.
 * ParseMountTable cuts the text into lines, Fields splits each line on single blanks, and
 * UnescapeMountField turns each \ooo escape back into its byte. The type and source come from the
 * two fields after the first "-" found from the seventh field on; without such a "-" they stay
 * empty.
 */
#include "platform/system/MountTable.h"

#include <algorithm>

namespace platform {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// A run of blanks yields no empty fields: a blank at the front is dropped one at a time, so "a  b"
// gives "a" and "b".
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const size_t blank = line.find(' ');
    if (blank != 0) fields.push_back(line.substr(0, blank));
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  }
  return fields;
}

}  // namespace

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The escape needs a backslash and three octal digits inside the field; a shorter or non-octal
    // tail is copied as it stands. Example: \134 gives 1*64 + 3*8 + 4 = 92, a backslash.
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

std::vector<MountEntry> ParseMountTable(std::string_view text) {
  std::vector<MountEntry> entries;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::vector<std::string_view> fields = Fields(text.substr(0, end));
    // The text is advanced before the length test, so the continue below cannot loop on the same
    // line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // id, parent, major:minor, root, mount point, options, optional fields up to "-", type, source.
    if (fields.size() < 5) continue;
    MountEntry entry{std::string(fields[2]), UnescapeMountField(fields[3]), UnescapeMountField(fields[4]), {}, {}};
    // Optional fields start at index 6, so the "-" is looked for only from there, and it must be
    // followed by both a type and a source.
    const auto dash = fields.size() > 6 ? std::find(fields.begin() + 6, fields.end(), "-") : fields.end();
    if (dash != fields.end() && fields.end() - dash >= 3) {
      entry.type = UnescapeMountField(dash[1]);
      entry.source = UnescapeMountField(dash[2]);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace platform
