#pragma once

// What the benchmarks that drive the main window share: an offscreen application with the scheduler
// started, a home folder of their own, the built bundle, the process's memory figures, and the window's
// commands run as the user runs them, from the toolbar's button to the end of the run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>

#include "BenchMain.h"
#include "application/Catalogue.h"
#include "mainwindow/CocoaToolBar.h"
#include "mainwindow/Window1.h"
#include "mainwindow/WindowTestSupport.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "platform/toolbar/Objc.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ToolbarView.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScriptedDialogs.h"
#include "shared/Globals.h"

namespace window_bench {

// The toolbar's commands by their items' identifiers.
inline const QString kAutoCommand = QStringLiteral("My Open Toolbar Item");
inline const QString kDeleteCommand = QStringLiteral("My Save Toolbar Item");
inline const QString kSelectCommand = QStringLiteral("My Save As Toolbar Item");

// Runs the event loop, which lets the workers run, until the condition holds; false when the time ran out.
using window_test::WaitFor;

// The run has ended and the window shows its result: the stop command is off again.
inline bool RunEnded(const Window1& window) { return !window.pEnable[5]; }

// The button of the toolbar item, as the user clicks it; none before the toolbar is made.
inline QToolButton* ToolbarButton(Window1& window, const QString& identifier) {
  using platform::objc::Id;
  using platform::objc::Send;
  const Id toolbar = Send(platform::objc::WindowHandle(window), "toolbar").ToId();
  if (!toolbar) return nullptr;
  const auto& native = platform::objc::Self<platform::objc::ToolbarObject>(toolbar);
  for (const Id& item : native.Items()) {
    if (Send(item, "itemIdentifier").ToText() == identifier) return native.View()->ButtonFor(item);
  }
  return nullptr;
}

// Clicks the command's toolbar button as the user does, once it is enabled, and lets the run it starts end. The
// main thread waits in its event loop as in the program, woken only by the program's own events: the end is
// seen each time the loop has handled what came and is about to wait again, so no polling takes the worker's
// turns. Answers the seconds from the click to the end of the run (the window showing its result), or none when
// there was no such command or the run did not end within the limit.
inline std::optional<double> RunCommand(Window1& window, const QString& identifier, int limitMs = 300000) {
  QToolButton* button = nullptr;
  if (!WaitFor(
          [&] {
            button = ToolbarButton(window, identifier);
            return button != nullptr && button->isEnabled();
          },
          10000)) {
    return std::nullopt;
  }
  using Clock = std::chrono::steady_clock;
  QEventLoop loop;
  std::optional<Clock::time_point> end;
  const auto seeEnd = [&] {
    if (!end && RunEnded(window)) {
      end = Clock::now();
      loop.quit();
    }
  };
  const QMetaObject::Connection watch =
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, seeEnd,
                       Qt::DirectConnection);
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  const Clock::time_point start = Clock::now();
  button->click();
  seeEnd();
  if (!end) loop.exec();
  QObject::disconnect(watch);
  if (!end) return std::nullopt;
  return std::chrono::duration<double>(*end - start).count();
}

inline double CurrentRssMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

inline double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A home folder of the benchmark's own and the built bundle; the picture is a sample document's, as the
// workers' entries carry one (all records of one kind share it).
class Setting {
 public:
  Setting() {
    platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
    QFile sample(home_.Path() + QStringLiteral("/sample.qlt"));
    sample.open(QIODevice::WriteOnly);
    sample.close();
    picture_ = Globals::gMakeListFolIcon(*platform::FolderItem::FromNativePath(sample.fileName()));
  }

  const platform::Picture& Picture() const { return picture_; }

 private:
  const bench_main::Home home_;
  const testing_support::ScopedHomeEnv env_ = home_.Enter();
  platform::Picture picture_;
};

// The program's main window, new with its toolbar, the dialogs answered by the scripted service; dropped with
// its workers ended.
class ToolbarWindow {
 public:
  ToolbarWindow() {
    CocoaToolBar::ResetForTesting();
    Window1::ResetInstance();
    window_ = Window1::Instance();
  }
  ~ToolbarWindow() {
    // What the ended workers left queued for the window runs before the window goes.
    platform::JoinAllThreads();
    WaitFor([] { return false; }, 20);
    window_.reset();
    Window1::ResetInstance();
    CocoaToolBar::ResetForTesting();
  }
  ToolbarWindow(const ToolbarWindow&) = delete;
  ToolbarWindow& operator=(const ToolbarWindow&) = delete;

  Window1& operator*() const { return *window_; }
  Window1* operator->() const { return window_.get(); }
  platform::ScriptedDialogs& Dialogs() const { return *dialogs_; }

  // The list emptied, as "クリア" leaves it, so that the next run starts from the same window.
  void Clear() const {
    window_->Listbox1()->RemoveAllRows();
    window_->pFI.clear();
    window_->pCountGet = 0;
    window_->pCountFind = 0;
  }

  // "指定場所を探す" with the folder chosen in the chooser; answers the seconds from the click to the end of the
  // run, or none when it did not run.
  std::optional<double> Search(const QByteArray& folder) const {
    Clear();
    dialogs_->QueueFolder(platform::FolderItem::FromNativeBytes(folder));
    return RunCommand(*window_, kSelectCommand);
  }

  // "自動で取得"; the same.
  std::optional<double> Collect() const {
    Clear();
    return RunCommand(*window_, kAutoCommand);
  }

  int Rows() const { return window_->Listbox1()->ListCount(); }

 private:
  const platform::ScopedScriptedDialogs dialogs_;
  std::shared_ptr<Window1> window_;
};

inline int Main(int argc, char** argv) {
  bench_main::EnterOwnHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench_main::RunBenchmarks(argc, argv);
}

// The same with the built bundle and its shipped catalogue, as the program reads it, for benchmarks that run the
// collection worker.
inline int MainWithShippedCatalogue(int argc, char** argv) {
  bench_main::EnterOwnHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  QFile catalogue(QStringLiteral(TAVON_BUNDLE_DIR "/Contents/Resources/Japanese.lproj/appList.txt"));
  if (!catalogue.open(QIODevice::ReadOnly)) return 1;
  Globals::gItem = Catalogue::Read(catalogue.readAll());
  Catalogue::DeriveAppKinds(Globals::gItem);

  const int status = bench_main::RunBenchmarks(argc, argv);
  Window1::ResetInstance();
  return status;
}

}  // namespace window_bench
