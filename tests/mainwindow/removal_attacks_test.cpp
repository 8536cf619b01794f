// The removal against what a hostile product file, a link or a second process on the disk can do, through
// the window's own paths: the toolbar lists and removes, the question is answered by the scripted service.
// Nothing that a careful user would never give away reaches the Trash script, whoever listed it; nothing
// unchecked moves; an item is moved only from the folder judged right before its move; and what stays is
// named in one report at the end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "mainwindow/ToolbarTestSupport.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/SpecialFolders.h"
#include "shared/RemovalGuard.h"
#include "support/HomeFixture.h"

namespace {

using platform::FolderItem;
using testing_support::ScopedEnv;

// One checked group of these items, as a listing that judged nothing would leave it: straight into the
// register and the list entries.
void ListUnjudged(Window1& window, const std::vector<std::pair<FolderItem, const char*>>& items) {
  QString indexList;
  for (const auto& [item, kind] : items) {
    platform::Dictionary entry;
    entry.SetValue(QStringLiteral("item"), item);
    entry.SetValue(QStringLiteral("kind"), QString::fromLatin1(kind));
    window.pFI.push_back(std::move(entry));
    indexList += QString::number(window.pFI.size() - 1) + QLatin1Char(':');
  }
  window.pList.push_back(window_test::GroupEntry(QStringLiteral("Unjudged"), indexList));
  for (std::size_t i = 0; i < items.size(); ++i) {
    window.pList.push_back(window_test::ChildEntry(items[i].first, QString::fromLatin1(items[i].second),
                                                   QString::number(window.pFI.size() - items.size() + i)));
  }
}

class RemovalAttackTest : public toolbar_test::ToolbarFixture {
 protected:
  RemovalAttackTest() {
    for (const char* folder : {"home/Applications", "home/Library/Preferences", "home/Library/Application Support",
                               "home/ドキュメント/Letters", "home/Documents/Old", "home/Desktop/Notes",
                               "home/Downloads", "home/.ssh", "home/.config", "home/Work/Data"}) {
      tree_.Folder(QString::fromUtf8(folder));
    }
    // A Japanese desktop names its documents folder in Japanese.
    tree_.File(QStringLiteral("home/.config/user-dirs.dirs"),
               "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
  }

  QString Home(const QString& relative) const { return tree_.Path(QStringLiteral("home/") + relative); }
  FolderItem HomeItem(const QString& relative) const { return tree_.Item(QStringLiteral("home/") + relative); }

  // Lists through "自動で取得", the worker running the given body.
  void List(Window1& window, std::function<void(Thread1&)> body) {
    window_test::ScopedRunBody run(std::move(body));
    ASSERT_TRUE(toolbar_test::ClickAndWait(window, toolbar_test::kAuto));
  }

  // "ゴミ箱に移動", the question answered yes.
  void Remove(Window1& window) {
    dialogs_->QueueAnswer(platform::DialogButton::Action);
    ASSERT_TRUE(toolbar_test::ClickAndWait(window, toolbar_test::kDelete));
  }

  std::vector<QString> Reports() const {
    std::vector<QString> reports;
    for (const QString& message : dialogs_->Messages()) {
      if (message.startsWith(QStringLiteral("次の項目はゴミ箱に移動しませんでした。"))) reports.push_back(message);
    }
    return reports;
  }

  QStringList HomeListing() const { return testing_support::HomeListing(tree_.Path(QStringLiteral("home"))); }

  // The built bundle's scripts behind a "deleteFolderItem" that runs shell code before and after the real one,
  // for the life of the answer: a second process that changes the disk between the program's judgement and
  // an item's move, or between two items. The code sees the item as "$1".
  std::unique_ptr<window_test::ScopedBundle> HookedBundle(const QByteArray& before, const QByteArray& after) {
    const QString resources = QStringLiteral("hooked/X.app/Contents/Resources/");
    tree_.Folder(resources);
    for (const QFileInfo& file :
         QDir(QStringLiteral(TAVON_BUNDLE_DIR "/Contents/Resources")).entryInfoList(QDir::Files)) {
      const QString name =
          file.fileName() == QStringLiteral("deleteFolderItem.scpt") ? QStringLiteral("real.scpt") : file.fileName();
      EXPECT_TRUE(QFile::copy(file.filePath(), tree_.Path(resources + name)));
    }
    tree_.Script(resources + QStringLiteral("deleteFolderItem.scpt"),
                 before + "\nsh \"${0%/*}/real.scpt\" \"$@\"\nstatus=$?\n" + after + "\nexit $status\n");
    return std::make_unique<window_test::ScopedBundle>(
        tree_.File(QStringLiteral("hooked/X.app/Contents/MacOS/tavon-uninstaller")));
  }

  static QString Line(const QString& path, const QString& why) {
    return QStringLiteral("・") + path + QStringLiteral("\n　") + why;
  }
};

// System folders and the user's own folders, named by a stored path or reached through a link in the
// product folders, are never offered; listed anyway, none of them reaches the Trash script.
TEST_F(RemovalAttackTest, SystemAndUserFoldersNeverReachTheScript) {
  tree_.Link(QStringLiteral("home/Library/Application Support/Dorvane"), QStringLiteral("/usr/share"));
  tree_.Link(QStringLiteral("home/Library/Preferences/Moradex初期設定"), Home(QStringLiteral("Desktop")));
  const QString ordinary = tree_.File(QStringLiteral("home/Library/Application Support/Pellidore/state"), "s");
  const FolderItem support = *platform::SpecialFolder(platform::SpecialFolderKind::ApplicationSupport);
  const FolderItem preferences = *platform::SpecialFolder(platform::SpecialFolderKind::Preferences);
  std::vector<std::pair<FolderItem, const char*>> hostile;
  for (const char* path : {"/etc", "/usr/share", "/opt", "/boot", "/root", "/etc/passwd", "/var/tmp", "/tmp"}) {
    hostile.emplace_back(*FolderItem::FromNativePath(QString::fromLatin1(path)), "DD");
  }
  // A child by name is where its link leads, as the lookups take it.
  hostile.emplace_back(*support.Child(QStringLiteral("Dorvane")), "AS");
  hostile.emplace_back(*preferences.Child(QStringLiteral("Moradex初期設定")), "P");
  for (const char* name : {"ドキュメント", "Documents", "Desktop", "Downloads", ".ssh", ".config"}) {
    hostile.emplace_back(HomeItem(QString::fromUtf8(name)), "DD");
  }
  const FolderItem kept = *FolderItem::FromNativePath(QFileInfo(ordinary).path());

  window_test::FreshWindow window;
  // The script only notes what it was given.
  const QString log = tree_.Path(QStringLiteral("given.log"));
  tree_.Script(QStringLiteral("fake/X.app/Contents/Resources/deleteFolderItem.scpt"),
               "printf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) + "'\n");
  window_test::ScopedBundle fake(tree_.File(QStringLiteral("fake/X.app/Contents/MacOS/tavon-uninstaller")));

  std::vector<std::pair<FolderItem, const char*>> all = hostile;
  all.emplace_back(kept, "AS");
  List(*window, [&](Thread1& t) { window_test::AppendGroup(*t.pWin1, QStringLiteral("Products"), all); });
  ASSERT_EQ(window->Listbox1()->ListCount(), 2);  // the group and the one ordinary folder
  EXPECT_EQ(window->Listbox1()->Cell(1, 0), kept.Name());

  List(*window, [&](Thread1& t) { ListUnjudged(*t.pWin1, all); });
  ASSERT_EQ(window->Listbox1()->ListCount(), static_cast<int>(all.size()) + 1);
  Remove(*window);

  QFile given(log);
  ASSERT_TRUE(given.open(QIODevice::ReadOnly));
  EXPECT_EQ(given.readAll(), QFile::encodeName(kept.NativePath()) + "/\n");
  const std::vector<QString> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  for (const auto& [item, kind] : hostile) {
    EXPECT_TRUE(reports[0].contains(Line(item.NativePath(), Window1Texts::kRefusedProtected)))
        << item.NativePath().toStdString() << '\n'
        << reports[0].toStdString();
  }
}

// Nothing unchecked moves: a checked folder that holds a listed item left unchecked (or in a collapsed
// group, whose rows give nothing) stays, with what it holds, and the report says why.
TEST_F(RemovalAttackTest, AFolderHoldingAnUncheckedItemStays) {
  tree_.File(QStringLiteral("home/Library/Application Support/Pellidore/state"), "s");
  tree_.File(QStringLiteral("home/Library/Application Support/Pellidore/Docs/letter.txt"), "dear");
  tree_.File(QStringLiteral("home/Library/Application Support/Moradex/cache"), "c");
  tree_.File(QStringLiteral("home/Library/Application Support/Moradex/Docs/plan.txt"), "plan");
  const auto item = [&](const char* relative) {
    return HomeItem(QStringLiteral("Library/Application Support/") + QString::fromUtf8(relative));
  };
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) {
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Pellidore"),
                             {{item("Pellidore"), "AS"}, {item("Pellidore/Docs"), "DD"}});
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Moradex"), {{item("Moradex"), "AS"}});
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Moradex 書類"), {{item("Moradex/Docs"), "DD"}});
  });
  platform::ListBox* list = window->Listbox1();
  ASSERT_EQ(list->ListCount(), 7);
  // The user unchecks the document folder and collapses the last group.
  list->SetCellCheck(2, 0, false);
  window->Listbox1_CellAction(list, 2, 0);
  list->SetExpanded(5, false);
  ASSERT_EQ(list->ListCount(), 6);

