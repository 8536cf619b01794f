// The removal of 200 listed items (100 small files, 100 small folders with a file inside) through the main
// window, from the click on "ゴミ箱に移動" to the end of the run, against its yardstick: `gio trash -- PATH`
// run for the same items, one process per item, each waited for before the next. Both move the items to the
// Trash of a temporary home, which is emptied between passes.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "collection/Thread1.h"
#include "mainwindow/CocoaToolBar.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "platform/toolbar/Objc.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ToolbarView.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScriptedDialogs.h"
#include "shared/Globals.h"
#include "shared/RecordKeys.h"

extern char** environ;

using namespace RecordKeys;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 100;
constexpr int kFolders = 100;
constexpr int kItems = kFiles + kFolders;

// A home of the benchmark's own, so that neither the real home nor the real Trash is touched.
class Home {
 public:
  Home() : path_(dir_.path() + QStringLiteral("/home")) {
    QDir().mkpath(path_);
    qputenv("HOME", QFile::encodeName(path_));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path_ + QStringLiteral("/.local/share")));
  }

  QString Preferences() const { return path_ + QStringLiteral("/Library/Preferences/Quillet"); }
  QString Support() const { return path_ + QStringLiteral("/Library/Application Support/Quillet"); }
  QString Trash() const { return path_ + QStringLiteral("/.local/share/Trash"); }

  // Fresh items for a pass: the files first, then the folders.
  std::vector<QString> MakeItems() const {
    std::vector<QString> paths;
    paths.reserve(kItems);
    QDir().mkpath(Preferences());
    QDir().mkpath(Support());
    for (int i = 0; i < kFiles; ++i) {
      paths.push_back(Preferences() + QStringLiteral("/Quillet設定 %1.plist").arg(i));
      Write(paths.back(), "<plist><dict/></plist>\n");
    }
    for (int i = 0; i < kFolders; ++i) {
      paths.push_back(Support() + QStringLiteral("/Cache %1").arg(i));
      QDir().mkpath(paths.back());
      Write(paths.back() + QStringLiteral("/data"), "cached\n");
    }
    return paths;
  }

  void EmptyTrash() const { QDir(Trash()).removeRecursively(); }

  // An empty string when every item left and the Trash holds one entry for each; else what went wrong.
  const char* CheckRemoved(const std::vector<QString>& paths) const {
    for (const QString& path : paths) {
      struct stat info {};
      if (::lstat(QFile::encodeName(path).constData(), &info) == 0) return "an item is still in its place";
    }
    const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (QDir(Trash() + QStringLiteral("/info")).entryList({QStringLiteral("*.trashinfo")}, entries).size() != kItems ||
        QDir(Trash() + QStringLiteral("/files")).entryList(entries).size() != kItems) {
      return "the Trash does not hold one entry per item";
    }
    return "";
  }

 private:
  static void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
  }

  QTemporaryDir dir_;
  QString path_;
};

// Runs the event loop, which lets the workers run, until the condition holds; false when the time ran out.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 300000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

bool RunEnded(const Window1& window) { return !window.pEnable[5]; }

// Ends an iteration with the Trash emptied; false, and the benchmark stopped, when something went wrong.
bool EndIteration(benchmark::State& state, const Home& home, const char* problem) {
  home.EmptyTrash();
  if (*problem == '\0') return true;
  state.SkipWithError(problem);
  return false;
}

void SetPerItem(benchmark::State& state, double seconds) {
  if (state.iterations() > 0) {
    state.counters["per_item_ms"] = seconds * 1000 / static_cast<double>(state.iterations() * kItems);
  }
}

// --- The yardstick --------------------------------------------------------------------------------------------

