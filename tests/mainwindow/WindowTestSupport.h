#pragma once

// Helpers of the main window's tests: the event loop run until a condition holds, a fresh main window,
// a scripted collection worker, and list entries as the collection worker writes them.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/Dictionary.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressWheel.h"
#include "shared/Globals.h"
#include "support/HangLimit.h"

namespace window_test {

// Runs the event loop, which lets the workers run, until the condition holds or the time is out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = testing_support::kHangLimitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Lets queued events run for a while.
inline void Settle(int ms = 50) {
  QElapsedTimer clock;
  clock.start();
  WaitFor([&] { return clock.elapsed() >= ms; });
}

// The application's main window, new for the test, and dropped after its workers have ended.
class FreshWindow {
 public:
  FreshWindow() {
    Window1::ResetInstance();
    window_ = Window1::Instance();
  }
  ~FreshWindow() {
    platform::JoinAllThreads();
    Settle(20);
    window_.reset();
    Window1::ResetInstance();
    Settle(0);
  }
  FreshWindow(const FreshWindow&) = delete;
  FreshWindow& operator=(const FreshWindow&) = delete;

  Window1* operator->() const { return window_.get(); }
  Window1& operator*() const { return *window_; }
  const std::shared_ptr<Window1>& Get() const { return window_; }

 private:
  std::shared_ptr<Window1> window_;
};

// The collection worker's run, replaced by a script for the life of the object.
class ScopedRunBody {
 public:
  explicit ScopedRunBody(std::function<void(Thread1&)> body) { Thread1::SetRunBodyForTesting(std::move(body)); }
  ~ScopedRunBody() { Thread1::SetRunBodyForTesting(nullptr); }
  ScopedRunBody(const ScopedRunBody&) = delete;
  ScopedRunBody& operator=(const ScopedRunBody&) = delete;
};

// The bundle scripts and pictures of the built bundle, for the life of the object.
class ScopedBundle {
 public:
  explicit ScopedBundle(const QString& executable = QStringLiteral(TAVON_BUNDLE_EXE)) {
    platform::SetExecutableFileForTesting(executable);
  }
  ~ScopedBundle() { platform::SetExecutableFileForTesting(std::nullopt); }
  ScopedBundle(const ScopedBundle&) = delete;
  ScopedBundle& operator=(const ScopedBundle&) = delete;
};

// A door a scripted worker waits at, without the baton, until the test opens it.
class Gate {
 public:
  void Open() { open_ = true; }
  bool Reached() const { return reached_; }
  // On the worker.
  void Wait() {
    reached_ = true;
    while (!open_) {
      platform::BatonRelease release;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::atomic<bool> open_{false};
  std::atomic<bool> reached_{false};
};

inline bool RunEnded(const Window1& window) { return !window.pEnable[5]; }

// A collection worker of the window, run yield by yield on the calling thread: `atStep` runs after each step, while
// the worker waits at a yield, so a test can change the disk between two of its lookups.
inline void StepCollection(const std::shared_ptr<Window1>& window, const QString& mode,
                           std::optional<platform::FolderItem> folder, const std::function<void()>& atStep) {
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = window;
  worker->pMode = mode;
  worker->pFI = std::move(folder);
  worker->SetStepMode(true);
  worker->Run();
  while (worker->Step()) atStep();
}

// --- Entries as the collection worker writes them -------------------------------------------------------

inline QString KindLabel(const QString& kind) {
  if (kind == QLatin1String("A")) return QStringLiteral("アプリケーション（単体）");
  if (kind == QLatin1String("AD")) return QStringLiteral("アプリケーション（フォルダ）");
  if (kind == QLatin1String("P")) return QStringLiteral("初期設定フォルダ");
  if (kind == QLatin1String("PL")) return QStringLiteral("plist");
  if (kind == QLatin1String("AS")) return QStringLiteral("App. Supportフォルダ");
  return QStringLiteral("書類");
}

inline platform::Dictionary GroupEntry(const QString& label, const QString& indexList) {
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("Fname"), label);
  entry.SetValue(QStringLiteral("CellType"), qint64{2});
  entry.SetValue(QStringLiteral("CellCheck"), true);
  entry.SetValue(QStringLiteral("Cell"), indexList);
  return entry;
}

inline platform::Dictionary ChildEntry(const platform::FolderItem& item, const QString& kind, const QString& index) {
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("Fname"), item.Name());
  entry.SetValue(QStringLiteral("Picture"), Globals::gMakeListFolIcon(item));
  entry.SetValue(QStringLiteral("CellType"), qint64{2});
  entry.SetValue(QStringLiteral("CellCheck"), true);
  entry.SetValue(QStringLiteral("Cell1"), Globals::gDateTime(item.ModificationDate().value_or(QDateTime())));
  entry.SetValue(QStringLiteral("Cell2"), KindLabel(kind));
  entry.SetValue(QStringLiteral("Cell4"), kind);
  entry.SetValue(QStringLiteral("Cell5"), index);
  return entry;
}

inline platform::Dictionary SearchEntry(const platform::FolderItem& item, const QString& label) {
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("Fname"), item.Name());
  entry.SetValue(QStringLiteral("Picture"), Globals::gMakeListFolIcon(item));
  entry.SetValue(QStringLiteral("1"), Globals::gDateTime(item.ModificationDate().value_or(QDateTime())));
  entry.SetValue(QStringLiteral("2"), label);
  entry.SetValue(QStringLiteral("4"), QStringLiteral("DFS"));
  entry.SetValue(QStringLiteral("5"), item.NativePath());
  return entry;
}

// One catalogue entry's findings as the automatic collection lists them, on the worker: each item is
// registered, then the group entry and one child entry per index follow.
inline void AppendGroup(Window1& window, const QString& label,
                        const std::vector<std::pair<platform::FolderItem, const char*>>& items) {
  QString indexList;
  for (const auto& [item, kind] : items) indexList += window.AddFIlist(item, QString::fromLatin1(kind));
  if (indexList.isEmpty()) return;
  window.pList.push_back(GroupEntry(label, indexList));
  for (const QString& field : indexList.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const platform::Dictionary& found = window.pFI[static_cast<std::size_t>(field.toLongLong())];
    window.pList.push_back(ChildEntry(*found.Item(QStringLiteral("item")), found.Text(QStringLiteral("kind")), field));
  }
}

// --- The Trash, as trash-cli sees it ----------------------------------------------------------------------

// The original paths of what the Trash holds.
inline QStringList TrashedPaths() {
  QProcess process;
  process.start(QStringLiteral("/usr/bin/trash-list"), {});
  process.waitForFinished(testing_support::kHangLimitMs);
  QStringList paths;
  for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    // "YYYY-MM-DD HH:MM:SS /original/path"
    const qsizetype slash = line.indexOf(QLatin1Char('/'));
    if (slash > 0) paths.append(line.mid(slash));
  }
  paths.sort();
  return paths;
}

}  // namespace window_test
