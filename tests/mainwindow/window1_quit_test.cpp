// Quitting while a worker runs: both stop flags are set and the worker has ended before the application's
// close event goes on. Its own executable: a quit ends the test process's event loop for good.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "WindowTestSupport.h"
#include "application/App.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TempTree.h"

namespace {

using window_test::ScopedRunBody;
using window_test::WaitFor;

TEST(QuitTest, QuittingStopsTheWorkersAndWaitsForThem) {
  testing_support::TempTree tree;
  testing_support::ScopedHome home(tree);
  platform::ScopedScriptedDialogs dialogs;
  App app;
  Window1::ResetInstance();
  Window1* window = dynamic_cast<Window1*>(Window1::OpenMainWindow());
  ASSERT_NE(window, nullptr);

  std::atomic<bool> polling{false};
  std::atomic<bool> sawStop{false};
  ScopedRunBody body([&](Thread1& t) {
    // Polls as the lookups do, until the stop comes.
    for (;;) {
      polling = true;
      sawStop = t.pWin1->pStopThread1;
      t.PollStop(QStringLiteral("killAuto"));
      platform::BatonRelease release;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  window->GetItem(QStringLiteral("AutoItem"));
  ASSERT_TRUE(WaitFor([&] { return polling.load(); }));

  app.Quit();
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(window->pStopThread1);
  EXPECT_TRUE(window->pStopThread2);
  EXPECT_EQ(window->pMode, QStringLiteral("killAuto"));
  Window1::ResetInstance();
}

}  // namespace
