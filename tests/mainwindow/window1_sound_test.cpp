// Where the window and the removal worker do the safe thing: bad indexes in the list's hidden columns name
// no item; the places a removal must never touch are neither offered nor moved; a link goes to the Trash as
// the link; an item that has gone by its turn is passed over in silence; the worker's messages come one at
// a time; "Finderに表示" follows the selection, also when the rows go; the worker's shell ends once.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "WindowTestSupport.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/SpecialFolders.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Timer.h"
#include "support/TempTree.h"

namespace {

using platform::DialogButton;
using platform::FolderItem;
using window_test::AppendGroup;
using window_test::FreshWindow;
using window_test::RunEnded;
using window_test::ScopedBundle;
using window_test::ScopedRunBody;
using window_test::SearchEntry;
using window_test::Settle;
using window_test::TrashedPaths;
using window_test::WaitFor;

platform::Dictionary FIEntry(const FolderItem& item, const char* kind) {
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("item"), item);
  entry.SetValue(QStringLiteral("kind"), QString::fromLatin1(kind));
  return entry;
}

// A checked child row as the list shows one, naming register index `index`.
void AddChildRow(platform::ListBox* list, const QString& index, const QString& kind = QStringLiteral("A")) {
  list->AddRow(QStringLiteral("item"));
  const int row = list->LastIndex();
  list->SetCellType(row, 0, platform::ListBox::kCheckBoxCellType);
  list->SetCellCheck(row, 0, true);
  list->SetCell(row, 1, QStringLiteral("date"));
  list->SetCell(row, 2, QStringLiteral("label"));
  list->SetCell(row, 4, kind);
  list->SetCell(row, 5, index);
}

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() : home_(tree_) {}

  // A collection run whose worker lists these items under one group, all checked.
  void Collect(const std::vector<std::pair<FolderItem, const char*>>& items) {
    ScopedRunBody body([&](Thread1& t) { AppendGroup(*t.pWin1, QStringLiteral("Group"), items); });
    window_->GetItem(QStringLiteral("AutoItem"));
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
  }

  void Remove() {
    dialogs_->QueueAnswer(DialogButton::Action);
    window_->DeleteItem();
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  platform::ScopedScriptedDialogs dialogs_;
  ScopedBundle bundle_;
  FreshWindow window_;
};

TEST_F(SoundTest, BadIndexesInTheHiddenColumnsNameNoItem) {
  const FolderItem file = FolderItem::FromNativePath(tree_.File(QStringLiteral("home/a.txt"), "a")).value();
  window_->pFI.push_back(FIEntry(file, "A"));
  platform::ListBox* list = window_->Listbox1();

  const char* const bad[] = {"", "x", "-0", "+0", " 0", "0 ", "00", "0x0", "1", "1e0", "0:", "99999999999999999999"};
  for (const char* text : bad) {
    list->RemoveAllRows();
    AddChildRow(list, QString::fromLatin1(text));
    window_->DeleteItem2();
    EXPECT_TRUE(window_->pDelItem.empty()) << '"' << text << '"';
  }
  list->RemoveAllRows();
  AddChildRow(list, QStringLiteral("0"));
  AddChildRow(list, QStringLiteral("0"), QStringLiteral("DFS"));  // no removable kind
  window_->DeleteItem2();
  ASSERT_EQ(window_->pDelItem.size(), 1u);
  EXPECT_EQ(window_->pDelItem[0].Text(QStringLiteral("Path")), file.NativePath());

  // The entries are found by their exact index text too.
  window_->pList = {window_test::GroupEntry(QStringLiteral("G"), QStringLiteral("x:01:0:")),
                    window_test::ChildEntry(file, QStringLiteral("A"), QStringLiteral("0"))};
  EXPECT_EQ(window_->ExpRowIdx(QStringLiteral("x:01:0:"), 0), -1);
  EXPECT_EQ(window_->ExpRowIdx(QStringLiteral("x:01:0:"), 1), -1);
  EXPECT_EQ(window_->ExpRowIdx(QStringLiteral("x:01:0:"), 2), 1);
  EXPECT_EQ(window_->ExpRowIdx(QStringLiteral("x:01:0:"), 3), -1);
  EXPECT_EQ(window_->ExpRowIdx2(1), -1);

  // A click on a child row whose index is bad stores nothing.
  list->RemoveAllRows();
  AddChildRow(list, QStringLiteral("00"));
  list->SetCellCheck(0, 0, false);
  window_->Listbox1_CellAction(list, 0, 0);
  EXPECT_TRUE(window_->pList[1].Boolean(QStringLiteral("CellCheck")));
}

