// The command states, the status line and the wheel after every kind of run end, with the collection
// worker scripted: it appends entries and polls the stop flag where each case says.

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "WindowTestSupport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TempTree.h"

namespace {

using platform::DialogButton;
using window_test::AppendGroup;
using window_test::FreshWindow;
using window_test::Gate;
using window_test::RunEnded;
using window_test::ScopedBundle;
using window_test::ScopedRunBody;
using window_test::SearchEntry;
using window_test::WaitFor;

// The status line text that the stopped cases expect to see once their run has ended.
const QString kStopped = QStringLiteral("処理が中止されました。");

// Builds one world per case: a temporary tree with a home, scripted dialogs, a bundle and a fresh
// main window. Helpers drive a run and wait for its end. The members are declared after tree_, so
// tree_ already exists when app_, prefs_ and found_ are named from it.
class RunEndFixture {
 public:
  RunEndFixture()
      : home_(tree_),
        app_(tree_.Item(QStringLiteral("home/Applications/Pellidore.app"))),
        prefs_(tree_.Item(QStringLiteral("home/Library/Preferences/Pellidore初期設定"))),
        found_(tree_.Item(QStringLiteral("search/Moradex書類.mrdx"))) {
    // The files and folders are made here, after the items have been named in the initializer
    // list.
    tree_.Folder(QStringLiteral("home/Applications/Pellidore.app/Contents"));
    tree_.File(QStringLiteral("home/Library/Preferences/Pellidore初期設定/pref"), "p");
    tree_.File(QStringLiteral("search/Moradex書類.mrdx"), "doc");
    tree_.Folder(QStringLiteral("home/Documents"));
  }

  Window1& W() { return *window_; }
  platform::ScriptedDialogs& Dialogs() { return *dialogs_; }

  // A worker that finds the two items of one catalogue entry.
  void Collect() {
    // The scripted body stays in force until this block ends, which is after the run has been seen
    // to end. The worker therefore uses this body for the whole run.
    ScopedRunBody body([this](Thread1& t) {
      AppendGroup(*t.pWin1, QStringLiteral("Pellidore"), {{app_, "A"}, {prefs_, "P"}});
    });
    W().GetItem(QStringLiteral("AutoItem"));
    // ASSERT only leaves this helper. The test loop checks HasFatalFailure after each case to stop
    // there.
    ASSERT_TRUE(WaitFor([&] { return RunEnded(W()); }));
  }

  void Search() {
    // The folder must be queued before GetItem, because the search asks for its folder when it
    // starts.
    Dialogs().QueueFolder(tree_.Item(QStringLiteral("search")));
    ScopedRunBody body(
        [this](Thread1& t) { t.pWin1->pList.push_back(SearchEntry(found_, QStringLiteral("Moradex（書類）"))); });
    W().GetItem(QStringLiteral("FindItem"));
    ASSERT_TRUE(WaitFor([&] { return RunEnded(W()); }));
  }

  // The stop command as the toolbar gives it.
  void Stop() {
    // Both flags are set, as a single stop command sets them for whichever worker is running.
    W().pStopThread1 = true;
    W().pStopThread2 = true;
  }

