// A private folder for the targets that read what they are fed from disk: made once per process under /tmp,
// removed at exit, and named by HOME and the XDG variables so that no code under test reaches the real home
// or the real Trash.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/system/FolderItem.h"

namespace fuzzfolder {

inline std::string& Root() {
  static std::string root;
  return root;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

inline void RemoveRoot() {
  if (!Root().empty()) ::nftw(Root().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A broken expectation ends the run, so the fuzzer keeps the input that broke it.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

inline void MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) std::abort();
}

// Makes the folder and points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR into it; answers its path.
inline const std::string& Init() {
  if (!Root().empty()) return Root();
  char pattern[] = "/tmp/tavon-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  Root() = pattern;
  std::atexit(RemoveRoot);
  for (const char* name : {"/home", "/home/.local", "/home/.local/share", "/home/.config", "/tmp"}) {
    MakeFolder(Root() + name);
  }
  ::setenv("HOME", (Root() + "/home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (Root() + "/home/.local/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (Root() + "/home/.config").c_str(), 1);
  ::setenv("TMPDIR", (Root() + "/tmp").c_str(), 1);
  return Root();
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
