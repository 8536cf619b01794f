#include "support/HomeFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "application/Catalogue.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/TextEncoding.h"
#include "shared/Globals.h"

namespace testing_support {

namespace {

QString Home(const QString& relative) { return QStringLiteral("home/") + relative; }

}  // namespace

QString HomeFixture::Package(const QString& relative, const QByteArray* pkgInfo, const QByteArray* infoPlist) const {
  return tree_.Package(Home(relative), pkgInfo, infoPlist);
}

bool HomeFixture::SetFinderInfo(const QString& relative, const QByteArray& type, const QByteArray& creator,
                                quint16 flags) const {
  return platform::WriteFinderInfo(QFile::encodeName(tree_.Path(Home(relative))), type, creator, flags);
}

bool HomeFixture::ClassicFile(const QString& relative, const QByteArray& type, const QByteArray& creator,
                              const QByteArray& content) const {
  File(relative, content);
  return SetFinderInfo(relative, type, creator);
}

QString HomeFixture::File(const QString& relative, const QByteArray& content) const {
  return tree_.File(Home(relative), content);
}

QString HomeFixture::Folder(const QString& relative) const { return tree_.Folder(Home(relative)); }

platform::FolderItem HomeFixture::Item(const QString& relative) const { return tree_.Item(Home(relative)); }

QByteArray HomeFixture::InfoPlist(const QByteArray& identifier, const QByteArray& maker) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>" +
         identifier + "</string>\n\t<key>NSHumanReadableCopyright</key>\n\t<string>(C) " + maker +
         "</string>\n</dict>\n</plist>\n";
}