  const QStringList before = HomeListing();
  Remove(*window);
  EXPECT_EQ(HomeListing(), before);
  EXPECT_EQ(window_test::TrashedPaths(), QStringList());
  const std::vector<QString> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  for (const char* holder : {"Pellidore", "Moradex"}) {
    EXPECT_TRUE(reports[0].contains(Line(item(holder).NativePath(), Window1Texts::kRefusedHolds)))
        << reports[0].toStdString();
  }
}

// The user folders as any of the desktop's readers takes the user-dirs file (a comment after the value, blanks
// around "=", no quotes, "${HOME}"), and every XDG base folder (the lists' entries, the runtime folder), listed
// by a product file or by a listing that judged nothing, stay in place with what they hold.
TEST_F(RemovalAttackTest, FoldersTheDesktopNamesNeverReachTheTrash) {
  tree_.File(QStringLiteral("home/.config/user-dirs.dirs"),
             "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"   # the documents\nXDG_PICTURES_DIR = \"$HOME/写真\"\n"
             "XDG_MUSIC_DIR=$HOME/音楽\nXDG_VIDEOS_DIR=\"${HOME}/ビデオ\"\n");
  const ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(Home(QStringLiteral("run"))));
  const ScopedEnv data("XDG_DATA_DIRS",
                       QFile::encodeName(Home(QStringLiteral("Apps/share")) + QStringLiteral(":/usr/share")));
  const ScopedEnv config("XDG_CONFIG_DIRS", QFile::encodeName(Home(QStringLiteral("Settings/xdg"))));
  std::vector<std::pair<FolderItem, const char*>> all;
  for (const char* name : {"ドキュメント", "写真", "音楽", "ビデオ", "run", "Apps/share", "Apps", "Settings/xdg"}) {
    tree_.File(QStringLiteral("home/") + QString::fromUtf8(name) + QStringLiteral("/mine"), "mine");
    all.emplace_back(HomeItem(QString::fromUtf8(name)), "DD");
  }
  tree_.File(QStringLiteral("home/Library/Application Support/Pellidore/state"), "s");
  const FolderItem ordinary = HomeItem(QStringLiteral("Library/Application Support/Pellidore"));
  all.emplace_back(ordinary, "AS");

  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) { window_test::AppendGroup(*t.pWin1, QStringLiteral("Products"), all); });
  ASSERT_EQ(window->Listbox1()->ListCount(), 2);  // the group and the one ordinary folder
  List(*window, [&](Thread1& t) { ListUnjudged(*t.pWin1, all); });
  ASSERT_EQ(window->Listbox1()->ListCount(), static_cast<int>(all.size()) + 1);
  Remove(*window);

  EXPECT_EQ(window_test::TrashedPaths(), QStringList{ordinary.NativePath()});
  const std::vector<QString> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_TRUE(QFile::exists(all[i].first.NativePath() + QStringLiteral("/mine")))
        << all[i].first.NativePath().toStdString();
    EXPECT_TRUE(reports[0].contains(Line(all[i].first.NativePath(), Window1Texts::kRefusedProtected)))
        << reports[0].toStdString();
  }
}

