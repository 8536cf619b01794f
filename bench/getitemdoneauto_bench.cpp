// The list after an automatic collection: groups of child entries built into group rows and expanded by
// the main window, offscreen (goals: 20 groups of 500 under 50 ms; four times the items at most five
// times the time). The yardstick adds the same rows, with the same cells, as plain rows at the end.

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

// Runs body against a fresh list for every pass, the entries in place; the view has drawn the list at the
// end of each pass.
template <typename Body>
void ListPasses(benchmark::State& state, Body body) {
  const window_bench::Setting setting;
  const auto groups = static_cast<int>(state.range(0));
  const auto children = static_cast<int>(state.range(1));
  const std::shared_ptr<Window1> window = Window1::Instance();
  const std::vector<platform::Dictionary> entries = CollectionEntries(groups, children, setting.Picture());
  platform::ListBox* list = window->Listbox1();
  for (auto _ : state) {
    state.PauseTiming();
    list->RemoveAllRows();
    window->pList = entries;
    QCoreApplication::processEvents();
    state.ResumeTiming();

    body(*window);
    list->FlushPendingRows();
    QCoreApplication::processEvents();
    window->Snapshot();

    state.PauseTiming();
    if (list->ListCount() != groups * (children + 1)) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.counters["items"] = groups * children;
  Window1::ResetInstance();
}

void BM_GetItemDoneAuto(benchmark::State& state) {
  ListPasses(state, [](Window1& window) { window.GetItemDoneAuto(); });
  state.SetLabel("vs BM_Yardstick_PlainRows");
}

void BM_Yardstick_PlainRows(benchmark::State& state) {
  ListPasses(state, [](Window1& window) {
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
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({20, 500})->Args({80, 500})->Args({20, 2000})->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
BENCHMARK(BM_GetItemDoneAuto)->Apply(Sizes);
BENCHMARK(BM_Yardstick_PlainRows)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) { return window_bench::Main(argc, argv); }
