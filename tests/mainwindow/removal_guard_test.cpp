// The removal guard judges where an item really lies, whatever path it is given: "." and ".." climb to the
// folder they name (also from where a link leads), the folders above are resolved, and the item itself is
// judged as the link when it is one. The window's lookups and its register ask that one guard.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "WindowTestSupport.h"
#include "shared/RemovalGuard.h"
#include "support/TempTree.h"
#include "support/Workers.h"

namespace {

using platform::FolderItem;

class RemovalGuardTest : public ::testing::Test {
 protected:
  RemovalGuardTest() : home_(tree_) {
    for (const char* folder : {"home/Documents/x/deep", "home/Library/Preferences/p", "home/Applications/dir",
                               "home/Library/Application Support/Product"}) {
      tree_.Folder(QString::fromUtf8(folder));
    }
    tree_.Link(QStringLiteral("home/Applications/toDeep"), tree_.Path(QStringLiteral("home/Documents/x/deep")));
    tree_.Link(QStringLiteral("home/Applications/dir/toPrefs"), tree_.Path(QStringLiteral("home/Library/Preferences")));
    tree_.Link(QStringLiteral("home/Documents/toHome"), tree_.Path(QStringLiteral("home")));
  }

  QByteArray Home(const char* relative) const {
    return QFile::encodeName(tree_.Path(QStringLiteral("home/"))) + relative;
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  window_test::ScopedBundle bundle_;
};

TEST_F(RemovalGuardTest, JudgesTheResolvedLocationOfAnyPath) {
  const RemovalGuard guard;
  const struct {
    QByteArray path;
    bool covered;
  } cases[] = {
      {Home("Documents/x/.."), true},     // Documents
      {Home("Documents/x/../.."), true},  // the home folder
      {Home("Library/Preferences/p/.."), true},
      {Home("Documents/x/../"), true},
      {Home("Documents/x/deep/../../x/.."), true},
      {Home("Documents/missing/.."), true},  // cannot be resolved
      {Home("Documents/./x/./."), false},    // x itself
      {Home("Documents/x/deep/.."), false},  // x
      {Home("Library/Application Support/Product"), false},
      // Through a link ".." leads on from the target for the system, from the link for a tool that folds text.
      {Home("Applications/toDeep/.."), true},        // x for the one, Applications for the other
      {Home("Applications/dir/toPrefs/.."), true},   // Library for the one, dir for the other
      {Home("Applications/toDeep/../deep"), false},  // x/deep and Applications/deep
      // A link is judged as the link, which is what the removal moves, and where it leads.
      {Home("Applications/toDeep"), false},
      {Home("Documents/toHome"), true},
      {Home("Documents/toHome/Documents"), true},
      {"Documents", true},
      {"", true},
      {"/", true},
      {"//", true},
      {"/.", true},
      {"/..", true},
  };
  for (const auto& c : cases) EXPECT_EQ(guard.Covers(c.path), c.covered) << c.path.toStdString();
}

// Whatever a stored path or a link names, the places a careful user would never give away stay: the user
// folders as the desktop has them localised and by their English names, the XDG base folders, hidden items
// directly in the home, the system hierarchies, and, through a link, where the link leads.
TEST_F(RemovalGuardTest, NeverOffersSystemOrUserFolders) {
  tree_.File(QStringLiteral("home/.config/user-dirs.dirs"),
             "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\nXDG_MUSIC_DIR=\"" +
                 QFile::encodeName(tree_.Path(QStringLiteral("music"))) + "\"\n");
  for (const char* folder : {"home/デスクトップ/Notes", "home/ドキュメント/Project", "home/Desktop", "home/Downloads",
                             "home/.ssh", "home/.cache/thumbs", "home/Work", "music/album"}) {
    tree_.Folder(QString::fromUtf8(folder));
  }
  tree_.File(QStringLiteral("home/.bashrc"));
  tree_.Link(QStringLiteral("home/Library/Application Support/Dorvane"), QStringLiteral("/usr/share"));
  tree_.Link(QStringLiteral("home/Library/Preferences/Moradex初期設定"), tree_.Path(QStringLiteral("home/Desktop")));
  tree_.Link(QStringLiteral("home/Library/Preferences/ToWork"), tree_.Path(QStringLiteral("home/Work")));
  tree_.Link(QStringLiteral("home/Library/Preferences/ToEtc"), QStringLiteral("/etc"));
  // Reads the places when made: after the user-dirs file is written.
  const RemovalGuard guard;
  const struct {
    QByteArray path;
    bool covered;
  } cases[] = {
      {Home("ドキュメント"), true},
      {Home("Documents"), true},  // the English name, though the desktop uses another
      {Home("デスクトップ"), true},
      {Home("Desktop"), true},
      {Home("Downloads"), true},
      {Home("Pictures"), true},  // not there yet: named all the same
      {QFile::encodeName(tree_.Path(QStringLiteral("music"))), true},
      {Home(".ssh"), true},
      {Home(".bashrc"), true},
      {Home(".config"), true},
      {Home(".local"), true},
      {Home(".local/share"), true},
      {Home(".cache"), true},
      {"/etc", true},
      {"/etc/passwd", true},
      {"/usr/share", true},
      {"/usr/share/", true},
      {"/opt", true},
      {"/boot", true},
      {"/root", true},
      {"/lib", true},
      {"/var/tmp", true},
      {"/tmp", true},
      {"/proc/self", true},
      {"/sys", true},
      {"/dev/shm", true},
      {"/run/user", true},
      {Home("Library/Application Support/Dorvane"), true},  // a link to /usr/share
      {Home("Library/Application Support/Dorvane/doc"), true},
      {Home("Library/Preferences/Moradex初期設定"), true},  // a link to the Desktop folder
      {Home("Library/Preferences/ToEtc"), true},
      // What the folders hold stays the user's to give.
      {Home("ドキュメント/Project"), false},
      {Home("デスクトップ/Notes"), false},
      {Home(".cache/thumbs"), false},
      {QFile::encodeName(tree_.Path(QStringLiteral("music/album"))), false},
      {Home("Library/Preferences/ToWork"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(guard.Covers(c.path), c.covered) << c.path.toStdString();
}

// What the desktop's own readers of the user-dirs file name, each asked in its own process: GLib (through
// Debian's Python bindings), xdg-user-dir for the usual names and one of the user's own, and Qt.
QList<QByteArray> FoldersTheReadersName() {
  QList<QByteArray> folders;
  QProcess glib;
  glib.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import os, sys\nfrom gi.repository import GLib\n"
                      "for d in range(int(GLib.UserDirectory.N_DIRECTORIES)):\n"
                      "    sys.stdout.buffer.write(os.fsencode(GLib.get_user_special_dir(d) or '') + b'\\n')\n")});
  QProcess shell;
  shell.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("for n in DESKTOP DOCUMENTS DOWNLOAD MUSIC PICTURES PUBLICSHARE "
                                                    "TEMPLATES VIDEOS PROJECTS; do xdg-user-dir $n || exit 1; done")});
  for (QProcess* reader : {&glib, &shell}) {
    EXPECT_TRUE(reader->waitForFinished(60000) && reader->exitCode() == 0)
        << reader->readAllStandardError().toStdString();
    folders += reader->readAllStandardOutput().split('\n');
  }
  for (const auto location :
       {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation,
        QStandardPaths::PublicShareLocation, QStandardPaths::TemplatesLocation}) {
    folders.push_back(QFile::encodeName(QStandardPaths::writableLocation(location)));
  }
  folders.removeIf([](const QByteArray& folder) { return !folder.startsWith('/'); });
  return folders;
}