// What the standard home holds, and what the automatic collection makes of it with the test catalogue:
//
//   Applications/Pellidore II.app          PkgInfo APPLqZw1                    Pellidore II, "A"
//   Applications/Pellidore Suite/          holds Pellidore.app (APPLqZw1)      Pellidore II, "AD"
//   Applications/Swapline.app              PkgInfo APPLqZw2                    Pellidore II, "A"
//   Applications/.Pellidore Beta.app       PkgInfo APPLqZw1, hidden by name    nothing
//   Applications/Pellidore Old.app         PkgInfo APPLqZw1, invisible flag    nothing
//   Applications/Moradex 2.app             PkgInfo apPLqzW4 (case differs)     Moradex, "A"
//   Applications/Moradex Classic           a classic application file          nothing: files never count
//   Applications/Quillet.APP               PkgInfo APPLqZw5                    Quillet, "A"
//   Applications/Tools/Bin/Quillet.app     two levels down                     nothing
//   Applications/Larkpage mini.app         Info.plist with the maker's name    Larkpage mini, "A"
//   Applications/Larkpage Viewer.app       the maker's name in other case      nothing
//   Applications/Glimmet.app               bundle identifier                   Glimmet, "A"
//   Applications/Dorvane/                  holds the classic file "dorvane"    Dorvane nano, "AD"
//   Applications/Editor.app                no PkgInfo                          nothing
//   Applications/Other Vendor.app          PkgInfo APPLxxxx                    nothing
//   Library/Preferences/Pellidore初期設定/            folder                    Pellidore II, "P"
//   Library/Preferences/com.TAVONSoftwareJP.Pellidore.plist                    Pellidore II, "PL"
//   Library/Preferences/Moradex初期設定/              folder                    Moradex, "P"
//   Library/Preferences/Moradex.plist.lock                                     Moradex, "PL"
//   Library/Preferences/Moradex Prefs                 no "plist" in its name   nothing
//   Library/Preferences/Quillet初期設定/              folder                    Quillet, "P"
//   Library/Preferences/com.TAVONSoftwareJP.Quillet.plist                      Quillet, "PL"
//   Library/Preferences/QuilletPlureX.plist           the edition's            nothing
//   Library/Preferences/larkpage初期設定/             found without case       Larkpage mini, "P"
//   Library/Preferences/Old LARKPAGE data.PLIST                                Larkpage mini, "PL"
//   Library/Preferences/Larkpage.prefs                                         nothing
//   Library/Preferences/Glimmet初期設定               a file                    Glimmet, "P"
//   Library/Preferences/com.TAVONSoftwareJP.Dorvane.plist                      Dorvane nano, "PL"
//   Library/Preferences/com.example.editor.plist                               nothing
//   Library/Application Support/Pellidore II/                                  Pellidore II, "AS"
//   Library/Application Support/Quillet/                                       Quillet, "AS"
//   Library/Application Support/Larkpage/                                      Larkpage mini, "AS"
//   Library/Application Support/Dorvane/                                       Dorvane nano, "AS"
//   Library/Application Support/Other Vendor/                                  nothing
//   Documents/letter.txt                                                       nothing
bool HomeFixture::WriteStandardHome() const {
  const QByteArray pell = "APPLqZw1";
  const QByteArray swap = "APPLqZw2";
  const QByteArray morad = "apPLqzW4";
  const QByteArray quil = "APPLqZw5\n";
  const QByteArray other = "APPLxxxx";
  const QByteArray plain = InfoPlist("com.example.plain", "Someone Else");
  const QByteArray maker = InfoPlist("com.TAVONSoftwareJP.Larkpage");
  const QByteArray otherCase = InfoPlist("com.TAVONSoftwareJP.LarkpageViewer", "Tavon Software");
  const QByteArray glimmet = InfoPlist("com.TAVONSoftwareJP.Glimmet", "Someone Else");

  Package(QStringLiteral("Applications/Pellidore II.app"), &pell, &plain);
  File(QStringLiteral("Applications/Pellidore II.app/Contents/MacOS/Pellidore"), "binary");
  Package(QStringLiteral("Applications/Pellidore Suite/Pellidore.app"), &pell, &plain);
  File(QStringLiteral("Applications/Pellidore Suite/Read Me.txt"), "read me");
  Package(QStringLiteral("Applications/Swapline.app"), &swap, nullptr);
  Package(QStringLiteral("Applications/.Pellidore Beta.app"), &pell, nullptr);
  Package(QStringLiteral("Applications/Pellidore Old.app"), &pell, nullptr);
  SetFinderInfo(QStringLiteral("Applications/Pellidore Old.app"), "fold", "", platform::kFinderFlagInvisible);
  Package(QStringLiteral("Applications/Moradex 2.app"), &morad, nullptr);
  const bool codes = ClassicFile(QStringLiteral("Applications/Moradex Classic"), "APPL", "qZw4");
  Package(QStringLiteral("Applications/Quillet.APP"), &quil, nullptr);
  Package(QStringLiteral("Applications/Tools/Bin/Quillet.app"), &quil, nullptr);
  Package(QStringLiteral("Applications/Larkpage mini.app"), nullptr, &maker);
  Package(QStringLiteral("Applications/Larkpage Viewer.app"), nullptr, &otherCase);
  Package(QStringLiteral("Applications/Glimmet.app"), nullptr, &glimmet);
  ClassicFile(QStringLiteral("Applications/Dorvane/dorvane"), "APPL", "qZwr");
  File(QStringLiteral("Applications/Dorvane/dorvane manual.txt"), "manual");
  Package(QStringLiteral("Applications/Editor.app"), nullptr, nullptr);
  Package(QStringLiteral("Applications/Other Vendor.app"), &other, &plain);

  File(QStringLiteral("Library/Preferences/Pellidore初期設定/settings"), "pellidore settings");
  File(QStringLiteral("Library/Preferences/com.TAVONSoftwareJP.Pellidore.plist"), "<plist/>");
  File(QStringLiteral("Library/Preferences/Moradex初期設定/settings"), "moradex settings");
  File(QStringLiteral("Library/Preferences/Moradex.plist.lock"), "");
  File(QStringLiteral("Library/Preferences/Moradex Prefs"), "old");
  Folder(QStringLiteral("Library/Preferences/Quillet初期設定"));
  File(QStringLiteral("Library/Preferences/com.TAVONSoftwareJP.Quillet.plist"), "<plist/>");
  File(QStringLiteral("Library/Preferences/QuilletPlureX.plist"), "<plist/>");
  File(QStringLiteral("Library/Preferences/larkpage初期設定/window"), "frame");
  File(QStringLiteral("Library/Preferences/Old LARKPAGE data.PLIST"), "<plist/>");
  File(QStringLiteral("Library/Preferences/Larkpage.prefs"), "prefs");
  File(QStringLiteral("Library/Preferences/Glimmet初期設定"), "glimmet");
  File(QStringLiteral("Library/Preferences/com.TAVONSoftwareJP.Dorvane.plist"), "<plist/>");
  File(QStringLiteral("Library/Preferences/com.example.editor.plist"), "<plist/>");

  File(QStringLiteral("Library/Application Support/Pellidore II/cache"), "cache");
  Folder(QStringLiteral("Library/Application Support/Quillet"));
  File(QStringLiteral("Library/Application Support/Larkpage/templates/a.tmpl"), "template");
  File(QStringLiteral("Library/Application Support/Dorvane/state"), "state");
  File(QStringLiteral("Library/Application Support/Other Vendor/data"), "data");

  File(QStringLiteral("Documents/letter.txt"), "a letter");
  return codes;
}