TEST_F(SoundTest, ProtectedPlacesAreNeitherOfferedNorMoved) {
  tree_.File(QStringLiteral("home/.local/share/Trash/files/old.txt"), "old");
  for (const char* folder :
       {"home/Applications", "home/Library/Preferences", "home/Library/Application Support", "home/Documents"}) {
    tree_.Folder(QString::fromUtf8(folder));
  }
  const auto special = [](platform::SpecialFolderKind kind) { return platform::SpecialFolder(kind).value(); };
  const FolderItem home = special(platform::SpecialFolderKind::Home);
  const FolderItem bundle = FolderItem::FromNativePath(QStringLiteral(TAVON_BUNDLE_DIR)).value();
  const std::vector<FolderItem> places{
      FolderItem::FromNativePath(QStringLiteral("/")).value(),
      home,
      *home.Parent(),  // holds the home folder
      special(platform::SpecialFolderKind::Applications),
      *special(platform::SpecialFolderKind::Preferences).Parent(),  // "Library", which holds Preferences
      special(platform::SpecialFolderKind::ApplicationSupport),
      special(platform::SpecialFolderKind::Documents),
      special(platform::SpecialFolderKind::Temporary),
      tree_.Item(QStringLiteral("home/.local")),
      tree_.Item(QStringLiteral("home/.local/share/Trash")),
      tree_.Item(QStringLiteral("home/.local/share/Trash/files/old.txt")),
      bundle,
      *bundle.Parent(),
      *bundle.Child(QStringLiteral("Contents"))
           ->Child(QStringLiteral("Resources"))
           ->Child(QStringLiteral("deleteFolderItem.scpt")),
      // The home folder by another way: a folder above it reached through a link.
      FolderItem::FromNativePath(tree_.Link(QStringLiteral("elsewhere"), tree_.Path(QStringLiteral("home"))) +
                                 QStringLiteral("/Library"))
          .value(),
  };
  for (const FolderItem& place : places) {
    EXPECT_TRUE(place.Exists()) << place.NativePath().toStdString();
    EXPECT_EQ(window_->AddFIlist(place, QStringLiteral("AD")), QString()) << place.NativePath().toStdString();
  }
  EXPECT_TRUE(window_->pFI.empty());

  // Rows that name them anyway are not collected for the removal.
  const FolderItem ordinary =
      FolderItem::FromNativePath(tree_.File(QStringLiteral("home/Applications/x.app/y"), "")).value();
  platform::ListBox* list = window_->Listbox1();
  for (const FolderItem& place : places) {
    window_->pFI.push_back(FIEntry(place, "AD"));
    AddChildRow(list, QString::number(window_->pFI.size() - 1));
  }
  EXPECT_EQ(window_->AddFIlist(ordinary, QStringLiteral("A")),
            QString::number(window_->pFI.size()) + QStringLiteral(":"));
  AddChildRow(list, QString::number(window_->pFI.size() - 1));
  window_->DeleteItem2();
  ASSERT_EQ(window_->pDelItem.size(), 1u);
  EXPECT_EQ(window_->pDelItem[0].Text(QStringLiteral("Path")), ordinary.NativePath());
}

TEST_F(SoundTest, ALinkGoesToTheTrashAsTheLink) {
  tree_.File(QStringLiteral("home/Real/inside.txt"), "inside");
  const FolderItem link = FolderItem::FromNativePath(tree_.Link(QStringLiteral("home/Applications/Linked"),
                                                                tree_.Path(QStringLiteral("home/Real"))))
                              .value();
  Collect({{link, "AD"}});
  Remove();
  ASSERT_EQ(window_->pDelItem.size(), 1u);
  EXPECT_EQ(window_->pDelItem[0].Text(QStringLiteral("Path")), link.NativePath());
  EXPECT_EQ(TrashedPaths(), QStringList{link.NativePath()});
  EXPECT_TRUE(QFileInfo(tree_.Path(QStringLiteral("home/.local/share/Trash/files/Linked"))).isSymLink());
  EXPECT_TRUE(QFile::exists(tree_.Path(QStringLiteral("home/Real/inside.txt"))));
  EXPECT_TRUE(dialogs_->Messages().empty());
}

