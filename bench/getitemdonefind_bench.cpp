// 200,000 folder-search rows listed by the main window, offscreen: the time from the entries to a drawn
// list, and the memory the process needs for it (goals: under one second, under 250 MB at the peak). The
// yardstick copies the same values out of the same entries into plain rows: what any listing must pay.

#include <QAbstractItemModel>
#include <vector>

#include "WindowBench.h"
#include "platform/ui/ListBox.h"
#include "shared/RecordKeys.h"

using namespace RecordKeys;

namespace {

constexpr int kRows = 200000;

// Search entries as the folder search writes them.
std::vector<platform::Dictionary> SearchEntries(const platform::Picture& picture) {
  std::vector<platform::Dictionary> entries;
  entries.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const QString name = QStringLiteral("Quillet書類 %1.qlt").arg(i);
    platform::Dictionary entry;
    entry.SetValue(kFname, name);
    entry.SetValue(kPicture, picture);
    entry.SetValue(kColumn1,
                   QStringLiteral("2025/01/%1 12:34:%2").arg(1 + i % 28).arg(i % 60, 2, 10, QLatin1Char('0')));
    entry.SetValue(kColumn2, QStringLiteral("Quillet（書類）"));
    entry.SetValue(kColumn4, QStringLiteral("DFS"));
    entry.SetValue(kColumn5, QStringLiteral("/home/user/Documents/仕事/%1/").arg(i / 100) + name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void BM_GetItemDoneFind(benchmark::State& state) {
  const window_bench::Setting setting;
  const double startMb = window_bench::CurrentRssMb();
  const std::shared_ptr<Window1> window = Window1::Instance();
  QCoreApplication::processEvents();
  double entriesMb = 0;
  double listedMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window->Listbox1()->RemoveAllRows();
    window->pList.clear();
    window->pList = SearchEntries(setting.Picture());
    QCoreApplication::processEvents();
    const double before = window_bench::CurrentRssMb();
    state.ResumeTiming();

    window->GetItemDoneFind();
    // Until the view has taken the rows and drawn them.
    window->Listbox1()->FlushPendingRows();
    QCoreApplication::processEvents();
    window->Snapshot();

    state.PauseTiming();
    // The first pass shows what each part takes; later passes reuse freed memory.
    if (entriesMb == 0) {
      entriesMb = before - startMb;
      listedMb = window_bench::CurrentRssMb() - before;
    }
    // What the view reads, not what the list stores.
    if (window->Listbox1()->Model()->rowCount() != kRows) state.SkipWithError("the view does not show every row");
    state.ResumeTiming();
  }
  state.counters["entries_MB"] = entriesMb;
  state.counters["rows_MB"] = listedMb;
  state.counters["peak_rss_MB"] = window_bench::PeakRssMb();
  state.SetLabel("vs BM_Yardstick_CopyIntoPlainRows");
  Window1::ResetInstance();
}
// First, so that the peak is its own.
BENCHMARK(BM_GetItemDoneFind)->Unit(benchmark::kMillisecond)->Iterations(3);

struct PlainRow {
  QString cells[6];
  platform::Picture picture;
};

void BM_Yardstick_CopyIntoPlainRows(benchmark::State& state) {
  const window_bench::Setting setting;
  const std::vector<platform::Dictionary> entries = SearchEntries(setting.Picture());
  for (auto _ : state) {
    std::vector<PlainRow> rows;
    for (const platform::Dictionary& entry : entries) {
      PlainRow& row = rows.emplace_back();
      row.cells[0] = entry.Text(kFname);
      row.picture = entry.Image(kPicture).value_or(platform::Picture{});
      row.cells[1] = entry.Text(kColumn1);
      row.cells[2] = entry.Text(kColumn2);
      row.cells[4] = entry.Text(kColumn4);
      row.cells[5] = entry.Text(kColumn5);
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_Yardstick_CopyIntoPlainRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return window_bench::Main(argc, argv); }