  void Remove(bool stop) {
    Dialogs().QueueAnswer(DialogButton::Action);
    W().DeleteItem();
    // The stop is set only after DeleteItem has started the removal run.
    if (stop) Stop();
    ASSERT_TRUE(WaitFor([&] { return RunEnded(W()); }));
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  platform::ScopedScriptedDialogs dialogs_;
  ScopedBundle bundle_;
  FreshWindow window_;
  platform::FolderItem app_;
  platform::FolderItem prefs_;
  platform::FolderItem found_;
};

// One run-end case. enabled[0] to enabled[5] are the states of tags 601 to 606, and rows is the
// expected list length.
struct RunEndCase {
  const char* name;
  std::function<void(RunEndFixture&)> drive;
  std::array<bool, 6> enabled;  // 601 to 606
  bool statusShown;
  QString statusText;  // when shown
  int rows;
};

// The two expected sets differ only at tag 602, which is enabled after a collection and disabled
// after a search.
const std::array<bool, 6> kAfterAuto{true, true, true, false, false, true};
const std::array<bool, 6> kAfterFind{true, false, true, false, false, true};

const RunEndCase kCases[] = {
    {"automatic collection", [](RunEndFixture& f) { f.Collect(); }, kAfterAuto, false, {}, 3},
    {"folder search", [](RunEndFixture& f) { f.Search(); }, kAfterFind, false, {}, 1},
    {"automatic collection stopped at a polling point",
     [](RunEndFixture& f) {
       // PollStop must not return once the stop is set; the ADD_FAILURE catches a run that goes
       // on. The group appended before the stop is not listed, so 0 rows are expected.
       ScopedRunBody body([&](Thread1& t) {
         AppendGroup(*t.pWin1, QStringLiteral("Pellidore"), {{f.app_, "A"}});
         t.PollStop(QStringLiteral("killAuto"));
         ADD_FAILURE() << "the run went on after its stop";
       });
       f.W().GetItem(QStringLiteral("AutoItem"));
       f.Stop();
       ASSERT_TRUE(WaitFor([&] { return RunEnded(f.W()); }));
       EXPECT_EQ(f.W().pMode, QStringLiteral("killAuto"));
     },
     kAfterAuto, true, kStopped, 0},
    {"folder search stopped at a polling point",
     [](RunEndFixture& f) {
       f.Dialogs().QueueFolder(f.tree_.Item(QStringLiteral("search")));
       ScopedRunBody body([&](Thread1& t) { t.PollStop(QStringLiteral("killFind")); });
       f.W().GetItem(QStringLiteral("FindItem"));
       f.Stop();
       ASSERT_TRUE(WaitFor([&] { return RunEnded(f.W()); }));
       EXPECT_EQ(f.W().pMode, QStringLiteral("killFind"));
     },
     kAfterFind, true, kStopped, 0},
    {"automatic collection stopped after its last polling point",
     [](RunEndFixture& f) {
       // The worker passes its last polling point, appends, and then blocks at the gate. The stop
       // is set while it waits, so no poll sees it and the mode stays AutoItem. The entries are
       // still not listed.
       Gate gate;
       ScopedRunBody body([&](Thread1& t) {
         t.PollStop(QStringLiteral("killAuto"));
         AppendGroup(*t.pWin1, QStringLiteral("Pellidore"), {{f.app_, "A"}});
         gate.Wait();
       });
       f.W().GetItem(QStringLiteral("AutoItem"));
       ASSERT_TRUE(WaitFor([&] { return gate.Reached(); }));
       f.Stop();
       gate.Open();
       ASSERT_TRUE(WaitFor([&] { return RunEnded(f.W()); }));
       EXPECT_EQ(f.W().pMode, QStringLiteral("AutoItem"));
     },
     kAfterAuto,
     false,
     {},
     0},
    {"collection that ended with an error",
     [](RunEndFixture& f) {
       ScopedRunBody body([&](Thread1& t) {
         AppendGroup(*t.pWin1, QStringLiteral("Pellidore"), {{f.app_, "A"}});
         // A problem line is written before the throw. The exception's text becomes the only
         // dialog message, and the run lists the group and its one item as 2 rows.
         t.pWin1->pErrorMsg += QStringLiteral("Quillet : 書類フォルダ\n");
         throw std::runtime_error("the disk went away");
       });
       f.W().GetItem(QStringLiteral("AutoItem"));
       ASSERT_TRUE(WaitFor([&] { return RunEnded(f.W()); }));
       EXPECT_EQ(f.Dialogs().Messages(), std::vector<QString>{QStringLiteral("the disk went away")});
       // Finished as a completed run: what was written is listed and its problem lines are shown.
       EXPECT_EQ(f.W().pMode, QStringLiteral("AutoItem"));
       EXPECT_EQ(f.Dialogs().EventsOf(platform::ScriptedDialogs::Kind::MessageDialog).size(), 1u);
     },
     kAfterAuto,
     false,
     {},
     2},
    {"collection that ended with an error after a stop request",
     [](RunEndFixture& f) {
       Gate gate;
       // The stop arrives while the worker is held at the gate, and the throw comes after it is
       // released. No poll ever sees the stop.
       ScopedRunBody body([&](Thread1& t) {
         AppendGroup(*t.pWin1, QStringLiteral("Pellidore"), {{f.app_, "A"}});
         gate.Wait();
         throw std::runtime_error("the disk went away");
       });
       f.W().GetItem(QStringLiteral("AutoItem"));
       ASSERT_TRUE(WaitFor([&] { return gate.Reached(); }));
       f.Stop();
       gate.Open();
       ASSERT_TRUE(WaitFor([&] { return RunEnded(f.W()); }));
       EXPECT_EQ(f.Dialogs().Messages(), std::vector<QString>{QStringLiteral("the disk went away")});
       EXPECT_EQ(f.W().pMode, QStringLiteral("AutoItem"));
     },
     // As a stop after the last polling point: nothing of the run is listed.
     kAfterAuto,
     false,
     {},
     0},
    {"removal",
     [](RunEndFixture& f) {
       f.Collect();
       f.Remove(false);
       EXPECT_FALSE(f.app_.Exists());
       EXPECT_FALSE(f.prefs_.Exists());
     },
     kAfterAuto,
     false,
     {},
     3},
    {"stopped removal",
     [](RunEndFixture& f) {
       f.Collect();
       f.Remove(true);
       EXPECT_TRUE(f.app_.Exists());
       EXPECT_TRUE(f.prefs_.Exists());
     },
     kAfterAuto, true, kStopped, 3},
    {"declined folder-search question",
     [](RunEndFixture& f) {
       f.Collect();
       const auto before = f.W().pFI.size();
       // No answer is queued, so the confirmation is cancelled. No folder dialog opens, and the
       // earlier collection stays as it was.
       f.W().GetItem(QStringLiteral("FindItem"));  // no answer: the question ends cancelled
       EXPECT_TRUE(f.Dialogs().EventsOf(platform::ScriptedDialogs::Kind::SelectFolder).empty());
       EXPECT_EQ(f.W().pFI.size(), before);
       EXPECT_EQ(f.W().pCountGet, 1);
       EXPECT_EQ(f.W().pCountFind, 0);
       EXPECT_EQ(f.W().pMode, QStringLiteral("AutoItem"));
     },
     kAfterAuto,
     false,
     {},
     3},
    {"cancelled folder choice",
     [](RunEndFixture& f) {
       f.Search();
       // This is the second search and no folder is queued. The count of folder choices rises to
       // 2, while pCountFind and the list keep the first search's result.
       f.W().GetItem(QStringLiteral("FindItem"));  // no folder queued: the choice is cancelled
       EXPECT_EQ(f.Dialogs().EventsOf(platform::ScriptedDialogs::Kind::SelectFolder).size(), 2u);
       EXPECT_EQ(f.W().pCountFind, 1);
       EXPECT_EQ(f.W().pList.size(), 1u);
     },
     kAfterFind,
     false,
     {},
     1},
};

TEST(RunEndTest, CommandStatesAfterEveryKindOfRunEnd) {
  for (const RunEndCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own fixture, so no window state or file passes from one case to the next.
    RunEndFixture f;
    // These are the command states of a fresh window before any run.
    EXPECT_EQ(f.W().pEnable,
              (std::array<bool, 11>{true, true, false, true, false, false, true, true, true, true, true}));
    c.drive(f);
    // An ASSERT inside drive only leaves the lambda. The whole test ends here instead, and the
    // remaining cases are skipped.
    if (::testing::Test::HasFatalFailure()) return;
    std::array<bool, 6> enabled{};
    // Tag t is read from pEnable[t - 600]. Tag 601 reads pEnable[1] into enabled[0], and tag 606
    // reads pEnable[6] into enabled[5].
    for (int tag = 601; tag <= 606; ++tag) enabled[static_cast<std::size_t>(tag - 601)] = f.W().pEnable[tag - 600];
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(f.W().StaticText1()->Visible(), c.statusShown);
    if (c.statusShown) {
      EXPECT_EQ(f.W().StaticText1()->Text(), c.statusText);
    }
    // Every kind of run end hides the progress wheel, whatever the status line shows.
    EXPECT_FALSE(f.W().ProgressWheel1()->Visible());
    EXPECT_EQ(f.W().Listbox1()->ListCount(), c.rows);
  }
}

}  // namespace