std::vector<platform::Dictionary> TestCatalogue() {
  QFile file(QStringLiteral(TAVON_SOURCE_DIR "/tests/support/appList.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<platform::Dictionary> entries = Catalogue::Read(file.readAll());
  Catalogue::DeriveAppKinds(entries);
  return entries;
}

ScopedCatalogue::ScopedCatalogue(std::vector<platform::Dictionary> entries) : saved_(std::move(Globals::gItem)) {
  Globals::gItem = std::move(entries);
}

ScopedCatalogue::~ScopedCatalogue() { Globals::gItem = std::move(saved_); }

namespace {

QString FinderInfoText(const QByteArray& path) {
  char value[32] = {};
  const ssize_t size = ::lgetxattr(path.constData(), platform::kFinderInfoAttribute, value, sizeof value);
  return size > 0 ? QString::fromLatin1(QByteArray(value, static_cast<int>(size)).toHex()) : QString();
}

// Calls visit for every item below the folder, each folder before what it holds, links not followed.
void Walk(const QByteArray& folder, const std::function<void(const QByteArray&, const struct stat&)>& visit) {
  for (const QByteArray& name : EntryNames(folder)) {
    const QByteArray path = folder + '/' + name;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) continue;
    visit(path, info);
    if (S_ISDIR(info.st_mode)) Walk(path, visit);
  }
}

}  // namespace

QList<QByteArray> EntryNames(const QByteArray& folder) {
  QList<QByteArray> names;
  DIR* dir = ::opendir(folder.constData());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.append(name);
  }
  ::closedir(dir);
  return names;
}

QByteArray FileBytes(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<unreadable>";
  QByteArray content;
  char buffer[4096];
  ssize_t size = 0;
  while ((size = ::read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, size);
  ::close(fd);
  return content;
}

QString PrintableBytes(QByteArrayView bytes) {
  QString out;
  while (!bytes.isEmpty()) {
    // Valid UTF-8 reads as its text; a byte that breaks it stands as \xNN, as control bytes and "\\" do.
    const qsizetype valid = platform::ValidUtf8Prefix(bytes);
    for (const QChar c : QString::fromUtf8(bytes.first(valid))) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\')) {
        out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
      } else {
        out += c;
      }
    }
    if (valid < bytes.size())
      out += QStringLiteral("\\x%1").arg(static_cast<uchar>(bytes[valid]), 2, 16, QLatin1Char('0'));
    bytes = bytes.sliced(std::min(valid + 1, bytes.size()));
  }
  return out;
}

QStringList HomeListing(const QString& homePath) {
  const QByteArray home = QFile::encodeName(homePath);
  const QByteArray trash = home + "/.local/share/Trash";
  QStringList lines;
  Walk(home, [&](const QByteArray& path, const struct stat& info) {
    if (path == trash || path.startsWith(trash + '/')) return;
    QString line = PrintableBytes(QByteArrayView(path).sliced(home.size())) +
                   QStringLiteral("\tmode %1 ").arg(info.st_mode & 07777, 0, 8);
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      const ssize_t size = ::readlink(path.constData(), target, sizeof target);
      line += QStringLiteral("link ") + PrintableBytes(QByteArrayView(target, std::max<ssize_t>(size, 0)));
    } else if (S_ISDIR(info.st_mode)) {
      line += QStringLiteral("folder");
    } else {
      const QByteArray content = FileBytes(path);
      line += QStringLiteral("file %1 %2")
                  .arg(content.size())
                  .arg(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    }
    line += QLatin1Char(' ') + FinderInfoText(path);
    lines.append(line);
  });
  lines.sort();
  return lines;
}

}  // namespace testing_support
