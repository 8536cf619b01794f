#pragma once

// The parts of the list control that its files share: the row store (ListBoxRows.cpp), the model through
// which the view reads it (ListBoxModel.cpp), and the view with the control's own calls (ListBox.cpp).

#include <QAbstractItemModel>
#include <QAccessible>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <bit>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"
#include "platform/ui/ListBox.h"

namespace platform {
namespace listbox {

constexpr int kMaxColumns = 32;
constexpr int kPictureSize = 16;

// A list may hold hundreds of thousands of rows: a row keeps its cells in one block of their own and names
// its picture by its place in the list's table of pictures, which the rows of one icon share.
struct Row {
  std::unique_ptr<QString[]> cells;
  std::uint32_t picture = 0;       // 0: none
  std::uint32_t checkColumns = 0;  // columns whose cell type is the check box
  std::uint32_t checkedColumns = 0;
  bool folder = false;
  bool expanded = false;
};

// A row at the top level of the list and, while it is an expanded folder, the rows listed below it.
struct Block {
  Row row;
  std::vector<Row> children;
};

// The number of rows of each block in a Fenwick tree: a row number finds its block in logarithmic time
// however many folders are expanded, and appending a block or resizing one costs as little.
class BlockSizes {
 public:
  void Clear() { tree_.assign(1, 0); }
  int Count() const { return static_cast<int>(tree_.size()) - 1; }

  void Append(int size) {
    const int i = Count() + 1;
    tree_.push_back(size + Prefix(i - 1) - Prefix(i - LowBit(i)));
  }

  void Add(int block, int delta) {
    for (int i = block + 1; i <= Count(); i += LowBit(i)) tree_[static_cast<std::size_t>(i)] += delta;
  }

  // The rows of the blocks before this one.
  int Before(int block) const { return Prefix(block); }

  // The block that holds the row, and the row's place in it (0 is the block's own row).
  std::pair<int, int> Find(int row) const {
    int block = 0;
    int rest = row;
    const int count = Count();
    for (int step = count > 0 ? static_cast<int>(std::bit_floor(static_cast<unsigned>(count))) : 0; step > 0;
         step >>= 1) {
      const int next = block + step;
      if (next <= count && tree_[static_cast<std::size_t>(next)] <= rest) {
        block = next;
        rest -= tree_[static_cast<std::size_t>(next)];
      }
    }
    return {block, rest};
  }

 private:
  static int LowBit(int i) { return i & -i; }
  int Prefix(int n) const {
    int sum = 0;
    for (int i = n; i > 0; i -= LowBit(i)) sum += tree_[static_cast<std::size_t>(i)];
    return sum;
  }

  std::vector<int> tree_{0};
};

// Where a row stands: its block, and its place among the block's rows below the folder (-1: the block's
// own row).
struct Where {
  int block = 0;
  int child = -1;
};

[[noreturn]] void OutOfRange(const char* what, int value);

// An error that escapes a handler called from the view is shown once the view's own work is done; it
// must not unwind through the toolkit.
template <typename Fn>
auto Guarded(Fn&& fn, decltype(fn()) fallback) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::exception& error) {
    RunOnMain([message = QString::fromUtf8(error.what())] { Application::ReportUnhandledError(message); });
  }
  return fallback;
}

class ListModel;
class CellDelegate;

// The view keeps its owner at hand, so what reads the list through the view (drawing, assistive
// technology) reaches the rows without a second registry.
class TreeView : public QTreeView {
 public:
  TreeView(ListBox::Impl& impl, QWidget* parent) : QTreeView(parent), impl_(impl) {}
  ListBox::Impl& Owner() const { return impl_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void focusInEvent(QFocusEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;

 private:
  void MarkCurrentRow();

  ListBox::Impl& impl_;
  bool markQueued_ = false;
};

// Assistive technology reads the list as a tree table of the columns on screen; a cell with a check box
// says whether it is checked and toggles its check as a click does.
QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);
// Tells assistive technology that the cell's check changed, however it changed.
void TellCheckChanged(TreeView& view, const QModelIndex& index);
// Tells assistive technology that the user opened or closed the group of the row.
void TellExpandedChanged(TreeView& view, const QModelIndex& index);
// Tells assistive technology that the focus is on the current row's cell, while the list has the focus.
void TellCurrentCellFocused(TreeView& view);

}  // namespace listbox

struct ListBox::Impl {
  using Row = listbox::Row;
  using Block = listbox::Block;
  using Where = listbox::Where;