// Each reader takes the user-dirs file its own way, and a line that any one of them takes names a folder of the
// user's: blanks around "=" and a comment after the quotes (GLib), an unquoted value and the text's encoding
// (Qt), the shell's quotes, escapes, variables, "~" and line joins (xdg-user-dir, which has the shell source the
// file). What the folder holds stays the user's to give.
TEST_F(RemovalGuardTest, UserFoldersAreReadAsEveryReaderReadsThem) {
  const struct {
    QByteArray lines;
    const char* folder;  // in the home
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"   # the documents\n", "ドキュメント"},
      {"XDG_PICTURES_DIR = \"$HOME/写真\"\n", "写真"},
      {"XDG_MUSIC_DIR=$HOME/音楽\n", "音楽"},
      {"XDG_VIDEOS_DIR=\"${HOME}/ビデオ\"\n", "ビデオ"},
      {"\tXDG_DOWNLOAD_DIR\t=\t\"$HOME/ダウンロード/\"\n", "ダウンロード"},
      {"export XDG_TEMPLATES_DIR=\"$HOME/テンプレート\"\n", "テンプレート"},
      {"XDG_PUBLICSHARE_DIR=~/公開\n", "公開"},
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", "My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"$HOME/机\"\r\n", "机"},
      {"BASE=\"$HOME/data\"\nXDG_MUSIC_DIR=\"$BASE/music\"\n", "data/music"},
      {"XDG_PROJECTS_DIR=\"$HOME/Projects\"\n", "Projects"},
      // The shell's: NUL bytes dropped, a line joined by a backslash, quotes over two lines (which xdg-user-dir
      // prints with a blank), ":", ";" and redirections before the assignment.
      {QByteArray("XDG_MUSIC_DIR=\"$HOME/Mu\0sik\"\n", 29), "Musik"},
      {"XDG_PICTURES_DIR=\"$HOME/Bil\\\nder\"\n", "Bilder"},
      {"XDG_TEMPLATES_DIR=\"$HOME/Vor\nlagen\"\n", "Vor lagen"},
      {": ; XDG_DOWNLOAD_DIR=\"$HOME/落とし物\"\n", "落とし物"},
      {": >/dev/null; A=1 </dev/null; XDG_PUBLICSHARE_DIR=\"$HOME/共有\"\n", "共有"},
      // Qt's: a byte order mark, and the encoding it names.
      {"\xEF\xBB\xBFXDG_DESKTOP_DIR=$HOME/卓上\n", "卓上"},
      {QByteArray(reinterpret_cast<const char*>(u"\uFEFFXDG_VIDEOS_DIR=$HOME/Wide\n"), 27 * 2), "Wide"},
      {"XDG_VIDEOS_DIR=\"$HOME/V\xFF"
       "deo\"\n",
       nullptr},  // what Qt decodes it to, for the readers below
  };
  for (const auto& c : cases) {
    if (c.folder == nullptr) {
      tree_.File(QStringLiteral("home/.config/user-dirs.dirs"), c.lines);
      const RemovalGuard guard(RemovalGuard::Folders::Fresh);
      for (const QByteArray& named : FoldersTheReadersName()) EXPECT_TRUE(guard.Covers(named)) << named.toStdString();
      continue;
    }
    const QString folder = QStringLiteral("home/") + QString::fromUtf8(c.folder);
    tree_.File(folder + QStringLiteral("/inside"));
    tree_.File(QStringLiteral("home/.config/user-dirs.dirs"), c.lines);
    const RemovalGuard guard(RemovalGuard::Folders::Fresh);
    EXPECT_TRUE(guard.Covers(QFile::encodeName(tree_.Path(folder)))) << c.lines.toStdString();
    EXPECT_FALSE(guard.Covers(QFile::encodeName(tree_.Path(folder + QStringLiteral("/inside")))));
    for (const QByteArray& named : FoldersTheReadersName()) {
      EXPECT_TRUE(guard.Covers(named)) << named.toStdString() << " from " << c.lines.toStdString();
    }
  }
}