TEST_F(SoundTest, AnItemThatWentWithItsFolderIsPassedOverInSilence) {
  tree_.File(QStringLiteral("home/Library/Application Support/Gone/inner.txt"), "inner");
  const FolderItem folder = tree_.Item(QStringLiteral("home/Library/Application Support/Gone"));
  const FolderItem inner = tree_.Item(QStringLiteral("home/Library/Application Support/Gone/inner.txt"));
  Collect({{folder, "AS"}, {inner, "AS"}});
  Remove();
  EXPECT_EQ(window_->pDelItem.size(), 2u);
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_EQ(TrashedPaths(), QStringList{folder.NativePath()});
  EXPECT_FALSE(window_->StaticText1()->Visible());
}

// A dialog service that notes how many scripts had run when each message came.
class CountingDialogs : public platform::ScriptedDialogs {
 public:
  explicit CountingDialogs(QString log) : log_(std::move(log)) {}
  void MessageBox(const QString& text) override {
    QFile file(log_);
    int lines = 0;
    if (file.open(QIODevice::ReadOnly)) lines = static_cast<int>(file.readAll().count('\n'));
    runsSeen.push_back(lines);
    ScriptedDialogs::MessageBox(text);
  }
  std::vector<int> runsSeen;

 private:
  QString log_;
};

// A Trash script that fails for every item costs one click: the removal goes on with each item and ends with
// one report that names every item that stayed and why, in words, whatever status the script ended with: its
// own (2 refused, 3 changed, 4 the Trash could not take it, 5 and 6 a folder that cannot be changed), the runner's for
// a shell that did not start (127) and for a run ended by a signal (here 128 + 9), and any other.
TEST_F(SoundTest, FailedMovesAreReportedOnceAtTheEndInWords) {
  // A bundle of our own whose script notes its argument and ends with the status its item is named after.
  const QString log = tree_.Path(QStringLiteral("scripts.log"));
  const QByteArray body = "printf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) +
                          "'\nname=${1##*/}\n[ \"$name\" = killed ] && kill -9 $$\nexit \"$name\"\n";
  tree_.Script(QStringLiteral("fake/X.app/Contents/Resources/deleteFolderItem.scpt"), body);
  ScopedBundle fake(tree_.File(QStringLiteral("fake/X.app/Contents/MacOS/tavon-uninstaller"), ""));
  auto* counting = new CountingDialogs(log);
  platform::SetDialogService(std::unique_ptr<platform::DialogService>(counting));

  const std::pair<const char*, int> statuses[] = {{"2", 2}, {"3", 3},     {"4", 4},        {"5", 5},
                                                  {"6", 6}, {"127", 127}, {"killed", 137}, {"9", 9}};
  std::vector<std::pair<FolderItem, const char*>> items;
  for (const auto& [name, status] : statuses) {
    items.emplace_back(
        FolderItem::FromNativePath(tree_.File(QStringLiteral("home/Documents/") + QLatin1String(name))).value(), "DD");
  }
  counting->QueueAnswer(DialogButton::Action);
  Collect(items);
  window_->DeleteItem();
  ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
  ASSERT_TRUE(WaitFor([&] { return !counting->Messages().empty(); }));
  Settle();
  ASSERT_EQ(counting->Messages().size(), 1u);
  EXPECT_EQ(counting->runsSeen, std::vector<int>{static_cast<int>(std::size(statuses))});
  const QString report = counting->Messages().front();
  EXPECT_TRUE(report.startsWith(QStringLiteral("次の項目はゴミ箱に移動しませんでした。"))) << report.toStdString();
  EXPECT_FALSE(report.contains(QStringLiteral("error code"))) << report.toStdString();
  QStringList reasons;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const QString reason = Window1Texts::NotMovedReason(statuses[i].second);
    EXPECT_TRUE(report.contains(QStringLiteral("・") + items[i].first.NativePath() + QStringLiteral("\n　") + reason))
        << report.toStdString();
    reasons.append(reason);
  }
  // Each names the cause in its own words; only a status the script never gives shows its number.
  reasons.removeDuplicates();
  EXPECT_EQ(reasons.size(), static_cast<qsizetype>(std::size(statuses)));
  EXPECT_EQ(Window1Texts::NotMovedReason(3), Window1Texts::kRefusedChanged);
  EXPECT_TRUE(reasons.back().contains(QStringLiteral("9")));
  // A failing script does not stop the removal: it ends as a completed one.
  EXPECT_FALSE(window_->StaticText1()->Visible());
  platform::SetDialogService(platform::MakeQtDialogService());
}

