// The removal of 200 listed items (100 small files, 100 small folders with a file inside) through the main
// window, from the click on "ゴミ箱に移動" to the end of the run, against its yardstick: `gio trash -- PATH`
// run for the same items, one process per item, each waited for before the next. Both move the items to the
// Trash of a temporary home, which is emptied between passes; each pass removes, then runs the yardstick. There
// is no goal. The home's user-dirs file, which the removal reads again before each item, is a desktop's usual
// eight lines (argument 0) or the largest file the removal still trusts: 64 KiB of lines that each name a
// folder (argument 1).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WindowBench.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/WindowTestSupport.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScriptedDialogs.h"
#include "shared/Globals.h"
#include "shared/RecordKeys.h"

extern char** environ;

using namespace RecordKeys;

namespace {

constexpr int kFiles = 100;
constexpr int kFolders = 100;
constexpr int kItems = kFiles + kFolders;

// A home of the benchmark's own, so that neither the real home nor the real Trash is touched.
class Home {
 public:
  QString Preferences() const { return path_ + QStringLiteral("/Library/Preferences/Quillet"); }
  QString Support() const { return path_ + QStringLiteral("/Library/Application Support/Quillet"); }
  QString Trash() const { return path_ + QStringLiteral("/.local/share/Trash"); }

  // The user-dirs file, written long enough ago to have settled, as a desktop's file has.
  void WriteUserDirs(bool largest) const {
    QByteArray text;
    for (const char* name :
         {"DESKTOP", "DOWNLOAD", "TEMPLATES", "PUBLICSHARE", "DOCUMENTS", "MUSIC", "PICTURES", "VIDEOS"}) {
      text += "XDG_" + QByteArray(name) + "_DIR=\"$HOME/" + QByteArray(name).toLower() + "\"\n";
    }
    for (int i = 0; largest; ++i) {
      const QByteArray line =
          "XDG_P" + QByteArray::number(i) + "_DIR=\"$HOME/Projects " + QByteArray::number(i) + "\"\n";
      if (text.size() + line.size() > 64 * 1024) break;
      text += line;
    }
    const QString file = path_ + QStringLiteral("/.config/user-dirs.dirs");
    QDir().mkpath(path_ + QStringLiteral("/.config"));
    Write(file, text);
    const timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimes(QFile::encodeName(file).constData(), old);
  }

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

  const bench_main::Home home_;
  const testing_support::ScopedHomeEnv env_ = home_.Enter();
  const QString path_ = home_.Path();
};

// Ends an iteration with the Trash emptied; false, and the benchmark stopped, when something went wrong.
bool EndIteration(benchmark::State& state, const Home& home, const char* problem) {
  home.EmptyTrash();
  if (*problem == '\0') return true;
  state.SkipWithError(problem);
  return false;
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

// One pass of the yardstick over fresh items; answers its seconds, or none when it went wrong.
std::optional<double> GioTrashPass(benchmark::State& state, const Home& home) {
  const std::vector<QString> paths = home.MakeItems();
  bool moved = true;
  const double took = bench_main::Seconds([&] {
    for (const QString& path : paths) moved = GioTrash(path) && moved;
  });
  if (!EndIteration(state, home, moved ? home.CheckRemoved(paths) : "gio trash failed")) return std::nullopt;
  return took;
}

// --- The removal through the window -----------------------------------------------------------------------------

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

// The window's removal of fresh items, listed by an automatic collection whose run lists them.
class WindowRemoval {
 public:
  explicit WindowRemoval(const Home& home) : home_(home) {}

  // One pass: the items listed, then removed by the toolbar's button; answers the removal's seconds, or none
  // when something went wrong.
  std::optional<double> Pass(benchmark::State& state) {
    paths_ = home_.MakeItems();
    if (!window_.Collect() || window_->Listbox1()->ListCount() != kItems + 2) {
      state.SkipWithError("the items were not listed");
      return std::nullopt;
    }
    window_.Dialogs().ClearEvents();
    window_.Dialogs().QueueAnswer(platform::DialogButton::Action);
    const std::optional<double> took = window_bench::RunCommand(*window_, window_bench::kDeleteCommand);
    const char* problem = !took                                   ? "the removal did not end"
                          : !window_.Dialogs().Messages().empty() ? "the removal reported an error"
                                                                  : home_.CheckRemoved(paths_);
    if (!EndIteration(state, home_, problem)) return std::nullopt;
    return took;
  }

 private:
  const Home& home_;
  std::vector<QString> paths_;
  // Gone after the window, whose workers run it.
  const window_test::ScopedRunBody body_{[this](Thread1& worker) {
    const auto half = paths_.begin() + kFiles;
    AppendGroup(*worker.pWin1, QStringLiteral("Quillet"), {paths_.begin(), half}, QStringLiteral("PL"),
                QStringLiteral("plist"));
    AppendGroup(*worker.pWin1, QStringLiteral("Quillet サポート"), {half, paths_.end()}, QStringLiteral("AS"),
                QStringLiteral("App. Supportフォルダ"));
  }};
  const window_bench::ToolbarWindow window_;
};

void BM_Removal200(benchmark::State& state) {
  const Home home;
  home.WriteUserDirs(state.range(0) != 0);
  WindowRemoval removal(home);
  // After a pass that went wrong the benchmark is stopped; the rest of its iterations measure nothing.
  bool failed = false;
  const auto measure = [&](const auto& pass) {
    if (failed) return 0.0;
    const std::optional<double> took = pass();
    failed = !took;
    return took.value_or(0.0);
  };
  bench_main::MeasureAlternately(
      state, [&] { return measure([&] { return removal.Pass(state); }); },
      [&] { return measure([&] { return GioTrashPass(state, home); }); });
}

BENCHMARK(BM_Removal200)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  bench_main::EnterOwnHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  return bench_main::RunBenchmarks(argc, argv);
}