// Comment lines up to `size` bytes in all, then the line given.
QByteArray PaddedUserDirs(const QByteArray& last, qsizetype size) {
  QByteArray text;
  while (text.size() + last.size() < size) text += "# a comment line of some length\n";
  text.chop(text.size() + last.size() - size);
  if (!text.isEmpty()) text.back() = '\n';
  return text + last;
}

// A user-dirs file that could name any folder, or that no reader could finish, is not trusted: the folders it
// names may lie anywhere, so nothing at all goes, each item for that reason, and nothing hangs or grows on the
// way. Each form is put in place of a good file, which the guard trusts again afterwards.
TEST_F(RemovalGuardTest, AUserDirsFileThatCannotBeTrustedLetsNothingGo) {
  const QString file = QStringLiteral("home/.config/user-dirs.dirs");
  QByteArray doubling = "A0=\"$HOME/x\"\n";
  for (int i = 1; i < 40; ++i)
    doubling +=
        "A" + QByteArray::number(i) + "=$A" + QByteArray::number(i - 1) + "$A" + QByteArray::number(i - 1) + "\n";
  // Each value fits a path, but together they would hold far more than the file.
  QByteArray many = "A=\"" + QByteArray(4000, 'a') + "\"\n";
  for (int i = 0; i < 400; ++i) many += "B" + QByteArray::number(i) + "=$A\n";
  const QByteArray docs = QFile::encodeName(tree_.Folder(QStringLiteral("elsewhere/Docs")));
  const QByteArray thesis = QFile::encodeName(tree_.File(QStringLiteral("elsewhere/Docs/my thesis.txt"), "t"));
  const QByteArray docsLine = "XDG_DOCUMENTS_DIR=\"" + docs + "\"\n";
  const std::function<void()> forms[] = {
      [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(tree_.Path(file)).constData(), 0600), 0); },
      [&] { tree_.Link(file, QStringLiteral("/dev/zero")); },
      [&] { tree_.Sparse(file, qint64{8} << 30, "XDG_MUSIC_DIR=\"$HOME/Music\"\n"); },
      [&] { tree_.File(file, PaddedUserDirs(docsLine, RemovalGuard::kMaxUserDirsBytes + 1)); },
      [&] { tree_.File(file, doubling + "XDG_MUSIC_DIR=\"$A39\"\n"); },
      [&] { tree_.File(file, "XDG_MUSIC_DIR=\"$HOME/" + QByteArray(5000, 'm') + "\"\n"); },
      [&] { tree_.File(file, many); },
  };
  const QByteArray inside = Home("Applications/dir");
  const QByteArray outside = QFile::encodeName(tree_.Folder(QStringLiteral("elsewhere/item")));
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    QFile::remove(tree_.Path(file));
    forms[i]();
    const RemovalGuard guard(RemovalGuard::Folders::Fresh);
    EXPECT_FALSE(guard.TrustsUserDirs()) << i;
    for (const QByteArray& path : {inside, outside, docs, thesis}) {
      EXPECT_FALSE(guard.Admit(path)) << i << " " << path.toStdString();
      EXPECT_TRUE(guard.BarredByUserDirs(path)) << i << " " << path.toStdString();
    }
    EXPECT_FALSE(guard.BarredByUserDirs(Home("Documents"))) << i;  // that one stays anyway
  }
  // A file of a real one's size is read to its last line.
  QFile::remove(tree_.Path(file));
  tree_.File(file, PaddedUserDirs(docsLine, RemovalGuard::kMaxUserDirsBytes));
  const RemovalGuard guard(RemovalGuard::Folders::Fresh);
  EXPECT_TRUE(guard.TrustsUserDirs());
  EXPECT_TRUE(guard.Admit(inside));
  EXPECT_TRUE(guard.Admit(outside));
  EXPECT_TRUE(guard.Admit(thesis));
  EXPECT_FALSE(guard.Admit(docs));
  EXPECT_FALSE(guard.BarredByUserDirs(docs));
}

