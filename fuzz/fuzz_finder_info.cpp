// Feeds arbitrary bytes as the FinderInfo attribute of a file and of a package folder. The codes come from
// bytes 0-3 and 4-7 of an attribute that holds them, a folder is always "fold", the invisible flag hides the
// item, and an item asked inside a test pass answers as it does outside one.
#include <sys/xattr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QString>

#include "FuzzFolder.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Scheduler.h"
#include "shared/FolderItemEx.h"
#include "shared/Globals.h"

namespace {

std::string gFolder;

using fuzzfolder::Require;

void RequireCode(const QString& code) { Require(code.isEmpty() || code.size() == 4); }

void SetAttribute(const std::string& path, const uint8_t* data, size_t size) {
  if (::lsetxattr(path.c_str(), platform::kFinderInfoAttribute, data, size, 0) != 0) std::abort();
}

QString Code(const QByteArray& bytes) { return bytes.count('\0') == 4 ? QString() : QString::fromLatin1(bytes); }

platform::FolderItem Item(const std::string& path) {
  auto item = platform::FolderItem::FromNativeBytes(QByteArray::fromStdString(path));
  Require(item.has_value());
  return *item;
}

struct Answers {
  QString type;
  QString creator;
  quint16 flags;
  bool visible;
  bool package;
  QString typeCreator;
  friend bool operator==(const Answers&, const Answers&) = default;
};

Answers Ask(const platform::FolderItem& item) {
  const platform::FinderInfo info = platform::ReadFinderInfo(item);
  return {info.type,
          info.creator,
          info.flags,
          item.Visible(),
          Globals::gAppPackage(item),
          FolderItemEx::gGetType(item) + FolderItemEx::gGetCreator(item)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  gFolder = fuzzfolder::Init() + "/home/items";
  fuzzfolder::MakeFolder(gFolder);
  fuzzfolder::MakeFolder(gFolder + "/Quillet.app");
  fuzzfolder::WriteFile(gFolder + "/Quillet.app/document", nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::string file = gFolder + "/Quillet.app/document";
  const std::string package = gFolder + "/Quillet.app";
  SetAttribute(file, data, size);
  SetAttribute(package, data, size);

  // The attribute is 32 bytes; one that cannot be read whole is no attribute.
  const bool readable = size <= 32;
  const Answers fileAnswers = Ask(Item(file));
  RequireCode(fileAnswers.type);
  RequireCode(fileAnswers.creator);
  if (readable && size >= 8) {
    Require(fileAnswers.type == Code(bytes.left(4)));
    Require(fileAnswers.creator == Code(bytes.mid(4, 4)));
  } else {
    Require(fileAnswers.type.isEmpty() && fileAnswers.creator.isEmpty());
  }
  const quint16 flags =
      readable && size >= 10 ? static_cast<quint16>((static_cast<unsigned>(data[8]) << 8) | data[9]) : 0;
  Require(fileAnswers.flags == flags);
  Require(fileAnswers.visible == ((flags & platform::kFinderFlagInvisible) == 0));
  Require(!fileAnswers.package);

  const Answers packageAnswers = Ask(Item(package));
  Require(packageAnswers.type == QStringLiteral("fold") && packageAnswers.creator.isEmpty());
  Require(packageAnswers.typeCreator == QStringLiteral("fold"));
  Require(packageAnswers.package);
  Require(packageAnswers.flags == flags);

  // The same questions inside a pass, where each item reads its attribute once, and from a folder listing.
  {
    const platform::ItemPass pass(Item(file));
    Require(Ask(pass.Item()) == fileAnswers);
  }
  const platform::FolderListing children = Item(package).List();
  Require(children.Count() == 1);
  const auto child = children.ChildAt(1);
  Require(child && Ask(*child) == fileAnswers);
  return 0;
}
