#include <QStringList>
#include <algorithm>

#include "platform/system/PieceSearch.h"
#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"
#include "shared/FolderItemEx.h"
#include "shared/Globals.h"
#include "shared/InfoPlistLine.h"

namespace Globals {

namespace {

// The maker's mark that its applications carry in their Info.plist.
constexpr char kMakerMark[] = "TAVON Software";

bool EqualsIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Contents/<name> of a package, found without regard to case; none when it is missing.
// A missing file is left to its reader, which cannot open it.
std::optional<platform::FolderItem> PackageFile(const platform::FolderItem& item, const QString& name) {
  // Packages spell it "Contents": asked for by that name, the lookup finds it at once and searches the package's
  // folder without regard to case only when it is spelt otherwise.
  const auto contents = item.Child(QStringLiteral("Contents"));
  if (!contents) return std::nullopt;
  return contents->Child(name);
}

}  // namespace

void gExtractBodyAndExtn(const QString& name, QString& body, QString& extn) {
  const QStringList fields = name.split(QLatin1Char('.'));
  const qsizetype n = fields.size();
  if (n < 2) {
    body = name;
    return;
  }
  extn = fields[n - 1];
  for (qsizetype i = 0; i < n - 2; ++i) {
    body += fields[i] + QLatin1Char('.');
    platform::Yield();
  }
  body += fields[n - 2];
}

QString gExtractExtn(const QString& name) {
  QString body;
  QString extn;
  gExtractBodyAndExtn(name, body, extn);
  return extn;
}

bool gAppPackage(const platform::FolderItem& item) {
  // The extension compared as bytes: the same answer as gExtractExtn's text for "app", without decoding.
  if (!platform::EqualsIgnoringAsciiCase(item.ExtensionBytes(), "app")) return false;
  return EqualsIgnoringCase(FolderItemEx::gGetType(item), QStringLiteral("fold"));
}

QString gGetTypeCre(const platform::FolderItem& item, qsizetype longest) {
  // The package test and both codes come from one reading of the item.
  const platform::ItemPass pass(item);
  if (!gAppPackage(pass.Item())) return FolderItemEx::gGetType(pass.Item()) + FolderItemEx::gGetCreator(pass.Item());
  // A character takes at most three bytes per UTF-16 unit, undecodable bytes one each: a line that runs past this
  // many bytes is longer than `longest` units, and so is the text of these bytes.
  const qint64 head = 3 * (std::max<qsizetype>(longest, 0) + 1);
  // Read first where packages keep it, which costs a single lookup of the path; only when nothing is there are
  // the package's folders searched without regard to case.
  bool found = false;
  std::optional<QByteArray> bytes;
  if (const auto exact = platform::FolderItem::FromNativeBytes(item.NativeBytes() + "/Contents/PkgInfo")) {
    bytes = platform::ReadFileHead(*exact, head, &found);
  }
  if (!found) {
    const auto pkgInfo = PackageFile(item, QStringLiteral("PkgInfo"));
    if (!pkgInfo) return {};
    bytes = platform::ReadFileHead(*pkgInfo, head);
  }
  if (!bytes) return {};
  // Up to the first line end (LF, CR or CR LF), or all that was read when it holds none; the bytes as names are
  // read, since a PkgInfo declares no encoding.
  const auto end = std::find_if(bytes->cbegin(), bytes->cend(), [](char c) { return c == '\n' || c == '\r'; });
  return platform::DecodeName(QByteArrayView(bytes->cbegin(), end));
}

bool gGetTypeFileInfo(const platform::FolderItem& item) {
  const auto infoPlist = PackageFile(item, QStringLiteral("Info.plist"));
  if (!infoPlist) return false;
  // Read whole however large, a chunk at a time with the worker giving way between chunks, and only until the
  // mark turns up.
  auto file = platform::BinaryInputStream::Open(*infoPlist, platform::kAnySize);
  if (!file) return false;
  auto mark = platform::PieceSearch::Exact(kMakerMark);
  while (!file->EndOfFile()) {
    if (mark.Feed(file->Read(platform::kReadChunkBytes)) >= 0) return true;
  }
  return false;
}

bool gGetBundleIdentifier(const platform::FolderItem& item, const QString& identifier) {
  // An empty identifier names no application: no file need be opened for it.
  if (identifier.isEmpty()) return false;
  const auto infoPlist = PackageFile(item, QStringLiteral("Info.plist"));
  if (!infoPlist) return false;
  auto stream = platform::TextInputStream::Open(*infoPlist, platform::kAnySize);
  if (!stream) return false;
  IdentifierLine line(identifier);
  while (!stream->EndOfFile()) {
    stream->ReadLinePieces([&](QByteArrayView piece) {
      line.Take(piece);
      return true;
    });
    if (line.Passes()) return true;
    line.Reset();
    platform::Yield();
  }
  return false;
}

}  // namespace Globals