// A user-dirs file written again in place, to the same size and with its old modification time put back, is
// read again all the same: the next guard covers the folder it names now, and lets the one it named go.
TEST_F(RemovalGuardTest, AUserDirsFileRewrittenInPlaceIsReadAgain) {
  const QString file = tree_.File(QStringLiteral("home/.config/user-dirs.dirs"));
  const QByteArray path = QFile::encodeName(file);
  const auto write = [&](const QByteArray& text) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));  // in place: the same inode, no truncation
    ASSERT_EQ(out.write(text), text.size());
    out.close();
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
  };
  for (const char* folder : {"home/Alpha", "home/Bravo"}) tree_.Folder(QString::fromLatin1(folder));
  write("XDG_MUSIC_DIR=\"$HOME/Alpha\"\n");
  EXPECT_TRUE(RemovalGuard(RemovalGuard::Folders::Fresh).Covers(Home("Alpha")));
  write("XDG_MUSIC_DIR=\"$HOME/Bravo\"\n");
  const RemovalGuard guard(RemovalGuard::Folders::Fresh);
  EXPECT_TRUE(guard.Covers(Home("Bravo")));
  EXPECT_FALSE(guard.Covers(Home("Alpha")));
}

// Every XDG base folder, the lists' entries among them, stays with what holds it; what each holds is the
// user's.
TEST_F(RemovalGuardTest, EveryXdgBaseFolderStays) {
  const QString data = tree_.Folder(QStringLiteral("home/Apps/share"));
  const QString config = tree_.Folder(QStringLiteral("home/Settings/xdg"));
  const QString runtime = tree_.Folder(QStringLiteral("home/run"));
  const testing_support::ScopedEnv dataDirs("XDG_DATA_DIRS",
                                            QFile::encodeName(data + QStringLiteral(":relative:/usr/share")));
  const testing_support::ScopedEnv configDirs("XDG_CONFIG_DIRS",
                                              QFile::encodeName(QStringLiteral("/etc/xdg:") + config));
  const testing_support::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  tree_.File(QStringLiteral("home/run/bus"));
  tree_.Folder(QStringLiteral("home/.local/bin"));
  const RemovalGuard guard;
  for (const char* covered : {"Apps/share", "Apps", "Settings/xdg", "Settings", "run", ".local/bin"}) {
    EXPECT_TRUE(guard.Covers(Home(covered))) << covered;
  }
  for (const char* free : {"Apps/share/icons", "Settings/xdg/autostart"}) {
    tree_.Folder(QStringLiteral("home/") + QLatin1String(free));
    EXPECT_FALSE(guard.Covers(Home(free))) << free;
  }
}