bool GioTrash(const QString& path) {
  const std::string item = QFile::encodeName(path).toStdString();
  char* argv[] = {const_cast<char*>("gio"), const_cast<char*>("trash"), const_cast<char*>("--"),
                  const_cast<char*>(item.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/usr/bin/gio", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_GioTrash200(benchmark::State& state) {
  const Home home;
  double seconds = 0;
  for (auto _ : state) {
    const std::vector<QString> paths = home.MakeItems();
    bool moved = true;
    const auto start = Clock::now();
    for (const QString& path : paths) moved = GioTrash(path) && moved;
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    seconds += took.count();
    if (!EndIteration(state, home, moved ? home.CheckRemoved(paths) : "gio trash failed")) break;
  }
  SetPerItem(state, seconds);
}

// --- The removal through the window -----------------------------------------------------------------------------

const QString kAuto = QStringLiteral("My Open Toolbar Item");
const QString kDelete = QStringLiteral("My Save Toolbar Item");

QToolButton* ToolbarButton(Window1& window, const QString& identifier) {
  using platform::objc::Id;
  using platform::objc::Send;
  const Id toolbar = Send(platform::objc::WindowHandle(window), "toolbar").ToId();
  const auto& native = platform::objc::Self<platform::objc::ToolbarObject>(toolbar);
  for (const Id& item : native.Items()) {
    if (Send(item, "itemIdentifier").ToText() == identifier) return native.View()->ButtonFor(item);
  }
  return nullptr;
}

// The entries of one product's findings, as the automatic collection writes them on its worker: the items
// registered, a group entry, then one child entry per index.
void AppendGroup(Window1& window, const QString& label, const std::vector<QString>& paths, const QString& kind,
                 const QString& kindLabel) {
  QString indexList;
  for (const QString& path : paths) indexList += window.AddFIlist(*platform::FolderItem::FromNativePath(path), kind);
  platform::Dictionary group;
  group.SetValue(kFname, label);
  group.SetValue(kCellType, qint64{platform::ListBox::kCheckBoxCellType});
  group.SetValue(kCellCheck, true);
  group.SetValue(kCell, indexList);
  window.pList.push_back(std::move(group));
  for (const QString& field : indexList.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const platform::FolderItem item = *window.pFI[static_cast<std::size_t>(field.toLongLong())].Item(kItem);
    platform::Dictionary child;
    child.SetValue(kFname, item.Name());
    child.SetValue(kPicture, Globals::gMakeListFolIcon(item));
    child.SetValue(kCellType, qint64{platform::ListBox::kCheckBoxCellType});
    child.SetValue(kCellCheck, true);
    child.SetValue(kCell1, Globals::gDateTime(item.ModificationDate().value_or(QDateTime())));
    child.SetValue(kCell2, kindLabel);
    child.SetValue(kCell4, kind);
    child.SetValue(kCell5, field);
    window.pList.push_back(std::move(child));
  }
}

void BM_Removal200(benchmark::State& state) {
  const Home home;
  const platform::ScopedScriptedDialogs dialogs;
  std::vector<QString> paths;
  Thread1::SetRunBodyForTesting([&](Thread1& worker) {
    const auto half = paths.begin() + kFiles;
    AppendGroup(*worker.pWin1, QStringLiteral("Quillet"), {paths.begin(), half}, QStringLiteral("PL"),
                QStringLiteral("plist"));
    AppendGroup(*worker.pWin1, QStringLiteral("Quillet サポート"), {half, paths.end()}, QStringLiteral("AS"),
                QStringLiteral("App. Supportフォルダ"));
  });
  CocoaToolBar::ResetForTesting();
  Window1::ResetInstance();
  std::shared_ptr<Window1> window = Window1::Instance();

  double seconds = 0;
  for (auto _ : state) {
    paths = home.MakeItems();
    QToolButton* collect = nullptr;
    if (!WaitFor(
            [&] {
              collect = ToolbarButton(*window, kAuto);
              return collect != nullptr && collect->isEnabled();
            },
            10000)) {
      state.SkipWithError("no automatic collection command");
      break;
    }
    collect->click();
    QToolButton* remove = nullptr;
    if (!WaitFor([&] {
          if (!RunEnded(*window)) return false;
          remove = ToolbarButton(*window, kDelete);
          return remove != nullptr && remove->isEnabled();
        }) ||
        window->Listbox1()->ListCount() != kItems + 2) {
      state.SkipWithError("the items were not listed");
      break;
    }
    dialogs->ClearEvents();
    dialogs->QueueAnswer(platform::DialogButton::Action);

    const auto start = Clock::now();
    remove->click();
    const bool ended = WaitFor([&] { return RunEnded(*window); });
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    seconds += took.count();

    const char* problem = !ended                         ? "the removal did not end"
                          : !dialogs->Messages().empty() ? "the removal reported an error"
                                                         : home.CheckRemoved(paths);
    if (!EndIteration(state, home, problem)) break;
  }
  SetPerItem(state, seconds);
  state.SetLabel("vs BM_GioTrash200");

  // What the ended workers left queued for the window runs before the window goes.
  platform::JoinAllThreads();
  WaitFor([] { return false; }, 20);
  window.reset();
  Window1::ResetInstance();
  Thread1::SetRunBodyForTesting(nullptr);
  CocoaToolBar::ResetForTesting();
}

BENCHMARK(BM_GioTrash200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Removal200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  return bench_main::RunBenchmarks(argc, argv);
}