  int columns = 1;
  QSize design;
  QPointer<QTreeView> view;
  std::unique_ptr<listbox::ListModel> model;
  listbox::CellDelegate* delegate = nullptr;

  // A deque: a growing list never copies its rows to a larger block.
  std::deque<Block> blocks;
  listbox::BlockSizes sizes;
  int childRows = 0;
  int committed = 0;  // top-level rows the view has been told of
  bool flushQueued = false;
  int lastIndex = -1;
  int expanding = -1;  // the block whose expand event runs now
  bool quiet = false;  // the list's own edits report a lost selection once, afterwards

  QStringList headings;
  QString widths;
  // The columns the view shows, in order: a column of width 0 is not in the view's model at all, so
  // neither the header nor assistive technology offers its cells. The cells keep their texts here.
  std::vector<int> shown;
  QHash<QString, QPixmap> pixmaps;
  std::vector<Picture> pictures{Picture{}};  // the rows' pictures; 0 is none
  QHash<QString, std::uint32_t> pictureIds;
  std::uint32_t lastPicture = 0;

  std::function<void(int)> expandRow;
  std::function<bool(Graphics&, int, int)> cellBackgroundPaint;
  std::function<void(int, int)> cellAction;
  std::function<void()> change;

  int Total() const { return static_cast<int>(blocks.size()) + childRows; }

  Where Locate(int row) const {
    if (row < 0 || row >= Total()) listbox::OutOfRange("row", row);
    if (childRows == 0) return {row, -1};
    const auto [block, offset] = sizes.Find(row);
    return {block, offset - 1};
  }

  int RowNumber(Where where) const {
    const int start = childRows == 0 ? where.block : sizes.Before(where.block);
    return start + where.child + 1;
  }

  Row& RowAt(Where where) {
    Block& block = blocks[static_cast<std::size_t>(where.block)];
    return where.child < 0 ? block.row : block.children[static_cast<std::size_t>(where.child)];
  }
  const Row& RowAt(Where where) const { return const_cast<Impl*>(this)->RowAt(where); }

  void CheckColumn(int column) const {
    if (column < 0 || column >= columns) listbox::OutOfRange("column", column);
  }

  bool Committed(Where where) const { return where.block < committed; }

  // The view's column of a list column; -1 when it is not shown.
  int ViewColumn(int column) const;
  int ListColumn(int viewColumn) const { return shown[static_cast<std::size_t>(viewColumn)]; }
  // The row itself (its first column on screen), as the view's tree knows it.
  QModelIndex RowIndex(Where where) const;
  // The row's cell of a list column; invalid while the column is not shown.
  QModelIndex IndexOf(Where where, int column) const;
  // The rows the view has been told of, top to bottom.
  int ViewRows() const { return childRows == 0 ? committed : sizes.Before(committed); }
  Where FromIndex(const QModelIndex& index) const;
  void CellChanged(Where where, int column, int role);

  void Add(const QString& text, bool folder);
  void Flush();
  void QueueFlush();
  // Each answers whether the group changed: false when it already was as asked.
  bool Expand(int block);
  bool Collapse(int block);
  void RemoveAll();

  bool HasSelection() const;
  Where SelectedWhere() const;
  void RaiseChange();
  bool PaintBackground(QPainter* painter, const QRect& rect, const QModelIndex& index);
  QPixmap PixmapFor(const Picture& picture);
  std::uint32_t PictureId(const Picture& picture);
  void ApplyWidths();
  void ShowColumns(std::vector<int> wanted);
};

// The rows as the view sees them: top-level rows with their listed rows below as children. A child's
namespace listbox {

// The rows as the view sees them: top-level rows with their listed rows below as children. A child's
// internal id is its block + 1; a top-level row's is 0.
class ListModel : public QAbstractItemModel {
 public:
  explicit ListModel(ListBox::Impl& impl) : impl_(impl) {}

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Only the view calls this, for the user's click on a check box.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QModelIndex Make(int row, int column, quintptr id) const { return createIndex(row, column, id); }
  void BeginInsert(const QModelIndex& parent, int first, int last) { beginInsertRows(parent, first, last); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(const QModelIndex& parent, int first, int last) { beginRemoveRows(parent, first, last); }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

 private:
  ListBox::Impl& impl_;
};

class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(ListBox::Impl& impl, QObject* parent) : QStyledItemDelegate(parent), impl_(impl) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QStyleOptionViewItem OptionFor(const QModelIndex& index, const QRect& rect, const QWidget* widget) const;

 private:
  ListBox::Impl& impl_;
};

}  // namespace listbox
}  // namespace platform