// A folder chain over a thousand levels deep, with a user-dirs file naming folders all the way down: the guard
// resolves each path one name at a time from the folder it has reached, so a judgement costs what the paths'
// names number, gives way at each, holds no folder of each level open (the open-files limit is set low for it),
// and a stop ends it at the next name.
TEST_F(RemovalGuardTest, ADeepFolderChainIsJudgedNameByNameAndAStopEndsIt) {
  constexpr int kDepth = 1100;
  QString chain = QStringLiteral("home/deep");
  QByteArray lines;
  int named = 0;
  for (int level = 1; level <= kDepth; ++level) {
    chain += QStringLiteral("/d");
    if (level % 100 == 0) {
      lines += "XDG_LEVEL" + QByteArray::number(level) + "_DIR=\"$HOME/" + QFile::encodeName(chain.mid(5)) + "\"\n";
      named += level;
    }
  }
  const QByteArray item = QFile::encodeName(tree_.Folder(chain + QStringLiteral("/item")));
  tree_.File(QStringLiteral("home/.config/user-dirs.dirs"), lines);

  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  rlimit low = files;
  low.rlim_cur = std::min<rlim_t>(files.rlim_cur, QDir(QStringLiteral("/proc/self/fd")).count() + 32);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::optional<QByteArray> admitted;
  bool covered = false;
  const int yields = testing_support::YieldsOf([&] {
    const RemovalGuard guard(RemovalGuard::Folders::Fresh);
    admitted = guard.Admit(item);
    covered = guard.Covers(QFile::encodeName(tree_.Path(chain)));
  });
  ::setrlimit(RLIMIT_NOFILE, &files);
  EXPECT_TRUE(admitted);
  EXPECT_TRUE(covered);  // named by the last line
  EXPECT_GE(yields, kDepth);
  EXPECT_LE(yields, 20 * (named + kDepth));

  bool stop = false;
  std::optional<QByteArray> judged = QByteArray("not judged");
  auto worker = std::make_shared<testing_support::FunctionThread>([&] {
    const RemovalGuard guard(RemovalGuard::Folders::Fresh, [&] { return stop; });
    judged = guard.Admit(item);
  });
  worker->SetStepMode(true);
  worker->Run();
  for (int step = 0; step < kDepth; ++step) ASSERT_TRUE(worker->Step());
  stop = true;
  int after = 0;
  while (worker->Step()) ++after;
  EXPECT_LE(after, 2);
  EXPECT_FALSE(judged);
}

