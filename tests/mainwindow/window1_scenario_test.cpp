// The main window on real files, offscreen: an automatic collection listed as groups, the user's clicks on
// check boxes, a collapsed group, the removal through the bundle's script into the Trash of a temporary
// home, and an item put back from there by trash-restore. Also saves a picture of the window.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTreeView>

#include "WindowTestSupport.h"
#include "platform/system/Streams.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TempTree.h"

namespace {

using platform::DialogButton;
using window_test::AppendGroup;
using window_test::FreshWindow;
using window_test::RunEnded;
using window_test::ScopedBundle;
using window_test::ScopedRunBody;
using window_test::Settle;
using window_test::TrashedPaths;
using window_test::WaitFor;

QString ArtifactFolder() {
  // The build folder holds the bundle folder, which holds the bundle.
  QDir build = QFileInfo(QStringLiteral(TAVON_BUNDLE_DIR)).dir();
  build.cdUp();
  build.mkpath(QStringLiteral("artifacts"));
  return build.filePath(QStringLiteral("artifacts"));
}

void ClickCheckBox(platform::ListBox* list, int row) {
  const QRect box = list->CheckBoxRect(row, 0);
  ASSERT_FALSE(box.isEmpty()) << "row " << row;
  QTest::mouseClick(list->NativeHandle()->viewport(), Qt::LeftButton, {}, box.center());
}

std::vector<bool> Checks(platform::ListBox* list) {
  std::vector<bool> checks;
  for (int row = 0; row < list->ListCount(); ++row) checks.push_back(list->CellCheck(row, 0));
  return checks;
}

bool EntryChecked(const Window1& window, const platform::FolderItem& item) {
  for (const platform::Dictionary& entry : window.pList) {
    if (entry.HasKey(QStringLiteral("Cell5")) && entry.Text(QStringLiteral("Fname")) == item.Name()) {
      return entry.Boolean(QStringLiteral("CellCheck"));
    }
  }
  ADD_FAILURE() << "no entry for " << item.Name().toStdString();
  return false;
}

TEST(ScenarioTest, ListedGroupsClicksCollapsedGroupRemovalAndRestore) {
  testing_support::TempTree tree;
  testing_support::ScopedHome home(tree);
  platform::ScopedScriptedDialogs dialogs;
  ScopedBundle bundle;

  const QByteArray pkgInfo = "APPLPeLL";
  tree.Package(QStringLiteral("home/Applications/Pellidore.app"), &pkgInfo, nullptr);
  tree.File(QStringLiteral("home/Library/Preferences/Pellidore初期設定/pref2"), "settings of Pellidore");
  tree.File(QStringLiteral("home/Library/Preferences/com.TAVONSoftwareJP.Pellidore.plist"), "<plist/>");
  tree.Package(QStringLiteral("home/Applications/Moradex フォルダ/Moradex.app"), &pkgInfo, nullptr);
  tree.File(QStringLiteral("home/Library/Application Support/Moradex/clip"), "clipboard");
  tree.File(QStringLiteral("home/Documents/Quillet書類/letter.qlt"), "a letter");
  const auto item = [&](const char* relative) { return tree.Item(QString::fromUtf8(relative)); };
  const platform::FolderItem app = item("home/Applications/Pellidore.app");
  const platform::FolderItem prefs = item("home/Library/Preferences/Pellidore初期設定");
  const platform::FolderItem plist = item("home/Library/Preferences/com.TAVONSoftwareJP.Pellidore.plist");
  const platform::FolderItem appFolder = item("home/Applications/Moradex フォルダ");
  const platform::FolderItem support = item("home/Library/Application Support/Moradex");
  const platform::FolderItem documents = item("home/Documents/Quillet書類");

  FreshWindow window;
  platform::ListBox* list = window->Listbox1();
  {
    ScopedRunBody body([&](Thread1& t) {
      AppendGroup(*t.pWin1, QStringLiteral("Pellidore"), {{app, "A"}, {prefs, "P"}, {plist, "PL"}});
      AppendGroup(*t.pWin1, QStringLiteral("Moradex"), {{appFolder, "AD"}, {support, "AS"}});
      AppendGroup(*t.pWin1, QStringLiteral("Quillet"), {{documents, "DD"}});
    });
    window->GetItem(QStringLiteral("AutoItem"));
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window); }));
  }
  Settle();

  // Listed as groups: each group row checked and expanded, its items below it in lookup order.
  ASSERT_EQ(list->ListCount(), 9);
  const QStringList names{QStringLiteral("Pellidore"),
                          app.Name(),
                          prefs.Name(),
                          plist.Name(),
                          QStringLiteral("Moradex"),
                          appFolder.Name(),
                          support.Name(),
                          QStringLiteral("Quillet"),
                          documents.Name()};
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(list->Cell(row, 0), names[row]) << "row " << row;
    EXPECT_TRUE(list->CellCheck(row, 0)) << "row " << row;
  }
  for (const int group : {0, 4, 7}) {
    EXPECT_TRUE(list->Expanded(group));
    EXPECT_TRUE(list->Cell(group, 1).isEmpty());
  }
  EXPECT_EQ(list->Cell(0, 5), QStringLiteral("0:1:2:"));
  EXPECT_EQ(list->Cell(6, 2), QStringLiteral("App. Supportフォルダ"));
  EXPECT_EQ(list->Cell(6, 4), QStringLiteral("AS"));
  EXPECT_EQ(list->Cell(6, 5), QStringLiteral("4"));
  EXPECT_FALSE(list->Cell(1, 1).isEmpty());

  // The picture of the listed result, with the toolbar, as a build artefact.
  list->SetListIndex(2);
  Settle();
  const QString shot = ArtifactFolder() + QStringLiteral("/main_window.png");
  ASSERT_TRUE(window->Snapshot().save(shot));
  list->SetListIndex(-1);

  // A click on a group's check box sets its items'; a click on an item sets that item alone.
  ClickCheckBox(list, 4);
  EXPECT_EQ(Checks(list), (std::vector<bool>{true, true, true, true, false, false, false, true, true}));
  EXPECT_FALSE(EntryChecked(*window, appFolder));
  ClickCheckBox(list, 6);
  EXPECT_EQ(Checks(list), (std::vector<bool>{true, true, true, true, false, false, true, true, true}));
  EXPECT_TRUE(EntryChecked(*window, support));

  // An item's state outlives its group's collapse: the group is rebuilt from the entries.
  ClickCheckBox(list, 3);
  QTreeView* view = list->NativeHandle();
  view->collapse(list->Model()->index(0, 0));
  ASSERT_EQ(list->ListCount(), 6);
  view->expand(list->Model()->index(0, 0));
  ASSERT_EQ(list->ListCount(), 9);
  EXPECT_EQ(Checks(list), (std::vector<bool>{true, true, true, false, false, false, true, true, true}));

  // The user collapses Quillet: its checked item is no listed row, so it stays where it is.
  view->collapse(list->Model()->index(2, 0));
  ASSERT_EQ(list->ListCount(), 8);
  EXPECT_TRUE(EntryChecked(*window, documents));

  dialogs->QueueAnswer(DialogButton::Action);
  window->DeleteItem();
  ASSERT_TRUE(WaitFor([&] { return RunEnded(*window); }));
  EXPECT_TRUE(dialogs->Messages().empty());
  ASSERT_EQ(window->pDelItem.size(), 3u);
  EXPECT_EQ(window->pDelItem[0].Text(QStringLiteral("Path")), app.NativePath() + QStringLiteral("/"));
  EXPECT_EQ(window->pDelItem[2].Text(QStringLiteral("Path")), support.NativePath() + QStringLiteral("/"));

  QStringList moved{app.NativePath(), prefs.NativePath(), support.NativePath()};
  moved.sort();
  EXPECT_EQ(TrashedPaths(), moved);
  for (const auto& kept : {plist, appFolder, documents}) EXPECT_TRUE(kept.Exists()) << kept.Name().toStdString();
  for (const auto& gone : {app, prefs, support}) EXPECT_FALSE(gone.Exists()) << gone.Name().toStdString();
  // The list is not rebuilt: the moved items stay listed until the next run.
  EXPECT_EQ(list->ListCount(), 8);

  // trash-restore puts one back as it was.
  QProcess restore;
  restore.start(QStringLiteral("/usr/bin/trash-restore"), {prefs.NativePath()});
  ASSERT_TRUE(restore.waitForStarted());
  restore.write("0\n");
  restore.closeWriteChannel();
  ASSERT_TRUE(restore.waitForFinished(testing_support::kHangLimitMs));
  ASSERT_TRUE(prefs.Exists()) << restore.readAllStandardOutput().toStdString();
  EXPECT_EQ(platform::ReadRegularFile(*prefs.Child(QStringLiteral("pref2")), 1024).value_or(QByteArray()),
            QByteArray("settings of Pellidore"));
  QStringList left{app.NativePath(), support.NativePath()};
  left.sort();
  EXPECT_EQ(TrashedPaths(), left);
}