// The places are read again right before each item moves: a volume mounted inside a listed folder, and the
// user-dirs file rewritten to name another, after the first item moved, keep both of them in place.
TEST_F(RemovalAttackTest, PlacesChangedDuringTheRemovalCountForTheNextItem) {
  const auto product = [&](const char* name, const char* file) {
    const QString folder = QStringLiteral("Library/Application Support/") + QLatin1String(name);
    tree_.File(QStringLiteral("home/") + folder + QLatin1Char('/') + QLatin1String(file), name);
    return HomeItem(folder);
  };
  const FolderItem first = product("First", "state");
  const FolderItem second = product("Second", "volume/data");
  const FolderItem third = product("Third", "notes");
  // The kernel's mount table, read from a copy that a mount during the removal adds its line to; the table
  // writes a blank as \040.
  QFile kernel(QStringLiteral("/proc/self/mountinfo"));
  ASSERT_TRUE(kernel.open(QIODevice::ReadOnly));
  const QString table = tree_.File(QStringLiteral("mountinfo"), kernel.readAll());
  QByteArray point = QFile::encodeName(second.NativePath() + QStringLiteral("/volume"));
  point.replace(" ", "\\040");
  const ScopedEnv settings[] = {
      {"AFTER_RUN_OF", QFile::encodeName(first.NativePath() + QLatin1Char('/'))},
      {"MOUNT_TABLE", QFile::encodeName(table)},
      {"MOUNT_LINE", "990 1 0:99 / " + point + " rw,nosuid - tmpfs tmpfs rw"},
      {"USER_DIRS_LINE", "XDG_MUSIC_DIR=\"$HOME/Library/Application Support/Third\""},
  };
  const auto hooked =
      HookedBundle("",
                   "[ \"$1\" = \"$AFTER_RUN_OF\" ] && printf '%s\\n' \"$MOUNT_LINE\" >> \"$MOUNT_TABLE\" &&\n"
                   "  printf '%s\\n' \"$USER_DIRS_LINE\" >> \"$XDG_CONFIG_HOME/user-dirs.dirs\"");
  RemovalGuard::SetMountTableForTesting(QFile::encodeName(table));
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) {
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Products"), {{first, "AS"}, {second, "AS"}, {third, "AS"}});
  });
  ASSERT_EQ(window->Listbox1()->ListCount(), 4);
  Remove(*window);
  RemovalGuard::SetMountTableForTesting(std::nullopt);

  EXPECT_EQ(window_test::TrashedPaths(), QStringList{first.NativePath()});
  EXPECT_TRUE(QFile::exists(second.NativePath() + QStringLiteral("/volume/data")));
  EXPECT_TRUE(QFile::exists(third.NativePath() + QStringLiteral("/notes")));
  const std::vector<QString> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  for (const FolderItem& stayed : {second, third}) {
    EXPECT_TRUE(reports[0].contains(Line(stayed.NativePath(), Window1Texts::kRefusedProtected)))
        << reports[0].toStdString();
  }
}

