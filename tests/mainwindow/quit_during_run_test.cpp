// Quitting through the quit item while a run is under way, started by the toolbar's own buttons: the worker
// stops at a safe point and is joined, the event loop ends with exit status 0, and no item is left half moved
// to the Trash, even when the trash command hangs. Each test quits its application for good, so ctest runs
// each in a process of its own.

#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QToolButton>
#include <chrono>

#include "application/MenuBar1.h"
#include "application/Startup.h"
#include "mainwindow/ToolbarTestSupport.h"
#include "mainwindow/Window1Texts.h"
#include "platform/ui/Menu.h"
#include "support/HomeFixture.h"

namespace {

using toolbar_test::ItemNamed;
using toolbar_test::ViewOf;
using window_test::WaitFor;

constexpr std::chrono::milliseconds kScriptLimit{3000};

// Puts a folder of stand-in commands first on PATH for the life of the object.
class ScopedPath : public testing_support::ScopedEnv {
 public:
  explicit ScopedPath(const QString& folder) : ScopedEnv("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH")) {}
};

class QuitDuringRunTest : public toolbar_test::ToolbarFixture {
 protected:
  QuitDuringRunTest() {
    Startup::ApplicationAddMenuHandlers(*app_);
    Globals::SetScriptTimeLimitForTesting(kScriptLimit);
  }
  ~QuitDuringRunTest() override {
    Globals::SetScriptTimeLimitForTesting(std::nullopt);
    Thread1::SetRunBodyForTesting(nullptr);
    window_.reset();
    Window1::ResetInstance();
  }

  // Starts the application as the process does, runs the scenario from its event loop, and answers the exit
  // status once the loop has ended. A scenario that never quits ends the loop with status 1 at the hang limit.
  int RunApplication(const std::function<void(Window1&)>& scenario) {
    return app_->Run([&] {
      Startup::MakeDefaultView(*app_, &Window1::OpenMainWindow);
      window_ = Window1::Instance();
      QTimer::singleShot(0, [&] { scenario(*window_); });
      QTimer::singleShot(testing_support::kHangLimit, &timeLimit_, [] { QCoreApplication::exit(1); });
    });
  }

  void Click(Window1& window, const QString& identifier) {
    QToolButton* button = ViewOf(window)->ButtonFor(ItemNamed(window, identifier));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // The quit item, chosen as the user chooses it; answers how long the quit held the main thread.
  qint64 Quit() {
    QElapsedTimer clock;
    clock.start();
    MenuBar1::Instance().Find(QStringLiteral("FileQuit"))->NativeAction()->trigger();
    EXPECT_TRUE(app_->IsQuitting());
    return clock.elapsed();
  }

  std::unique_ptr<App> app_ = Startup::NewAppInstance();
  std::shared_ptr<Window1> window_;
  QObject timeLimit_;  // its timer goes with the test
};

// --- A collection or a folder search ----------------------------------------------------------------------

struct CollectionCase {
  const char* name;
  const char* identifier;  // the toolbar item
  bool search;
  const char* stopMark;
};

const CollectionCase kCollections[] = {
    {"automatic_collection", "My Open Toolbar Item", false, "killAuto"},
    {"folder_search", "My Save As Toolbar Item", true, "killFind"},
};

void PrintTo(const CollectionCase& c, std::ostream* out) { *out << c.name; }

class QuitDuringCollectionTest : public QuitDuringRunTest, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(QuitDuringCollectionTest, TheWorkerStopsAtAPollingPointAndIsJoined) {
  const CollectionCase& c = GetParam();
  testing_support::HomeFixture homeFixture(tree_);
  homeFixture.WriteStandardHome();
  for (const char* name : {"a/b/c/note.txt", "a/letter.qlt", "d/e/f"}) {
    tree_.File(QStringLiteral("search/") + QString::fromLatin1(name), "x");
  }
  const QStringList before = testing_support::HomeListing(tree_.Path(QStringLiteral("home")));

  // The real collection, run over and over, so that the quit comes in the middle of one; only a stop at one
  // of its polling points ends the worker.
  std::atomic<int> passes{0};
  Thread1::SetRunBodyForTesting([&](Thread1& t) {
    for (;;) {
      c.search ? t.FindItem() : t.GetItem();
      ++passes;
    }
  });
  if (c.search) dialogs_->QueueFolder(tree_.Item(QStringLiteral("search")));