// Each item is registered once per run, by its native path without regard to case; the first lookup keeps
// it under its kind, and a catalogue entry whose finds were all registered before gets no group.
TEST(ScenarioTest, EachItemIsRegisteredOnceAndListedUnderItsFirstGroup) {
  testing_support::TempTree tree;
  testing_support::ScopedHome home(tree);
  platform::ScopedScriptedDialogs dialogs;
  tree.File(QStringLiteral("home/Library/Preferences/Shared.plist"), "");
  tree.File(QStringLiteral("home/Library/Preferences/shared.PLIST"), "");
  const platform::FolderItem shared = tree.Item(QStringLiteral("home/Library/Preferences/Shared.plist"));
  const platform::FolderItem sameByCase = tree.Item(QStringLiteral("home/Library/Preferences/shared.PLIST"));
  const platform::FolderItem other =
      platform::FolderItem::FromNativePath(tree.File(QStringLiteral("home/x"), "")).value();

  FreshWindow window;
  {
    ScopedRunBody body([&](Thread1& t) {
      Window1& w = *t.pWin1;
      EXPECT_EQ(w.AddFIlist(shared, QStringLiteral("PL")), QStringLiteral("0:"));
      EXPECT_EQ(w.AddFIlist(shared, QStringLiteral("P")), QString());
      EXPECT_EQ(w.AddFIlist(sameByCase, QStringLiteral("PL")), QString());
      EXPECT_EQ(w.AddFIlist(other, QStringLiteral("DD")), QStringLiteral("1:"));
      w.pFI.clear();
      AppendGroup(w, QStringLiteral("First"), {{shared, "PL"}});
      AppendGroup(w, QStringLiteral("Second"), {{sameByCase, "P"}});
      AppendGroup(w, QStringLiteral("Third"), {{other, "DD"}, {shared, "AS"}});
    });
    window->GetItem(QStringLiteral("AutoItem"));
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window); }));
  }
  platform::ListBox* list = window->Listbox1();
  ASSERT_EQ(list->ListCount(), 4);
  EXPECT_EQ(list->Cell(0, 0), QStringLiteral("First"));
  EXPECT_EQ(list->Cell(1, 4), QStringLiteral("PL"));
  EXPECT_EQ(list->Cell(2, 0), QStringLiteral("Third"));
  EXPECT_EQ(list->Cell(2, 5), QStringLiteral("1:"));
  EXPECT_EQ(list->Cell(3, 0), other.Name());
  EXPECT_EQ(window->pFI[0].Text(QStringLiteral("kind")), QStringLiteral("PL"));
}

}  // namespace