// An unchecked item that is a link into a checked folder keeps that folder, whether the link led there when
// the removal began or was pointed there while it ran: the folder stays, and the link still leads to it.
TEST_F(RemovalAttackTest, ALinkLeftUncheckedKeepsTheFolderItLeadsInto) {
  const auto hooked = HookedBundle("", "[ \"$1\" = \"$AFTER_RUN_OF\" ] && ln -sfn -- \"$TARGET\" \"$LINK\"");
  for (const bool repointed : {false, true}) {
    SCOPED_TRACE(repointed ? "pointed there during the removal" : "pointing there from the start");
    const QString suffix = repointed ? QStringLiteral("B") : QStringLiteral("A");
    const QString support = QStringLiteral("Library/Application Support/");
    tree_.File(QStringLiteral("home/") + support + QStringLiteral("Earlier") + suffix + QStringLiteral("/state"), "e");
    tree_.File(
        QStringLiteral("home/") + support + QStringLiteral("Quillet") + suffix + QStringLiteral("/RealDocs/letter.txt"),
        "dear");
    const QString real = Home(support + QStringLiteral("Quillet") + suffix + QStringLiteral("/RealDocs"));
    const QString elsewhere = tree_.Folder(QStringLiteral("home/Elsewhere") + suffix);
    const QString link = tree_.Link(QStringLiteral("home/Work/QDocs") + suffix, repointed ? elsewhere : real);
    const FolderItem earlier = HomeItem(support + QStringLiteral("Earlier") + suffix);
    const FolderItem quillet = HomeItem(support + QStringLiteral("Quillet") + suffix);
    const ScopedEnv settings[] = {
        {"AFTER_RUN_OF", QFile::encodeName(earlier.NativePath() + QLatin1Char('/'))},
        {"LINK", QFile::encodeName(link)},
        {"TARGET", QFile::encodeName(real)},
    };
    window_test::FreshWindow window;
    List(*window, [&](Thread1& t) {
      window_test::AppendGroup(*t.pWin1, QStringLiteral("Quillet"),
                               {{earlier, "AS"}, {quillet, "AS"}, {*FolderItem::FromNativePath(link), "DD"}});
    });
    platform::ListBox* list = window->Listbox1();
    ASSERT_EQ(list->ListCount(), 4);
    list->SetCellCheck(3, 0, false);
    window->Listbox1_CellAction(list, 3, 0);
    Remove(*window);

    const QStringList trashed = window_test::TrashedPaths();
    EXPECT_TRUE(trashed.contains(earlier.NativePath())) << trashed.join(u' ').toStdString();
    EXPECT_FALSE(trashed.contains(quillet.NativePath()));
    EXPECT_TRUE(QFile::exists(link + QStringLiteral("/letter.txt")));
    const std::vector<QString> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(Line(quillet.NativePath(), Window1Texts::kRefusedHolds)))
        << reports[0].toStdString();
    dialogs_->ClearEvents();
  }
}

