// The list after an automatic collection: groups of child entries built into group rows and expanded by
// the main window, offscreen (goals: 20 groups of 500 under 50 ms; four times the items at most five
// times the time). The yardstick adds the same rows, with the same cells, as plain rows at the end; the growth
// is measured against 20 groups of 500 in the same run. Each pass measures one, then the other.

#include <QAbstractItemModel>
#include <vector>

#include "WindowBench.h"
#include "platform/ui/ListBox.h"
#include "shared/RecordKeys.h"

using namespace RecordKeys;

namespace {

// Entries as the collection writes them: a group entry, then one child entry per index of its list.
std::vector<platform::Dictionary> CollectionEntries(int groups, int children, const platform::Picture& picture) {
  std::vector<platform::Dictionary> entries;
  int next = 0;
  for (int g = 0; g < groups; ++g) {
    QString indexList;
    for (int c = 0; c < children; ++c) indexList += QString::number(next + c) + QLatin1Char(':');
    platform::Dictionary group;
    group.SetValue(kFname, QStringLiteral("Quillet %1").arg(g));
    group.SetValue(kCellType, qint64{platform::ListBox::kCheckBoxCellType});
    group.SetValue(kCellCheck, true);
    group.SetValue(kCell, indexList);
    entries.push_back(std::move(group));
    for (int c = 0; c < children; ++c, ++next) {
      platform::Dictionary child;
      child.SetValue(kFname, QStringLiteral("Quillet設定 %1.plist").arg(next));
      child.SetValue(kPicture, picture);
      child.SetValue(kCellType, qint64{platform::ListBox::kCheckBoxCellType});
      child.SetValue(kCellCheck, true);
      child.SetValue(kCell1, QStringLiteral("2025/01/02 12:34:56"));
      child.SetValue(kCell2, QStringLiteral("初期設定ファイル"));
      child.SetValue(kCell4, QStringLiteral("P"));
      child.SetValue(kCell5, QString::number(next));
      entries.push_back(std::move(child));
    }
  }
  return entries;
}

// One pass of body against a fresh list, the entries in place; the view has drawn the list at the end. Answers
// the seconds from body to the drawn list.
template <typename Body>
double ListPass(benchmark::State& state, Window1& window, const std::vector<platform::Dictionary>& entries, int rows,
                Body body) {
  platform::ListBox* list = window.Listbox1();
  list->RemoveAllRows();
  window.pList = entries;
  QCoreApplication::processEvents();
  const double took = bench_main::Seconds([&] {
    body(window);
    list->FlushPendingRows();
    QCoreApplication::processEvents();
    window.Snapshot();
  });
  if (list->ListCount() != rows) state.SkipWithError("rows missing");
  return took;
}

void GetItemDoneAuto(Window1& window) { window.GetItemDoneAuto(); }

// The same rows, added one after the other at the end of the list.
void PlainRows(Window1& window) {
  platform::ListBox* list = window.Listbox1();
  for (const platform::Dictionary& entry : window.pList) {
    list->AddRow(entry.Text(kFname));
    const int row = list->LastIndex();
    list->SetRowPicture(row, entry.Image(kPicture).value_or(platform::Picture{}));
    list->SetCellType(row, 0, static_cast<int>(entry.Integer(kCellType)));
    list->SetCellCheck(row, 0, entry.Boolean(kCellCheck));
    list->SetCell(row, 1, entry.Text(kCell1));
    list->SetCell(row, 2, entry.Text(kCell2));
    list->SetCell(row, 4, entry.Text(kCell4));
    list->SetCell(row, 5, entry.Text(kCell5));
  }
}

// The window's list of groups x children, against plain rows of the same entries or, for its growth, against the
// window's list of 20 groups of 500.
void ListAgainstYardstick(benchmark::State& state, bool growth) {
  const window_bench::Setting setting;
  const auto groups = static_cast<int>(state.range(0));
  const auto children = static_cast<int>(state.range(1));
  const std::shared_ptr<Window1> window = Window1::Instance();
  const std::vector<platform::Dictionary> entries = CollectionEntries(groups, children, setting.Picture());
  const std::vector<platform::Dictionary> small =
      growth ? CollectionEntries(20, 500, setting.Picture()) : std::vector<platform::Dictionary>{};
  const int rows = groups * (children + 1);
  bench_main::MeasureAlternately(
      state, [&] { return ListPass(state, *window, entries, rows, GetItemDoneAuto); },
      [&] {
        return growth ? ListPass(state, *window, small, 20 * 501, GetItemDoneAuto)
                      : ListPass(state, *window, entries, rows, PlainRows);
      });
  if (growth) {
    bench_main::SetRatioGoal(state, "time", 5);
  } else if (groups == 20 && children == 500) {
    bench_main::SetGoal(state, "time", 0.050);
  }
  state.counters["items"] = groups * children;
  Window1::ResetInstance();
}

void BM_GetItemDoneAuto(benchmark::State& state) { ListAgainstYardstick(state, false); }
BENCHMARK(BM_GetItemDoneAuto)
    ->Args({20, 500})
    ->Args({80, 500})
    ->Args({20, 2000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// Four times the items (80 groups of 500, or 20 of 2,000) against 20 groups of 500.
void BM_GetItemDoneAutoGrowth(benchmark::State& state) { ListAgainstYardstick(state, true); }
BENCHMARK(BM_GetItemDoneAutoGrowth)
    ->Args({80, 500})
    ->Args({20, 2000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) { return window_bench::Main(argc, argv); }