// A volume mounted while the program runs is read from the mount table by the next guard.
TEST_F(RemovalGuardTest, TheMountTableIsReadByEachGuard) {
  const QString point = tree_.Folder(QStringLiteral("home/Library/Application Support/Product/volume"));
  const QString table = tree_.File(QStringLiteral("mountinfo"), "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
  RemovalGuard::SetMountTableForTesting(QFile::encodeName(table));
  const RemovalGuard before(RemovalGuard::Folders::Fresh);
  // Blanks in a mount point are written as octal escapes.
  QByteArray escaped = QFile::encodeName(point);
  escaped.replace(" ", "\\040");
  tree_.File(QStringLiteral("mountinfo"),
             "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n90 22 0:90 / " + escaped + " rw - tmpfs tmpfs rw\n");
  const RemovalGuard after(RemovalGuard::Folders::Fresh);
  RemovalGuard::SetMountTableForTesting(std::nullopt);
  const QByteArray product = Home("Library/Application Support/Product");
  EXPECT_FALSE(before.Covers(product));
  EXPECT_TRUE(after.Covers(product));
  EXPECT_TRUE(after.Covers(QFile::encodeName(point)));
}

// For a user other than root, an item the user does not own is not theirs to give away.
TEST_F(RemovalGuardTest, AnotherUsersItemIsNeverOffered) {
  const QByteArray mine = QFile::encodeName(tree_.File(QStringLiteral("home/Work/mine")));
  const QByteArray theirs = QFile::encodeName(tree_.File(QStringLiteral("home/Work/theirs")));
  const bool root = ::getuid() == 0;
  // Root plays an ordinary user here, and can give the other file away.
  const uid_t me = root ? 4242 : ::getuid();
  if (root) {
    ASSERT_EQ(::lchown(mine.constData(), me, me), 0);
    ASSERT_EQ(::lchown(theirs.constData(), me + 1, me + 1), 0);
  }
  RemovalGuard::SetUserForTesting(me);
  const RemovalGuard guard;
  RemovalGuard::SetUserForTesting(std::nullopt);
  EXPECT_FALSE(guard.Covers(mine));
  if (root) {
    EXPECT_TRUE(guard.Covers(theirs));
  }
  RemovalGuard::SetUserForTesting(me + 1);
  EXPECT_TRUE(RemovalGuard().Covers(mine));
  RemovalGuard::SetUserForTesting(std::nullopt);
}

// A mounted volume is never moved whole, nor the folder that holds it; what it holds is the user's.
TEST_F(RemovalGuardTest, AMountPointAndWhatHoldsItStay) {
  const QString point = tree_.Folder(QStringLiteral("home/Volumes/usb"));
  if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=64k"), QStringLiteral("tmpfs"), point}) != 0) {
    GTEST_SKIP() << "mounting needs root";
  }
  QFile(point + QStringLiteral("/file")).open(QIODevice::WriteOnly);
  const RemovalGuard guard;
  EXPECT_TRUE(guard.Covers(QFile::encodeName(point)));
  EXPECT_TRUE(guard.Covers(Home("Volumes")));
  EXPECT_FALSE(guard.Covers(QFile::encodeName(point + QStringLiteral("/file"))));
  EXPECT_EQ(QProcess::execute(QStringLiteral("umount"), {point}), 0);
}

// What the lookups ask before they register is what the register answers, and case never makes one item
// two: "Ä" and "ä" name one item as "A" and "a" do.
TEST_F(RemovalGuardTest, TheRegisterAsksTheGuardAndFoldsCase) {
  window_test::FreshWindow window;
  const FolderItem documents = tree_.Item(QStringLiteral("home/Documents"));
  const FolderItem product = tree_.Item(QStringLiteral("home/Library/Application Support/Product"));
  EXPECT_TRUE(window->IsProtected(documents));
  EXPECT_EQ(window->AddFIlist(documents, QStringLiteral("DD")), QString());
  EXPECT_FALSE(window->IsProtected(product));

  const FolderItem upper = tree_.Item(QStringLiteral("home/Library/Preferences/Ärger Ω.plist"));
  const FolderItem lower = tree_.Item(QStringLiteral("home/Library/Preferences/ärger ω.plist"));
  EXPECT_EQ(window->AddFIlist(upper, QStringLiteral("PL")), QStringLiteral("0:"));
  EXPECT_EQ(window->AddFIlist(lower, QStringLiteral("PL")), QString());
  EXPECT_EQ(window->AddFIlist(product, QStringLiteral("AS")), QStringLiteral("1:"));
  ASSERT_EQ(window->pFI.size(), 2u);

  // Emptied by the window, the register starts again; entries put there directly count as registered.
  window->pFI.clear();
  EXPECT_EQ(window->AddFIlist(product, QStringLiteral("AS")), QStringLiteral("0:"));
  window->pFI.push_back(window->pFI.front());
  window->pFI.front().SetValue(QStringLiteral("item"), lower);
  EXPECT_EQ(window->AddFIlist(upper, QStringLiteral("PL")), QString());
  EXPECT_EQ(window->AddFIlist(product, QStringLiteral("AS")), QString());
  EXPECT_EQ(window->pFI.size(), 2u);
}

}  // namespace
