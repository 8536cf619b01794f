/*
 * Keeps the list's rows and tells the view of them. Each top-level row is a Block, with its listed
 * rows as children while it is expanded, and BlockSizes turns a row number into a block and place.
 * Top-level rows are added at once but announced in batches: Add queues a zero-delay flush, and
 * Flush tells the model of every block past `committed` in one insert. Rows added while an expand
 * handler runs go below that folder and are announced one by one. Collapse and RemoveAll take rows
 * out, and RaiseChange tells the owner afterwards when the selection was lost.
 */
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/ui/ListBoxParts.h"

namespace platform {

namespace listbox {

// Locate and CheckColumn throw this; the message names the kind and the value, as "list row out of
// range: 7".
[[noreturn]] void OutOfRange(const char* what, int value) {
  throw std::out_of_range(std::string("list ") + what + " out of range: " + std::to_string(value));
}

}  // namespace listbox

using listbox::Block;
using listbox::Guarded;
using listbox::Row;
using listbox::Where;

// A linear search of the shown columns: with shown {0, 2, 3}, column 2 is view column 1 and column
// 1 gives -1.
int ListBox::Impl::ViewColumn(int column) const {
  const auto found = std::find(shown.begin(), shown.end(), column);
  return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
}

namespace {

// A child's id is its block + 1, so id 0 is left for top-level rows. Child 3 of block 4 becomes
// row 3 with id 5.
QModelIndex ViewIndex(const listbox::ListModel& model, Where where, int viewColumn) {
  if (where.child < 0) return model.Make(where.block, viewColumn, 0);
  return model.Make(where.child, viewColumn, static_cast<quintptr>(where.block) + 1);
}

}  // namespace

// Blocks not yet flushed are unknown to the view, so they get an invalid index.
QModelIndex ListBox::Impl::RowIndex(Where where) const {
  return Committed(where) ? ViewIndex(*model, where, 0) : QModelIndex();
}

QModelIndex ListBox::Impl::IndexOf(Where where, int column) const {
  const int viewColumn = ViewColumn(column);
  return viewColumn >= 0 && Committed(where) ? ViewIndex(*model, where, viewColumn) : QModelIndex();
}

// Undoes ViewIndex: id 5 and row 3 give block 4, child 3.
Where ListBox::Impl::FromIndex(const QModelIndex& index) const {
  if (index.internalId() == 0) return {index.row(), -1};
  return {static_cast<int>(index.internalId() - 1), index.row()};
}

// A row not yet flushed needs no signal, because the view reads its cells when the insert reaches
// it.
void ListBox::Impl::CellChanged(Where where, int column, int role) {
  if (!Committed(where)) return;
  const QModelIndex index = IndexOf(where, column);
  if (index.isValid()) Q_EMIT model->dataChanged(index, index, {role});
}

void ListBox::Impl::Add(const QString& text, bool folder) {
  Row row;
  // One string per column; all cells but the first start empty.
  row.cells = std::make_unique<QString[]>(static_cast<std::size_t>(columns));
  row.cells[0] = text;
  row.folder = folder;
  // Inside an expand handler the row becomes a child of that folder. Sizes and childRows are
  // updated between begin and end, so the model reports the new count when the insert ends.
  if (expanding >= 0 && expanding < static_cast<int>(blocks.size())) {
    if (folder) throw std::logic_error("a folder row cannot hold another folder row");
    Block& block = blocks[static_cast<std::size_t>(expanding)];
    const int child = static_cast<int>(block.children.size());
    model->BeginInsert(RowIndex({expanding, -1}), child, child);
    block.children.push_back(std::move(row));
    sizes.Add(expanding, 1);
    ++childRows;
    model->EndInsert();
    // For example, with blocks 0 and 1 childless, the first child of block 2 is row Before(2) + 0
    // + 1 = 3.
    lastIndex = RowNumber({expanding, child});
    return;
  }
  // Any other row goes to the end and waits for the queued flush.
  blocks.push_back(Block{std::move(row), {}});
  sizes.Append(1);
  lastIndex = Total() - 1;
  QueueFlush();
}

// Announces all blocks appended since the last flush as one range; with committed 10 and 25
// blocks, that is rows 10 to 24.
void ListBox::Impl::Flush() {
  const int count = static_cast<int>(blocks.size());
  if (committed >= count) return;
  model->BeginInsert({}, committed, count - 1);
  committed = count;
  model->EndInsert();
}

// Any number of Add calls in one pass of the event loop share a single flush. The timer's context
// is the model, so the flush is dropped if the model goes first.
void ListBox::Impl::QueueFlush() {
  if (flushQueued) return;
  flushQueued = true;
  QTimer::singleShot(0, model.get(), [this] {
    flushQueued = false;
    Flush();
  });
}

// While the handler runs, `expanding` points Add at this block. Restore puts back the outer value
// on any exit, a throw included.
bool ListBox::Impl::Expand(int block) {
  Row& row = blocks[static_cast<std::size_t>(block)].row;
  if (!row.folder || row.expanded) return false;
  row.expanded = true;
  const int outer = std::exchange(expanding, block);
  struct Restore {
    int& slot;
    int value;
    ~Restore() { slot = value; }
  } restore{expanding, outer};
  if (expandRow) expandRow(RowNumber({block, -1}));
  return true;
}

bool ListBox::Impl::Collapse(int block) {
  Block& entry = blocks[static_cast<std::size_t>(block)];
  if (!entry.row.expanded) return false;
  entry.row.expanded = false;
  const int count = static_cast<int>(entry.children.size());
  // An empty folder has nothing to remove from the view.
  if (count == 0) return true;
  // Qt moves the selection of a single-selection list to the folder when the selected row goes with it.
  const Where selected = SelectedWhere();
  const bool hadSelection = HasSelection();
  // Set only around the removal; the owner hears of a lost selection once, below.
  quiet = true;
  model->BeginRemove(RowIndex({block, -1}), 0, count - 1);
  entry.children.clear();
  sizes.Add(block, -count);
  childRows -= count;
  model->EndRemove();
  quiet = false;
  if (lastIndex >= Total()) lastIndex = Total() - 1;
  // The owner is told when the selection vanished, or when the selected row was one of the removed
  // children and the selection moved to the folder.
  if ((hadSelection && !HasSelection()) || (selected.block == block && selected.child >= 0)) RaiseChange();
  return true;
}

// Also drops the picture tables, so ids start again from 1 with entry 0 as none.
void ListBox::Impl::RemoveAll() {
  quiet = true;
  model->BeginReset();
  blocks.clear();
  sizes.Clear();
  childRows = 0;
  committed = 0;
  lastIndex = -1;
  expanding = -1;
  pixmaps.clear();
  pictures.assign(1, Picture{});
  pictureIds.clear();
  lastPicture = 0;
  model->EndReset();
  quiet = false;
  // Whatever was selected is gone: the owner hears of it, also when nothing was.
  RaiseChange();
}

// False once the view is gone.
bool ListBox::Impl::HasSelection() const { return view && view->selectionModel()->hasSelection(); }

Where ListBox::Impl::SelectedWhere() const {
  if (!view) return {-1, -1};
  const QModelIndexList selected = view->selectionModel()->selectedRows();
  return selected.isEmpty() ? Where{-1, -1} : FromIndex(selected.first());
}

// Guarded keeps an exception from the owner's handler out of the toolkit; its return value is
// unused here.
void ListBox::Impl::RaiseChange() {
  if (!change) return;
  Guarded(
      [&] {
        change();
        return true;
      },
      false);
}

}  // namespace platform
