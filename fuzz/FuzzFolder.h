// A private folder for the targets that read what they are fed from disk: made once per process in the
// temporary folder, removed at exit, and named by HOME, the XDG variables and TMPDIR until then, so that no code
// under test reaches the real home or the real Trash.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/system/FolderItem.h"
#include "support/Sandbox.h"

namespace fuzzfolder {

// A broken expectation ends the run, so the fuzzer keeps the input that broke it.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

inline void MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) std::abort();
}

// The folder with home/.local/share, home/.config and tmp, and the variables pointing into it, for the life of
// the process.
class Folder {
 public:
  const std::string& Root() const { return root_; }

 private:
  const testing_support::HomeFolder home_{QStringLiteral("tavon-fuzz")};
  const std::string root_ = home_.NativeRoot().toStdString();
  const testing_support::ScopedHomeEnv env_ = home_.Enter();
};

// Makes the folder on first use and answers its path.
inline const std::string& Init() {
  static const Folder folder;
  return folder.Root();
}

// The package <home>/<name> with its Contents folder; answers the package's path.
inline std::string MakePackage(const char* name) {
  const std::string package = Init() + "/home/" + name;
  MakeFolder(package);
  MakeFolder(package + "/Contents");
  return package;
}

// Replaces the file's content with the bytes.
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// Writes the bytes as the package's Contents/<name> and answers the package.
inline platform::FolderItem FeedPackageFile(const std::string& package, const char* name, const uint8_t* data,
                                            size_t size) {
  WriteFile(package + "/Contents/" + name, data, size);
  const auto item = platform::FolderItem::FromNativeBytes(QByteArray::fromStdString(package));
  Require(item.has_value());
  return *item;
}

}  // namespace fuzzfolder