  qint64 held = -1;
  const int status = RunApplication([&](Window1& window) {
    Click(window, QString::fromLatin1(c.identifier));
    ASSERT_TRUE(WaitFor([&] { return passes >= 2; }));
    held = Quit();
  });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform::UnjoinedThreadCount(), 0u);
  EXPECT_EQ(window_->pMode, QString::fromLatin1(c.stopMark));
  EXPECT_LT(held, testing_support::kHangLimitMs);
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_EQ(testing_support::HomeListing(tree_.Path(QStringLiteral("home"))), before);
}

INSTANTIATE_TEST_SUITE_P(Runs, QuitDuringCollectionTest, ::testing::ValuesIn(kCollections),
                         [](const auto& param) { return std::string(param.param.name); });

// --- A removal ----------------------------------------------------------------------------------------------

struct RemovalCase {
  const char* name;
  // The command of the removal script that a stand-in replaces, and the stand-in's body; it has made
  // $MARKS/<its pid> first.
  const char* command;
  const char* body;
  int trashed;  // how many of the items are in the Trash after the quit
};

const RemovalCase kRemovals[] = {
    // The move under way when the quit comes is finished; no other begins.
    {"move_finishes", "mv", "sleep 1; exec /bin/mv \"$@\"", 1},
    // Cut off between the info file and the move, as a rename stuck on a dead mount would be.
    {"move_hangs_after_the_info_file", "mv", "exec sleep 600", 0},
    // Cut off before the info file was written, while the Trash's folders are made.
    {"hangs_before_the_info_file", "mkdir", "exec sleep 600", 0},
};

void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

// Four checked items, listed by an automatic collection, and a stand-in for one of the removal script's
// commands first on PATH.
class RemovalFixture : public QuitDuringRunTest {
 protected:
  RemovalFixture() {
    for (const char* name : {"One", "Two", "Three", "Four"}) {
      const QString folder = QStringLiteral("home/Library/Preferences/") + QString::fromLatin1(name);
      tree_.File(folder + QStringLiteral("/settings"), name);
      items_.push_back(tree_.Item(folder));
    }
  }

  void StandIn(const char* command, const char* body) const {
    tree_.Script(QStringLiteral("bin/") + QLatin1String(command), "touch \"$MARKS/$$\"\n" + QByteArray(body) + "\n");
  }

  // Lists the items through the toolbar's automatic collection (its lookups scripted to register them),
  // then starts their removal through the toolbar, the question answered by the given service.
  void ListAndRemove(Window1& window, platform::ScriptedDialogs& dialogs) {
    Thread1::SetRunBodyForTesting([this](Thread1& t) {
      window_test::AppendGroup(*t.pWin1, QStringLiteral("Prefs"),
                               {{items_[0], "P"}, {items_[1], "P"}, {items_[2], "P"}, {items_[3], "P"}});
    });
    ASSERT_TRUE(toolbar_test::ClickAndWait(window, toolbar_test::kAuto));
    ASSERT_EQ(window.Listbox1()->ListCount(), 5);
    Thread1::SetRunBodyForTesting(nullptr);
    dialogs.QueueAnswer(platform::DialogButton::Action);
    Click(window, toolbar_test::kDelete);
  }

  // The pids of the stand-in commands that were started; each must have ended.
  QStringList StartedCommands() const {
    const QStringList started = QDir(marks_).entryList(QDir::Files);
    for (const QString& pid : started) EXPECT_TRUE(Ended(pid)) << "still running: " << pid.toStdString();
    return started;
  }

