// The list after an automatic collection: groups of child entries built into group rows and expanded by
// the main window, offscreen (goals: 20 groups of 500 under 50 ms; four times the items at most five
// times the time). The yardstick is a plain item model shown by a plain tree view of the list's size, filled
// with the same rows and cells, each group's children beneath it and expanded, until the view has drawn them;
// the growth is measured against 20 groups of 500 in the same run. Each pass measures one, then the other.

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>
#include <optional>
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

// The yardstick's view and model, made once, as the window's list is.
class PlainTree {
 public:
  explicit PlainTree(QSize size) {
    view_.setModel(&model_);
    view_.resize(size);
    view_.show();
  }

  // One pass over an empty model; answers the seconds from the entries to the drawn view.
  double Pass(benchmark::State& state, const std::vector<platform::Dictionary>& entries, int rows) {
    model_.clear();
    QCoreApplication::processEvents();
    const double took = bench_main::Seconds([&] {
      QHash<qint64, QIcon> icons;
      QList<QStandardItem*> groups;
      for (const platform::Dictionary& entry : entries) {
        auto* name = new QStandardItem(entry.Text(kFname));
        name->setCheckable(true);
        name->setCheckState(entry.Boolean(kCellCheck) ? Qt::Checked : Qt::Unchecked);
        if (entry.HasKey(kCell)) {
          groups.append(name);
          continue;
        }
        const QImage image = entry.Image(kPicture).value_or(platform::Picture{}).image;
        auto icon = icons.find(image.cacheKey());
        if (icon == icons.end()) icon = icons.insert(image.cacheKey(), QIcon(QPixmap::fromImage(image)));
        name->setIcon(*icon);
        groups.back()->appendRow({name, new QStandardItem(entry.Text(kCell1)), new QStandardItem(entry.Text(kCell2)),
                                  new QStandardItem, new QStandardItem(entry.Text(kCell4)),
                                  new QStandardItem(entry.Text(kCell5))});
      }
      model_.setColumnCount(6);
      model_.invisibleRootItem()->appendRows(groups);
      view_.expandAll();
      QCoreApplication::processEvents();
      benchmark::DoNotOptimize(view_.grab());
    });
    int shown = model_.rowCount();
    for (int row = 0; row < model_.rowCount(); ++row) shown += model_.item(row)->rowCount();
    if (shown != rows) state.SkipWithError("rows missing from the yardstick");
    return took;
  }

 private:
  QStandardItemModel model_;
  QTreeView view_;
};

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
  std::optional<PlainTree> plain;
  if (!growth) plain.emplace(window->Listbox1()->NativeHandle()->size());
  bench_main::MeasureAlternately(
      state, [&] { return ListPass(state, *window, entries, rows, GetItemDoneAuto); },
      [&] {
        return growth ? ListPass(state, *window, small, 20 * 501, GetItemDoneAuto) : plain->Pass(state, entries, rows);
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
