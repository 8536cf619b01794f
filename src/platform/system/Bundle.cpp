/*
 * Finds the program's executable and the bundle folders around it by walking parent folders.
 * ExecutableFile first takes the path set for testing when that path names an item, then the link
 * /proc/self/exe, and falls back to the root folder, so it always yields an item. The other
 * functions all start from it.
 */
#include "platform/system/Bundle.h"

#include <unistd.h>

#include <array>

namespace platform {

namespace {
std::optional<QString>& TestExecutable() {
  static std::optional<QString> path;
  return path;
}
bool IsFolderNamed(const std::optional<FolderItem>& item, const char* name) {
  return item && item->IsFolder() && item->NameBytes() == QByteArrayView(name);
}

}  // namespace

void SetExecutableFileForTesting(std::optional<QString> nativePath) { TestExecutable() = std::move(nativePath); }

FolderItem ExecutableFile() {
  if (const auto& test = TestExecutable()) {
    if (auto item = FolderItem::FromNativePath(*test)) return *item;
  }
  std::array<char, 4096> buffer{};
  // readlink writes no terminating zero, so only the n bytes it reports are used.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n > 0) {
    if (auto item = FolderItem::FromNativeBytes(QByteArray(buffer.data(), n))) return *item;
  }
  // Reached when neither source gives an item.
  return *FolderItem::FromNativeBytes("/");
}

std::optional<FolderItem> ResourcesFolder() {
  auto contents = ExecutableFile().Parent();
  if (contents) contents = contents->Parent();
  // Example: for /X/A.app/Contents/MacOS/tool this is /X/A.app/Contents/Resources.
  return contents ? contents->Child(QStringLiteral("Resources")) : std::nullopt;
}

std::optional<FolderItem> OwnBundleFolder() {
  const auto macOS = ExecutableFile().Parent();
  if (!IsFolderNamed(macOS, "MacOS")) return std::nullopt;
  const auto contents = macOS->Parent();
  if (!IsFolderNamed(contents, "Contents")) return std::nullopt;
  auto bundle = contents->Parent();
  if (!bundle || !bundle->IsFolder()) return std::nullopt;
  const QByteArrayView name = bundle->NameBytes();
  // More than four bytes means at least one byte comes before .app, so a folder named only .app is
  // refused.
  if (name.size() <= 4 || !name.endsWith(".app")) return std::nullopt;
  return bundle;
}

FolderItem DefaultFolder() {
  FolderItem folder = ExecutableFile();
  // Example: /X/A.app/Contents/MacOS/tool climbs to /X. A missing parent leaves the folder as it
  // is, so near the root fewer levels are climbed.
  for (int level = 0; level < 4; ++level) {
    if (auto parent = folder.Parent()) folder = *parent;
  }
  return folder;
}

}  // namespace platform