// A second process changes the path under the removal: a folder on an item's path becomes a link between
// two items (the next item is judged afresh and found to be the Documents folder), and another becomes a
// link after the program judged an item but before its script moved it (the script finds the folder changed).
TEST_F(RemovalAttackTest, AFolderSwappedForALinkDuringTheRemovalIsNotFollowed) {
  tree_.File(QStringLiteral("home/Library/Application Support/First/state"), "1");
  tree_.File(QStringLiteral("home/Projects/Old/Documents/draft.txt"), "old");
  tree_.File(QStringLiteral("home/Projects/Keep/Data/keep.txt"), "keep");
  tree_.File(QStringLiteral("home/Documents/Old/report.txt"), "mine");
  tree_.File(QStringLiteral("home/Work/Data/work.txt"), "mine too");
  const FolderItem first = HomeItem(QStringLiteral("Library/Application Support/First"));
  const FolderItem second = HomeItem(QStringLiteral("Projects/Old/Documents"));
  const FolderItem third = HomeItem(QStringLiteral("Projects/Keep/Data"));

  window_test::FreshWindow window;
  // A folder is swapped for a link after one item's run and before another's.
  const auto swapping = HookedBundle(
      "swap() { mv -- \"$1\" \"$1.was\" && ln -s -- \"$2\" \"$1\"; }\n"
      "[ \"$1\" = \"$BEFORE_RUN_OF\" ] && swap \"$BEFORE_FOLDER\" \"$BEFORE_TARGET\"",
      "[ \"$1\" = \"$AFTER_RUN_OF\" ] && swap \"$AFTER_FOLDER\" \"$AFTER_TARGET\"");
  std::optional<testing_support::ScopedEnvs> hooks(std::in_place,
                                                   std::vector<std::pair<const char*, QString>>{
                                                       {"AFTER_RUN_OF", first.NativePath() + QLatin1Char('/')},
                                                       {"AFTER_FOLDER", Home(QStringLiteral("Projects/Old"))},
                                                       {"AFTER_TARGET", Home(QString())},
                                                       {"BEFORE_RUN_OF", third.NativePath() + QLatin1Char('/')},
                                                       {"BEFORE_FOLDER", Home(QStringLiteral("Projects/Keep"))},
                                                       {"BEFORE_TARGET", Home(QStringLiteral("Work"))},
                                                   });

  List(*window, [&](Thread1& t) {
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Products"), {{first, "AS"}, {second, "DD"}, {third, "DD"}});
  });
  ASSERT_EQ(window->Listbox1()->ListCount(), 4);
  const QStringList documents = testing_support::HomeListing(Home(QStringLiteral("Documents")));
  const QStringList work = testing_support::HomeListing(Home(QStringLiteral("Work")));
  Remove(*window);
  hooks.reset();

  EXPECT_EQ(window_test::TrashedPaths(), QStringList{first.NativePath()});
  EXPECT_EQ(testing_support::HomeListing(Home(QStringLiteral("Documents"))), documents);
  EXPECT_EQ(testing_support::HomeListing(Home(QStringLiteral("Work"))), work);
  EXPECT_TRUE(QFile::exists(Home(QStringLiteral("Projects/Old.was/Documents/draft.txt"))));
  EXPECT_TRUE(QFile::exists(Home(QStringLiteral("Projects/Keep.was/Data/keep.txt"))));
  const std::vector<QString> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].contains(Line(second.NativePath(), Window1Texts::kRefusedProtected)))
      << reports[0].toStdString();
  EXPECT_TRUE(reports[0].contains(Line(third.NativePath(), Window1Texts::kRefusedChanged))) << reports[0].toStdString();
}

