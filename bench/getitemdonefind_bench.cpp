// 200,000 folder-search rows listed by the main window, offscreen: the time from the entries to a drawn
// list, and the memory the process needs for it (goals: under one second, under 250 MB at the peak). The
// yardstick copies the same values out of the same entries into plain rows that it keeps from pass to pass:
// what any listing must pay. Each pass lists, then copies.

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

struct PlainRow {
  QString cells[6];
  platform::Picture picture;
};

// The copy into new plain rows, in storage that stays from one pass to the next as the list's own does. The
// storage is made and its pages touched once, and the rows of the pass before are removed, as the list's are,
// all untimed.
double CopyIntoPlainRows(const std::vector<platform::Dictionary>& entries, std::vector<PlainRow>& rows) {
  if (rows.capacity() < entries.size()) rows.resize(entries.size());
  rows.clear();
  return bench_main::Seconds([&] {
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
  });
}

void BM_GetItemDoneFind(benchmark::State& state) {
  const window_bench::Setting setting;
  const double startMb = window_bench::CurrentRssMb();
  const std::shared_ptr<Window1> window = Window1::Instance();
  QCoreApplication::processEvents();
  // The window's entries are the only copy: listing them leaves them as they are, and the yardstick reads them too.
  window->pList = SearchEntries(setting.Picture());
  const double entriesMb = window_bench::CurrentRssMb() - startMb;
  std::vector<PlainRow> rows;
  double listedMb = 0;
  double peakMb = 0;
  const auto list = [&] {
    window->Listbox1()->RemoveAllRows();
    QCoreApplication::processEvents();
    const double before = window_bench::CurrentRssMb();
    const double took = bench_main::Seconds([&] {
      window->GetItemDoneFind();
      // Until the view has taken the rows and drawn them.
      window->Listbox1()->FlushPendingRows();
      QCoreApplication::processEvents();
      window->Snapshot();
    });
    // The first pass, untimed and before the yardstick's rows exist, shows what the rows take and the process's
    // peak; later passes reuse freed memory, as the yardstick's do.
    if (peakMb == 0) {
      listedMb = window_bench::CurrentRssMb() - before;
      peakMb = window_bench::PeakRssMb();
    }
    // What the view reads, not what the list stores.
    if (window->Listbox1()->Model()->rowCount() != kRows) state.SkipWithError("the view does not show every row");
    return took;
  };
  list();
  bench_main::MeasureAlternately(state, list, [&] { return CopyIntoPlainRows(window->pList, rows); });
  bench_main::SetGoal(state, "time", 1.0);
  state.counters["entries_MB"] = entriesMb;
  state.counters["rows_MB"] = listedMb;
  state.counters["peak_rss_MB"] = peakMb;
  bench_main::SetGoal(state, "peak_rss_MB", 250);
  Window1::ResetInstance();
}
BENCHMARK(BM_GetItemDoneFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return window_bench::Main(argc, argv); }
