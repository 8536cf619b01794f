/*
 * Tests what App::Quit does when the uninstall flag pUninst is set. A recording deleteMyself.scpt
 * in the bundle's resources writes one line per run into a file, and that line holds the bundle
 * path and the preference file path in brackets. The fixture sets up a home and an executable
 * inside a temporary tree, captures messages through scripted dialogs and gives the app the
 * singleton bar, its handlers and a shown main window. The tests cover each way of asking to quit,
 * preference files that are links, a running worker, a missing script and executable layouts that
 * are not a real bundle.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <atomic>

#include "AppTestKit.h"
#include "application/App.h"
#include "application/MenuBar1.h"
#include "application/Startup.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Window.h"

using testing_support::TempTree;

namespace {

// Relative to the temporary tree, which ScopedHome makes the home folder.
const QString kPreferenceFile = QStringLiteral("home/Library/Preferences/com.TAVONSoftwareJP.Uninstaller.plist");

class QuitTest : public ::testing::Test {
 protected:
  // Members are built in declaration order before this body runs, so the tree, home, executable,
  // dialogs and app already exist; the body only adds the preference folder and the script and
  // wires the app.
  QuitTest() {
    tree.Folder(QStringLiteral("home/Library/Preferences"));
    app_test::RecordingScript(tree, app_test::kResources + QStringLiteral("/deleteMyself.scpt"), record);
    app->SetMenuBar(&MenuBar1::Instance());
    Startup::ApplicationAddMenuHandlers(*app);
    app->SetMainWindow(&window);
    window.Show();
  }

  QStringList Runs() const { return app_test::RecordedRuns(record); }
  QString BundlePath() const { return tree.Path(QStringLiteral("Apps/TAVON Uninstaller.app")); }

  // Declaration order matters: home, exe and record all use tree, so it must be built first.
  TempTree tree;
  testing_support::ScopedHome home{tree};
  app_test::ScopedExecutable exe{tree, app_test::kBundleExe};
  platform::ScopedScriptedDialogs dialogs;
  QString record = tree.Path(QStringLiteral("record.txt"));
  std::unique_ptr<App> app = Startup::NewAppInstance();
  platform::Window window;
};

TEST_F(QuitTest, WithTheCheckBoxOffNothingIsRemoved) {
  tree.File(kPreferenceFile, "plist");
  app->pUninst = true;
  // Only the last value counts, so a flag set and then cleared removes nothing.
  app->pUninst = false;
  app->Quit();
  EXPECT_TRUE(app->IsQuitting());
  EXPECT_FALSE(window.IsVisible());
  EXPECT_TRUE(Runs().isEmpty());
  EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(QuitTest, WithTheCheckBoxOnTheBundleGoesWithNoPreferenceFile) {
  app->pUninst = true;
  app->Quit();
  // The second brackets are empty because no preference file was made.
  EXPECT_EQ(Runs(), QStringList{QStringLiteral("2 [%1] []").arg(BundlePath())});
  EXPECT_TRUE(dialogs->Messages().empty());
}

TEST_F(QuitTest, WithTheCheckBoxOnTheBundleAndThePreferenceFileGoOnceWhateverAsksToQuit) {
  tree.File(kPreferenceFile, "plist");
  app->pUninst = true;
  // The quit item, the window's close box and the session's end, one after the other.
  MenuBar1::Instance().Find(QStringLiteral("FileQuit"))->NativeAction()->trigger();
  window.Close();
  QEvent sessionEnds(QEvent::Quit);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &sessionEnds);
  app->Quit();
  EXPECT_EQ(Runs(), QStringList{QStringLiteral("2 [%1] [%2]").arg(BundlePath(), tree.Path(kPreferenceFile))});
}

// The preference file goes as the item at its own path: a link as the link, never where it leads, and not
// at all when it leads to a place that the removal never moves.
TEST_F(QuitTest, APreferenceFileThatIsALinkGoesAsTheLinkOrNotAtAll) {
  const QString document = tree.File(QStringLiteral("home/Work/letter.txt"), "dear");
  // Each pass quits a new App. The link to a document inside the tree records the link's own path;
  // the link to /etc/hostname records empty brackets. The fixture's app never quits here, so there
  // are exactly two runs.
  for (const QString& target : {document, QStringLiteral("/etc/hostname")}) {
    // Clears the previous pass's link so that a new one can be made at the same path.
    QFile::remove(tree.Path(kPreferenceFile));
    tree.Link(kPreferenceFile, target);
    auto quitting = Startup::NewAppInstance();
    quitting->pUninst = true;
    quitting->Quit();
  }
  EXPECT_EQ(Runs(), (QStringList{QStringLiteral("2 [%1] [%2]").arg(BundlePath(), tree.Path(kPreferenceFile)),
                                 QStringLiteral("2 [%1] []").arg(BundlePath())}));
}

TEST_F(QuitTest, TheCloseBoxAndTheSessionsEndEachTakeTheQuitPath) {
  app->pUninst = true;
  window.Close();
  EXPECT_TRUE(app->IsQuitting());
  // The close box alone leads to one run.
  EXPECT_EQ(Runs().size(), 1);

  auto second = Startup::NewAppInstance();
  second->pUninst = true;
  QEvent sessionEnds(QEvent::Quit);
  // True means the quit event was handled.
  EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &sessionEnds));
  EXPECT_TRUE(second->IsQuitting());
  // The record file keeps the lines of earlier runs, so the second App's run makes two.
  EXPECT_EQ(Runs().size(), 2);
}

// Signals the worker's end by a file that the stand-in script looks for.
class SlowWorker : public platform::Thread {
 public:
  // Keeps a reference to the stop flag, so the flag must outlive the thread.
  SlowWorker(std::atomic<bool>& stop, QString doneFile) : stop_(stop), doneFile_(std::move(doneFile)) {}

 protected:
  // Spins until the flag is set and only then writes the done file, so the file exists only once
  // the loop has ended.
  void Event_Run() override {
    while (!stop_.load()) platform::Yield();
    QFile done(doneFile_);
    if (done.open(QIODevice::WriteOnly)) done.write("done");
  }

 private:
  std::atomic<bool>& stop_;
  QString doneFile_;
};

TEST_F(QuitTest, ARunningWorkerIsStoppedAndJoinedBeforeTheBundleGoes) {
  const QString done = tree.Path(QStringLiteral("worker-done"));
  // The added shell fragment appends " worker-ended" only if the done file exists when the script
  // runs, which proves the worker ended before the removal.
  app_test::RecordingScript(tree, app_test::kResources + QStringLiteral("/deleteMyself.scpt"), record,
                            "[ -e '" + QFile::encodeName(done) + "' ] && printf ' worker-ended';");
  std::atomic<bool> stop{false};
  auto worker = std::make_shared<SlowWorker>(stop, done);
  worker->Run();
  int stops = 0;
  // The stopper counts its calls and sets the flag that ends the worker's loop.
  app->SetWorkerStopper([&] {
    ++stops;
    stop = true;
  });
  app->pUninst = true;
  app->Quit();
  // Quit calls the stopper exactly once and does not return while the worker is still running.
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(worker->IsRunning());
  EXPECT_EQ(Runs(), QStringList{QStringLiteral("2 [%1] [] worker-ended").arg(BundlePath())});
}

TEST_F(QuitTest, AMissingScriptIsReportedAndTheApplicationClosesAllTheSame) {
  // With the script gone, the scripted dialogs capture "file not found.", yet quitting still
  // happens.
  QFile::remove(tree.Path(app_test::kResources + QStringLiteral("/deleteMyself.scpt")));
  app->pUninst = true;
  app->Quit();
  EXPECT_TRUE(app->IsQuitting());
  EXPECT_EQ(dialogs->Messages(), std::vector<QString>{QStringLiteral("file not found.")});
}

TEST(SelfRemovalLayoutTest, RunsOnlyFromARealBundle) {
  // Each executable has a stand-in script where the runner would look for it, so a run would be seen.
  const char* layouts[] = {"Apps/NotABundle/Contents/MacOS/exe", "Apps/X.app/Contents/bin/exe",
                           "Apps/X.app/Stuff/MacOS/exe",         "Apps/.app/Contents/MacOS/exe",
                           "Apps/X.APP/Contents/MacOS/exe",      "Apps/Link.app/Contents/MacOS/exe",
                           "Apps/Y.app/Contents/MacOS/exe"};
  for (const char* layout : layouts) {
    TempTree tree;
    testing_support::ScopedHome home(tree);
    const QString exePath = QString::fromUtf8(layout);
    // Link.app is a link to a real bundle outside Apps; Y.app's MacOS is a link to a sibling
    // folder.
    if (exePath.contains(QStringLiteral("Link.app"))) {
      tree.Folder(QStringLiteral("Real.app/Contents/MacOS"));
      tree.Link(QStringLiteral("Apps/Link.app"), tree.Path(QStringLiteral("Real.app")));
    }
    if (exePath.contains(QStringLiteral("Y.app"))) {
      tree.Folder(QStringLiteral("Apps/Y.app/Contents/Real"));
      tree.Link(QStringLiteral("Apps/Y.app/Contents/MacOS"), tree.Path(QStringLiteral("Apps/Y.app/Contents/Real")));
    }
    app_test::ScopedExecutable exe(tree, exePath);
    // section(0, -3) drops the last two parts, so Apps/X.app/Contents/bin/exe gives
    // Apps/X.app/Contents/Resources.
    const QString resources = exePath.section(QLatin1Char('/'), 0, -3) + QStringLiteral("/Resources");
    const QString record = tree.Path(QStringLiteral("record.txt"));
    app_test::RecordingScript(tree, resources + QStringLiteral("/deleteMyself.scpt"), record);
    platform::ScopedScriptedDialogs dialogs;
    auto app = Startup::NewAppInstance();
    // No layout counts as the program's own bundle, so Quit must run nothing.
    EXPECT_FALSE(App::OwnBundle()) << layout;
    app->pUninst = true;
    app->Quit();
    EXPECT_TRUE(app_test::RecordedRuns(record).isEmpty()) << layout;
  }
}

}  // namespace