// A Trash that takes nothing (here its info folder cannot be made) costs one click: every item is tried,
// stays in place, and one report names each with the script's status.
TEST_F(RemovalAttackTest, ATrashThatRefusesEverythingGivesOneReport) {
  tree_.File(QStringLiteral("home/.local/share/Trash/info"), "not a folder");
  std::vector<std::pair<FolderItem, const char*>> items;
  for (int i = 0; i < 18; ++i) {
    const QString relative = QStringLiteral("Library/Preferences/Product %1").arg(i);
    tree_.File(QStringLiteral("home/") + relative + QStringLiteral("/prefs"), "p");
    items.emplace_back(HomeItem(relative), "P");
  }
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) { window_test::AppendGroup(*t.pWin1, QStringLiteral("Products"), items); });
  const QStringList before = HomeListing();
  Remove(*window);
  EXPECT_EQ(HomeListing(), before);
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  const QString report = dialogs_->Messages().front();
  for (const auto& [item, kind] : items) {
    EXPECT_TRUE(report.contains(Line(item.NativePath(), Window1Texts::NotMovedReason(4)))) << report.toStdString();
  }
}

// A relative XDG_DATA_HOME names no Trash: the item goes to the home's, which the program guards, and
// nothing is made below the working folder.
TEST_F(RemovalAttackTest, ARelativeDataFolderIsNotUsed) {
  const QString product = tree_.File(QStringLiteral("home/Library/Preferences/Quillet/prefs"), "q");
  qputenv("XDG_DATA_HOME", "relative-data");
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) {
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Quillet"),
                             {{*FolderItem::FromNativePath(QFileInfo(product).path()), "P"}});
  });
  Remove(*window);
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative-data")));
  EXPECT_TRUE(QFileInfo::exists(Home(QStringLiteral(".local/share/Trash/files/Quillet/prefs"))));
}

// The Trash's disk is full: the info file cannot be written, so nothing moves and nothing half-written is
// left in the Trash. Mounting the small disk needs root.
TEST_F(RemovalAttackTest, AFullTrashDiskMovesNothing) {
  const QString volume = tree_.Folder(QStringLiteral("volume"));
  if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=128k"), QStringLiteral("tmpfs"), volume}) != 0) {
    GTEST_SKIP() << "mounting needs root";
  }
  struct Unmount {
    QString point;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {point}); }
  } unmount{volume};
  qputenv("XDG_DATA_HOME", QFile::encodeName(volume + QStringLiteral("/data")));
  std::vector<std::pair<FolderItem, const char*>> items;
  for (const char* name : {"one", "two", "three"}) {
    tree_.File(QStringLiteral("volume/items/") + QLatin1String(name) + QStringLiteral("/content"), name);
    items.emplace_back(tree_.Item(QStringLiteral("volume/items/") + QLatin1String(name)), "AS");
  }
  tree_.Folder(QStringLiteral("volume/data/Trash/files"));
  tree_.Folder(QStringLiteral("volume/data/Trash/info"));
  {
    QFile filler(volume + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) { window_test::AppendGroup(*t.pWin1, QStringLiteral("Volume"), items); });
  ASSERT_EQ(window->Listbox1()->ListCount(), 4);
  const QStringList before = testing_support::HomeListing(volume + QStringLiteral("/items"));
  Remove(*window);
  EXPECT_EQ(testing_support::HomeListing(volume + QStringLiteral("/items")), before);
  EXPECT_TRUE(QDir(volume + QStringLiteral("/data/Trash/info")).isEmpty());
  EXPECT_TRUE(QDir(volume + QStringLiteral("/data/Trash/files")).isEmpty());
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  for (const auto& [item, kind] : items) {
    EXPECT_TRUE(dialogs_->Messages().front().contains(Line(item.NativePath(), Window1Texts::NotMovedReason(4))));
  }
}

