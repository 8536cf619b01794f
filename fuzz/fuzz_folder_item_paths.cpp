// Feeds arbitrary bytes to the three ways an item is made from outside text: a native path, a shell path
// and a file URL. Every item made is absolute and normalised, climbs nowhere, and reads back unchanged
// through each of the forms the program writes it in. A name looked up in a folder's bytes matches exactly
// when its text equals the decoded name without regard to case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/system/FolderItem.h"
#include "platform/system/NameCase.h"
#include "platform/system/TextEncoding.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckItem(const std::optional<platform::FolderItem>& item) {
  if (!item) return;
  const QByteArray& path = item->NativeBytes();
  Require(path.startsWith('/') && !path.contains('\0'));
  Require(path == "/" || !path.endsWith('/'));
  Require(!path.contains("//") && !path.contains("/./") && !path.contains("/../"));
  Require(!path.endsWith("/.") && !path.endsWith("/.."));

  Require(platform::FolderItem::FromNativeBytes(path) == item);
  Require(platform::FolderItem::FromNativePath(item->NativePath()) == item);
  Require(platform::FolderItem::FromShellPath(item->ShellPath()) == item);
  Require(platform::FolderItem::FromURL(item->URLPath()) == item);

  const auto parent = item->Parent();
  Require(parent.has_value() == (path != "/"));
  if (parent) {
    const QByteArray name = item->NameBytes().toByteArray();
    Require(!name.isEmpty() && !name.contains('/'));
    Require(parent->NativeBytes() == "/" ? path == "/" + name : path == parent->NativeBytes() + "/" + name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CheckItem(platform::FolderItem::FromNativeBytes(bytes));
  const QString text = platform::DecodeName(bytes);
  CheckItem(platform::FolderItem::FromShellPath(text));
  CheckItem(platform::FolderItem::FromURL(QString::fromUtf8(bytes)));
  CheckItem(platform::FolderItem::FromURL(text));

  // The name sought, then after a NUL (which no name holds) or else halfway, a name the folder holds.
  const qsizetype nul = bytes.indexOf('\0');
  const qsizetype split = nul >= 0 ? nul : bytes.size() / 2;
  const QString name = platform::DecodeName(QByteArrayView(bytes).first(split));
  const QByteArrayView candidate = QByteArrayView(bytes).sliced(nul >= 0 ? split + 1 : split);
  Require(platform::NameMatcher(name).Matches(candidate) ==
          platform::SameNameIgnoringCase(platform::DecodeName(candidate), name));
  return 0;
}