  // Gone, or a zombie that whoever inherited it has yet to reap: a command the script ran in a subshell is
  // not the runner's own child. A kill lands when the process next runs, which on a busy machine can be a
  // moment after the quit.
  static bool Ended(const QString& pid) {
    const auto ended = [&] {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    return WaitFor(ended);
  }

  QStringList TrashEntries(const char* sub, qsizetype suffixLength = 0) const {
    QStringList names = QDir(tree_.Path(QStringLiteral("home/.local/share/Trash/") + QString::fromLatin1(sub)))
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (QString& name : names) name.chop(suffixLength);
    names.sort();
    return names;
  }

  // Every item in its place or in the Trash with its info file, the first `trashed` of them in the Trash;
  // nothing in files/ without its info file, no info file without what it describes.
  void ExpectNothingHalfMoved(int trashed) const {
    QStringList moved;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const bool inPlace = items_[i].Exists();
      EXPECT_EQ(inPlace, static_cast<int>(i) >= trashed) << items_[i].Name().toStdString();
      if (!inPlace) moved.append(items_[i].NativePath());
    }
    EXPECT_EQ(window_test::TrashedPaths(), moved);
    EXPECT_EQ(TrashEntries("files"), TrashEntries("info", 10));
    EXPECT_EQ(TrashEntries("files").size(), static_cast<qsizetype>(trashed));
  }

  QString marks_ = tree_.Folder(QStringLiteral("marks"));
  const testing_support::ScopedEnv marksEnv_{"MARKS", QFile::encodeName(marks_)};
  ScopedPath path_{tree_.Folder(QStringLiteral("bin"))};
  std::vector<platform::FolderItem> items_;
};

class QuitDuringRemovalTest : public RemovalFixture, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(QuitDuringRemovalTest, EveryItemIsInPlaceOrWhollyInTheTrash) {
  const RemovalCase& c = GetParam();
  StandIn(c.command, c.body);
  // A command that finishes must not meet the short limit, however slowly a loaded machine runs its script;
  // the application's own limit is far from that.
  if (c.trashed > 0) Globals::SetScriptTimeLimitForTesting(std::nullopt);

  qint64 held = -1;
  const int status = RunApplication([&](Window1& window) {
    ListAndRemove(window, *dialogs_);
    ASSERT_TRUE(WaitFor([&] { return !QDir(marks_).isEmpty(); }));
    held = Quit();
  });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform::UnjoinedThreadCount(), 0u);
  EXPECT_TRUE(window_->pStopThread2);
  // A hanging command holds the quit no longer than the scripts' time limit (with what a loaded machine takes
  // to end it), and is ended with what it started; its failure, reported while quitting, asks nobody to answer
  // it.
  EXPECT_LT(held, (kScriptLimit + testing_support::kHangLimit).count());
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_EQ(StartedCommands().size(), 1);
  ExpectNothingHalfMoved(c.trashed);
}

INSTANTIATE_TEST_SUITE_P(TrashCommands, QuitDuringRemovalTest, ::testing::ValuesIn(kRemovals),
                         [](const auto& param) { return std::string(param.param.name); });

// Scripted dialogs whose message boxes are real modal ones, shown until something ends them.
class ModalMessages : public platform::ScriptedDialogs {
 public:
  void MessageBox(const QString& text) override {
    ScriptedDialogs::MessageBox(text);
    platform::MakeQtDialogService()->MessageBox(text);
  }
};

using QuitWhileAWorkersMessageIsShownTest = RemovalFixture;

// A Trash that refuses every item: the removal goes on to its end and shows one report, which the session's
// end dismisses before the application quits.
TEST_F(QuitWhileAWorkersMessageIsShownTest, TheSessionsEndDismissesTheReportAndQuits) {
  // Each script must fail by its own exit status, however slowly a loaded machine runs it; the application's
  // own limit is far from that.
  Globals::SetScriptTimeLimitForTesting(std::nullopt);
  StandIn("mv", "exit 1");
  auto owned = std::make_unique<ModalMessages>();
  ModalMessages& dialogs = *owned;
  platform::SetDialogService(std::move(owned));

  bool shown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() == nullptr) return;
    shown = true;
    watch.stop();
    QEvent sessionEnds(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &sessionEnds);
  });
  const int status = RunApplication([&](Window1& window) {
    watch.start(10);
    ListAndRemove(window, dialogs);
  });

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(platform::UnjoinedThreadCount(), 0u);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages().front().count(Window1Texts::NotMovedReason(4)), 4);
  EXPECT_EQ(StartedCommands().size(), 4);
  ExpectNothingHalfMoved(0);
}

}  // namespace