// A user-dirs file that cannot be trusted (here one byte larger than any real one) may name any folder, in the
// home or not, and the desktop's readers still take it: its last line names the documents folder outside the
// home that a product's file stores. None of the checked items moves, each with that reason.
TEST_F(RemovalAttackTest, AnUntrustedUserDirsFileKeepsEveryItem) {
  const FolderItem inside = HomeItem(QStringLiteral("Library/Preferences/Quillet"));
  tree_.File(QStringLiteral("home/Library/Preferences/Quillet/prefs"), "q");
  tree_.File(QStringLiteral("elsewhere/Docs/my thesis.txt"), "t");
  const FolderItem docs = tree_.Item(QStringLiteral("elsewhere/Docs"));
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) {
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Quillet"), {{inside, "P"}, {docs, "DD"}});
  });
  ASSERT_EQ(window->Listbox1()->ListCount(), 3);
  const QByteArray last = "XDG_DOCUMENTS_DIR=\"" + docs.NativeBytes() + "\"\n";
  QByteArray file;
  while (file.size() + last.size() <= RemovalGuard::kMaxUserDirsBytes) file += "# a comment\n";
  file.chop(file.size() + last.size() - RemovalGuard::kMaxUserDirsBytes - 1);
  file.back() = '\n';
  tree_.File(QStringLiteral("home/.config/user-dirs.dirs"), file + last);
  Remove(*window);
  EXPECT_TRUE(window_test::TrashedPaths().isEmpty());
  EXPECT_TRUE(QFile::exists(inside.NativePath() + QStringLiteral("/prefs")));
  EXPECT_TRUE(QFile::exists(docs.NativePath() + QStringLiteral("/my thesis.txt")));
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  for (const FolderItem& item : {inside, docs}) {
    EXPECT_TRUE(dialogs_->Messages().front().contains(Line(item.NativePath(), Window1Texts::kRefusedUserDirs)))
        << dialogs_->Messages().front().toStdString();
  }
  EXPECT_FALSE(window->StaticText1()->Visible());
}

// The collection asks the same guard: with a pipe in place of the user-dirs file it neither waits on the pipe
// nor lists any item, in the home or outside it, and its problem lines say why once.
TEST_F(RemovalAttackTest, AnUntrustedUserDirsFileListsNothing) {
  const QString file = Home(QStringLiteral(".config/user-dirs.dirs"));
  QFile::remove(file);
  ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
  tree_.File(QStringLiteral("home/Library/Preferences/Quillet/prefs"), "q");
  tree_.File(QStringLiteral("home/Library/Application Support/Quillet/state"), "q");
  tree_.File(QStringLiteral("elsewhere/Quillet Support/state"), "s");
  const FolderItem outside = tree_.Item(QStringLiteral("elsewhere/Quillet Support"));
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) {
    window_test::AppendGroup(*t.pWin1, QStringLiteral("Quillet"),
                             {{HomeItem(QStringLiteral("Library/Preferences/Quillet")), "P"},
                              {HomeItem(QStringLiteral("Library/Application Support/Quillet")), "AS"},
                              {outside, "AS"}});
  });
  EXPECT_EQ(window->Listbox1()->ListCount(), 0);
  const auto problems = dialogs_->EventsOf(platform::ScriptedDialogs::Kind::MessageDialog);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems.front().spec.explanation.count(Window1Texts::kUserDirsNotListed), 1);
}

