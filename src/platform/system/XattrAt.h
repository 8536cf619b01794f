#pragma once

#include <QByteArray>
#include <array>

namespace platform {

enum class XattrStatus { Read, None, Gone };
struct XattrResult {
  XattrStatus status;
  int length;  // bytes read when Read
};

// Reads the FinderInfo attribute of the child `name` of an open folder (folderFd, or -1 to go by path),
// relative to the folder where the system can, else by the child's path. Gone: the child does not exist
// (or cannot be reached); None: it exists without a readable attribute.
XattrResult ReadFinderInfoAt(int folderFd, const char* name, const QByteArray& path, bool follow,
                             std::array<unsigned char, 32>& info);

// False makes every reader go by path, as on a system without the relative call.
void SetGetxattratForTesting(bool use);

}  // namespace platform
