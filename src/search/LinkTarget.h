#pragma once

#include <QByteArray>
#include <optional>

namespace search {

// Where a symbolic link leads, found the way the system follows it but one component at a time from open
// folders, so neither the link's own path nor its target's needs to fit in PATH_MAX.
struct LinkTarget {
  QByteArray path;    // the target's path: no link, "." or ".." left in what the link adds
  int folderFd = -1;  // the folder that holds the target, open (O_PATH); the caller closes it
  QByteArray name;    // the target's name in that folder; "." for "/", which folderFd is itself
};

// The target of the link `name` in the open folder `folderFd`, whose path is `folderPath` ("" for "/"). None for a
// link that leads nowhere, through something that is no folder, or round in a loop.
std::optional<LinkTarget> ResolveLinkAt(int folderFd, const QByteArray& folderPath, const char* name);

}  // namespace search