// However many items stay, the one report names each with its reason.
TEST_F(SoundTest, AReportOfManyItemsNamesEachOfThem) {
  tree_.Script(QStringLiteral("fake/X.app/Contents/Resources/deleteFolderItem.scpt"), "exit 4\n");
  ScopedBundle fake(tree_.File(QStringLiteral("fake/X.app/Contents/MacOS/tavon-uninstaller"), ""));
  std::vector<std::pair<FolderItem, const char*>> items;
  for (int i = 0; i < 41; ++i) {
    const QString path = tree_.File(QStringLiteral("home/Documents/item %1").arg(i), "");
    items.emplace_back(FolderItem::FromNativePath(path).value(), "DD");
  }
  Collect(items);
  Remove();
  ASSERT_TRUE(WaitFor([&] { return !dialogs_->Messages().empty(); }));
  const QString report = dialogs_->Messages().front();
  const QString reason = Window1Texts::NotMovedReason(4);
  for (const auto& [item, kind] : items) {
    EXPECT_TRUE(report.contains(QStringLiteral("・") + item.NativePath() + QStringLiteral("\n　") + reason))
        << item.NativePath().toStdString();
  }
  EXPECT_EQ(report.count(QStringLiteral("・")), 41);
}

TEST_F(SoundTest, ShowInTheFileManagerFollowsTheSelection) {
  const QString log = tree_.Path(QStringLiteral("reveal.log"));
  tree_.Script(QStringLiteral("fake/X.app/Contents/Resources/revealFolderItem.scpt"),
               "printf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) + "'\n");
  ScopedBundle fake(tree_.File(QStringLiteral("fake/X.app/Contents/MacOS/tavon-uninstaller"), ""));
  const FolderItem found = FolderItem::FromNativePath(tree_.File(QStringLiteral("search/found.qlt"), "q")).value();
  const FolderItem app =
      FolderItem::FromNativePath(tree_.File(QStringLiteral("home/Applications/a.app/x"), "")).value();

  Collect({{app, "A"}});
  platform::ListBox* list = window_->Listbox1();
  list->SetListIndex(1);
  EXPECT_FALSE(window_->pEnable[4]);

  dialogs_->QueueAnswer(DialogButton::Action);  // the question: the list of the automatic run goes
  dialogs_->QueueFolder(tree_.Item(QStringLiteral("search")));
  {
    ScopedRunBody body(
        [&](Thread1& t) { t.pWin1->pList.push_back(SearchEntry(found, QStringLiteral("Quillet（書類）"))); });
    window_->GetItem(QStringLiteral("FindItem"));
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
  }
  ASSERT_EQ(list->ListCount(), 1);
  list->SetListIndex(0);
  EXPECT_TRUE(window_->pEnable[4]);
  window_->RevealFile();
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), found.NativePath() + QStringLiteral("\n"));

  // Clearing the list takes the selection with it, and the command with the selection.
  dialogs_->QueueAnswer(DialogButton::Action);
  window_->ClearListBox();
  EXPECT_EQ(list->ListCount(), 0);
  EXPECT_FALSE(window_->pEnable[4]);
  window_->RevealFile();  // nothing selected: nothing to show
  EXPECT_TRUE(dialogs_->Messages().empty());
}

TEST_F(SoundTest, ARunGivesOneEndSignalWhateverItsModeOrEnd) {
  int fired = 0;
  window_->Timer1()->OnAction([&](platform::Timer*) { ++fired; });
  const auto run = [&](const char* mode, std::function<void(Thread1&)> script) {
    fired = 0;
    window_->pMode = QString::fromLatin1(mode);
    ScopedRunBody body(script ? std::move(script) : std::function<void(Thread1&)>([](Thread1&) {}));
    auto worker = std::make_shared<Thread1>();
    worker->pWin1 = window_.Get();
    worker->pMode = QString::fromLatin1(mode);
    worker->Run();
    worker->Join();
    // The signal comes one timer period after the worker ended; a second one would follow as soon.
    EXPECT_TRUE(WaitFor([&] { return fired > 0; }));
    Settle(300);
  };
  run("NoSuchMode", nullptr);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(window_->pMode, QStringLiteral("NoSuchMode"));

  window_->pStopThread1 = true;
  bool after = false;
  run("FindItem", [&](Thread1& t) {
    t.PollStop(QStringLiteral("killFind"));
    after = true;
  });
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(after);
  EXPECT_EQ(window_->pMode, QStringLiteral("killFind"));
}

}  // namespace