// Any failure inside a removal ends it as a stop does: the window is idle again, the status line says the
// removal stopped, and one report names each checked item that stayed, with the error; what had gone to the
// Trash before the failure stays there. The failure comes as the places are read: while the window collects
// the checked items (the first reading), or on the worker before its second item (the third).
TEST_F(RemovalAttackTest, AFailureInsideTheRemovalEndsItAsAStop) {
  std::vector<std::pair<FolderItem, const char*>> items;
  for (const char* name : {"One", "Two", "Three"}) {
    tree_.File(QStringLiteral("home/Library/Preferences/") + QLatin1String(name) + QStringLiteral("/prefs"), "p");
    items.emplace_back(HomeItem(QStringLiteral("Library/Preferences/") + QLatin1String(name)), "P");
  }
  for (const int failing : {1, 3}) {
    window_test::FreshWindow window;
    List(*window, [&](Thread1& t) { window_test::AppendGroup(*t.pWin1, QStringLiteral("Products"), items); });
    dialogs_->ClearEvents();
    int readings = 0;
    RemovalGuard::SetReadHookForTesting([&] {
      if (++readings == failing) throw std::bad_alloc();
    });
    Remove(*window);
    RemovalGuard::SetReadHookForTesting(nullptr);
    EXPECT_EQ(window->StaticText1()->Text(), Window1Texts::kStopped) << failing;
    for (const int tag : {601, 602, 603, 606}) EXPECT_TRUE(window->pEnable[tag - 600]) << failing << " " << tag;
    const QStringList trashed = window_test::TrashedPaths();
    const std::vector<QString> messages = dialogs_->Messages();
    ASSERT_EQ(messages.size(), 1u) << failing;
    for (const auto& [item, kind] : items) {
      const bool stayed = QFile::exists(item.NativePath() + QStringLiteral("/prefs"));
      EXPECT_NE(stayed, trashed.contains(item.NativePath()));
      EXPECT_EQ(messages.front().contains(Line(
                    item.NativePath(), Window1Texts::RefusedAfterError(QString::fromUtf8(std::bad_alloc().what())))),
                stayed)
          << messages.front().toStdString();
    }
    EXPECT_EQ(trashed.size(), failing == 1 ? 0 : 1);
  }
}

// 中止 pressed while the worker judges an item takes effect within that judgement, which gives way at each name
// it resolves: the item being judged stays, as does every one after it, and the one before it is in the Trash.
TEST_F(RemovalAttackTest, AStopDuringAJudgementKeepsTheItemJudged) {
  std::vector<std::pair<FolderItem, const char*>> items;
  for (const char* name : {"One", "Two", "Three"}) {
    tree_.File(QStringLiteral("home/Library/Preferences/") + QLatin1String(name) + QStringLiteral("/prefs"), "p");
    items.emplace_back(HomeItem(QStringLiteral("Library/Preferences/") + QLatin1String(name)), "P");
  }
  window_test::FreshWindow window;
  List(*window, [&](Thread1& t) { window_test::AppendGroup(*t.pWin1, QStringLiteral("Products"), items); });
  // The places are read first on the main thread for all items, then on the worker before each: the third
  // reading is Two's.
  int readings = 0;
  RemovalGuard::SetReadHookForTesting([&] {
    if (++readings != 3) return;
    platform::RunOnMainAndWait([&] {
      QTest::mouseClick(toolbar_test::ViewOf(*window)->ButtonFor(toolbar_test::ItemNamed(*window, toolbar_test::kStop)),
                        Qt::LeftButton);
    });
  });
  Remove(*window);
  RemovalGuard::SetReadHookForTesting(nullptr);
  EXPECT_EQ(readings, 3);
  EXPECT_EQ(window->StaticText1()->Text(), Window1Texts::kStopped);
  EXPECT_EQ(window_test::TrashedPaths(), QStringList{items[0].first.NativePath()});
  for (std::size_t i = 1; i < items.size(); ++i) {
    EXPECT_TRUE(QFile::exists(items[i].first.NativePath() + QStringLiteral("/prefs"))) << i;
  }
  EXPECT_TRUE(dialogs_->Messages().empty());
}

}  // namespace
