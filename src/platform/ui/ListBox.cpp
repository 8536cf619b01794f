#include "platform/ui/ListBox.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <bit>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/Scheduler.h"
#include "platform/system/WorkspaceIcon.h"
#include "platform/ui/Application.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

constexpr int kMaxColumns = 32;
constexpr int kPictureSize = 16;

struct Row {
  std::vector<QString> cells;
  Picture picture;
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

[[noreturn]] void OutOfRange(const char* what, int value) {
  throw std::out_of_range(std::string("list ") + what + " out of range: " + std::to_string(value));
}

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

}  // namespace

class ListModel;
class CellDelegate;

struct ListBox::Impl {
  int columns = 1;
  QSize design;
  QPointer<QTreeView> view;
  std::unique_ptr<ListModel> model;
  CellDelegate* delegate = nullptr;

  std::vector<Block> blocks;
  BlockSizes sizes;
  int childRows = 0;
  int committed = 0;  // top-level rows the view has been told of
  bool flushQueued = false;
  int lastIndex = -1;
  int expanding = -1;  // the block whose expand event runs now
  bool quiet = false;  // the list's own edits report a lost selection once, afterwards

  QStringList headings;
  QString widths;
  QHash<QString, QPixmap> pixmaps;

  std::function<void(int)> expandRow;
  std::function<bool(Graphics&, int, int)> cellBackgroundPaint;
  std::function<void(int, int)> cellAction;
  std::function<void()> change;

  int Total() const { return static_cast<int>(blocks.size()) + childRows; }

  Where Locate(int row) const {
    if (row < 0 || row >= Total()) OutOfRange("row", row);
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
    if (column < 0 || column >= columns) OutOfRange("column", column);
  }

  bool Committed(Where where) const { return where.block < committed; }

  QModelIndex IndexOf(Where where, int column) const;
  Where FromIndex(const QModelIndex& index) const;
  void CellChanged(Where where, int column, int role);

  void Add(const QString& text, bool folder);
  void Flush();
  void QueueFlush();
  void Expand(int block);
  void Collapse(int block);
  void RemoveAll();

  bool HasSelection() const;
  Where SelectedWhere() const;
  void RaiseChange();
  bool PaintBackground(QPainter* painter, const QRect& rect, const QModelIndex& index);
  QPixmap PixmapFor(const Picture& picture);
  void ApplyWidths();
};

// The rows as the view sees them: top-level rows with their listed rows below as children. A child's
// internal id is its block + 1; a top-level row's is 0.
class ListModel : public QAbstractItemModel {
 public:
  explicit ListModel(ListBox::Impl& impl) : impl_(impl) {}

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (row < 0 || column < 0 || column >= impl_.columns) return {};
    if (!parent.isValid()) return row < impl_.committed ? createIndex(row, column, quintptr{0}) : QModelIndex();
    if (parent.internalId() != 0 || parent.column() != 0) return {};
    const Block& block = impl_.blocks[static_cast<std::size_t>(parent.row())];
    if (row >= static_cast<int>(block.children.size())) return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
  }

  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    if (!parent.isValid()) return impl_.committed;
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    return static_cast<int>(impl_.blocks[static_cast<std::size_t>(parent.row())].children.size());
  }

  int columnCount(const QModelIndex& = {}) const override { return impl_.columns; }

  bool hasChildren(const QModelIndex& parent = {}) const override {
    if (!parent.isValid()) return impl_.committed > 0;
    if (parent.internalId() != 0 || parent.column() != 0) return false;
    const Block& block = impl_.blocks[static_cast<std::size_t>(parent.row())];
    return block.row.folder || !block.children.empty();
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Row& row = impl_.RowAt(impl_.FromIndex(index));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if ((row.checkColumns >> index.column()) & 1u) flags |= Qt::ItemIsUserCheckable;
    if (!row.folder) flags |= Qt::ItemNeverHasChildren;
    return flags;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Row& row = impl_.RowAt(impl_.FromIndex(index));
    const int column = index.column();
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return row.cells[static_cast<std::size_t>(column)];
      case Qt::CheckStateRole:
        if (((row.checkColumns >> column) & 1u) == 0) return {};
        return ((row.checkedColumns >> column) & 1u) != 0 ? Qt::Checked : Qt::Unchecked;
      case Qt::DecorationRole: {
        if (column != 0 || row.picture.IsNull()) return {};
        const QPixmap pixmap = impl_.PixmapFor(row.picture);
        if (pixmap.isNull()) return {};
        return pixmap;
      }
      default:
        return {};
    }
  }

  // Only the view calls this, for the user's click on a check box.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    const Where where = impl_.FromIndex(index);
    Row& row = impl_.RowAt(where);
    const int column = index.column();
    if (((row.checkColumns >> column) & 1u) == 0) return false;
    const std::uint32_t bit = 1u << column;
    if (value.toInt() == Qt::Checked) {
      row.checkedColumns |= bit;
    } else {
      row.checkedColumns &= ~bit;
    }
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    if (impl_.cellAction) {
      const int number = impl_.RowNumber(where);
      Guarded(
          [&] {
            impl_.cellAction(number, column);
            return true;
          },
          false);
    }
    return true;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= impl_.headings.size()) return {};
    return impl_.headings[section];
  }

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

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem own(option);
    // The current row shows no frame of its own: the selection alone is marked, as the desktop the system
    // came from does.
    own.state &= ~QStyle::State_HasFocus;
    // A handler that drew the whole background takes the place of the list's, the highlight included.
    if (impl_.PaintBackground(painter, option.rect, index)) own.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, own, index);
  }

  QStyleOptionViewItem OptionFor(const QModelIndex& index, const QRect& rect, const QWidget* widget) const {
    QStyleOptionViewItem option;
    option.initFrom(widget);
    option.rect = rect;
    option.widget = widget;
    option.decorationSize = QSize(kPictureSize, kPictureSize);
    option.showDecorationSelected = true;
    initStyleOption(&option, index);
    return option;
  }

 private:
  ListBox::Impl& impl_;
};

namespace {

class TreeView : public QTreeView {
 public:
  TreeView(ListBox::Impl& impl, QWidget* parent) : QTreeView(parent), impl_(impl) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTreeView::resizeEvent(event);
    impl_.ApplyWidths();
  }

  // The room for the expand arrow belongs to column 0: its background is column 0's, and a selected row
  // is marked across its whole width.
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
    if (selectionModel()->isSelected(index)) {
      const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
      painter->fillRect(rect, palette().brush(group, QPalette::Highlight));
    } else {
      impl_.PaintBackground(painter, rect, index.siblingAtColumn(0));
    }
    QTreeView::drawBranches(painter, rect, index);
  }

 private:
  ListBox::Impl& impl_;
};

}  // namespace

QModelIndex ListBox::Impl::IndexOf(Where where, int column) const {
  if (!Committed(where)) return {};
  if (where.child < 0) return model->Make(where.block, column, 0);
  return model->Make(where.child, column, static_cast<quintptr>(where.block) + 1);
}

Where ListBox::Impl::FromIndex(const QModelIndex& index) const {
  if (index.internalId() == 0) return {index.row(), -1};
  return {static_cast<int>(index.internalId() - 1), index.row()};
}

void ListBox::Impl::CellChanged(Where where, int column, int role) {
  if (!Committed(where)) return;
  const QModelIndex index = IndexOf(where, column);
  Q_EMIT model->dataChanged(index, index, {role});
}

void ListBox::Impl::Add(const QString& text, bool folder) {
  Row row;
  row.cells.resize(static_cast<std::size_t>(columns));
  row.cells[0] = text;
  row.folder = folder;
  if (expanding >= 0 && expanding < static_cast<int>(blocks.size())) {
    if (folder) throw std::logic_error("a folder row cannot hold another folder row");
    Block& block = blocks[static_cast<std::size_t>(expanding)];
    const int child = static_cast<int>(block.children.size());
    model->BeginInsert(IndexOf({expanding, -1}, 0), child, child);
    block.children.push_back(std::move(row));
    sizes.Add(expanding, 1);
    ++childRows;
    model->EndInsert();
    lastIndex = RowNumber({expanding, child});
    return;
  }
  blocks.push_back(Block{std::move(row), {}});
  sizes.Append(1);
  lastIndex = Total() - 1;
  QueueFlush();
}

void ListBox::Impl::Flush() {
  const int count = static_cast<int>(blocks.size());
  if (committed >= count) return;
  model->BeginInsert({}, committed, count - 1);
  committed = count;
  model->EndInsert();
}

void ListBox::Impl::QueueFlush() {
  if (flushQueued) return;
  flushQueued = true;
  QTimer::singleShot(0, model.get(), [this] {
    flushQueued = false;
    Flush();
  });
}

void ListBox::Impl::Expand(int block) {
  Row& row = blocks[static_cast<std::size_t>(block)].row;
  if (!row.folder || row.expanded) return;
  row.expanded = true;
  const int outer = std::exchange(expanding, block);
  struct Restore {
    int& slot;
    int value;
    ~Restore() { slot = value; }
  } restore{expanding, outer};
  if (expandRow) expandRow(RowNumber({block, -1}));
}

void ListBox::Impl::Collapse(int block) {
  Block& entry = blocks[static_cast<std::size_t>(block)];
  if (!entry.row.expanded) return;
  entry.row.expanded = false;
  const int count = static_cast<int>(entry.children.size());
  if (count == 0) return;
  // Qt moves the selection of a single-selection list to the folder when the selected row goes with it.
  const Where selected = SelectedWhere();
  const bool hadSelection = HasSelection();
  quiet = true;
  model->BeginRemove(IndexOf({block, -1}, 0), 0, count - 1);
  entry.children.clear();
  sizes.Add(block, -count);
  childRows -= count;
  model->EndRemove();
  quiet = false;
  if (lastIndex >= Total()) lastIndex = Total() - 1;
  if ((hadSelection && !HasSelection()) || (selected.block == block && selected.child >= 0)) RaiseChange();
}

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
  model->EndReset();
  quiet = false;
  // Whatever was selected is gone: the owner hears of it, also when nothing was.
  RaiseChange();
}

bool ListBox::Impl::HasSelection() const { return view && view->selectionModel()->hasSelection(); }

Where ListBox::Impl::SelectedWhere() const {
  if (!view) return {-1, -1};
  const QModelIndexList selected = view->selectionModel()->selectedRows();
  return selected.isEmpty() ? Where{-1, -1} : FromIndex(selected.first());
}

void ListBox::Impl::RaiseChange() {
  if (!change) return;
  Guarded(
      [&] {
        change();
        return true;
      },
      false);
}

bool ListBox::Impl::PaintBackground(QPainter* painter, const QRect& rect, const QModelIndex& index) {
  if (!cellBackgroundPaint || !index.isValid()) return false;
  const int row = RowNumber(FromIndex(index));
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  Graphics graphics(*painter, rect);
  const bool drewAll = Guarded([&] { return cellBackgroundPaint(graphics, row, index.column()); }, false);
  painter->restore();
  return drewAll;
}

QPixmap ListBox::Impl::PixmapFor(const Picture& picture) {
  const QString key = picture.themeIconName + QChar(u'\n') + QString::number(picture.image.cacheKey());
  const auto found = pixmaps.constFind(key);
  if (found != pixmaps.constEnd()) return *found;
  const QPixmap pixmap = QPixmap::fromImage(RenderPicture(picture, kPictureSize));
  pixmaps.insert(key, pixmap);
  return pixmap;
}

void ListBox::Impl::ApplyWidths() {
  if (!view) return;
  QHeaderView* header = view->header();
  const QStringList parts = widths.split(QLatin1Char(','));
  const int available = view->viewport()->width();
  std::vector<int> fixed(static_cast<std::size_t>(columns), -1);  // -1: a share of what is left
  int used = 0;
  int shares = 0;
  for (int column = 0; column < columns; ++column) {
    const QString part = column < parts.size() ? parts[column].trimmed() : QString();
    bool ok = false;
    int width = -1;
    if (part.endsWith(QLatin1Char('%'))) {
      const double percent = part.chopped(1).toDouble(&ok);
      if (ok) width = static_cast<int>(available * percent / 100.0);
    } else if (!part.isEmpty() && part != QLatin1String("*")) {
      width = part.toInt(&ok);
      if (!ok) width = -1;
    }
    if (width >= 0) {
      fixed[static_cast<std::size_t>(column)] = width;
      used += width;
    } else {
      ++shares;
    }
  }
  const int left = std::max(0, available - used);
  int shared = 0;
  for (int column = 0; column < columns; ++column) {
    int width = fixed[static_cast<std::size_t>(column)];
    if (width < 0) {
      ++shared;
      // The last sharing column takes what the division leaves over.
      width = shared == shares ? left - (left / shares) * (shares - 1) : left / shares;
    }
    header->setSectionHidden(column, width == 0);
    if (width > 0) header->resizeSection(column, width);
  }
}

ListBox::ListBox(Window& window, int left, int top, int width, int height, int columnCount)
    : impl_(std::make_unique<Impl>()) {
  AssertMainThread("ListBox");
  if (columnCount < 1 || columnCount > kMaxColumns) OutOfRange("column count", columnCount);
  impl_->columns = columnCount;
  impl_->design = QSize(window.Width(), window.Height());
  impl_->model = std::make_unique<ListModel>(*impl_);
  auto* view = new TreeView(*impl_, window.Content());
  impl_->view = view;
  impl_->delegate = new CellDelegate(*impl_, view);
  view->setItemDelegate(impl_->delegate);
  view->setModel(impl_->model.get());
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setUniformRowHeights(true);
  view->setRootIsDecorated(true);
  view->setAnimated(false);
  view->setIconSize(QSize(kPictureSize, kPictureSize));
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setFont(QApplication::font());
  view->header()->setStretchLastSection(false);
  view->header()->setSectionsMovable(false);
  view->header()->setSectionResizeMode(QHeaderView::Interactive);
  view->setGeometry(left, top, width, height);

  Impl* impl = impl_.get();
  QObject::connect(view, &QTreeView::expanded, view, [impl](const QModelIndex& index) {
    if (!index.isValid() || index.internalId() != 0) return;
    Guarded(
        [&] {
          impl->Expand(index.row());
          return true;
        },
        false);
  });
  QObject::connect(view, &QTreeView::collapsed, view, [impl](const QModelIndex& index) {
    if (!index.isValid() || index.internalId() != 0) return;
    impl->Collapse(index.row());
  });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [impl] {
    if (!impl->quiet) impl->RaiseChange();
  });
  view->show();
}

ListBox::~ListBox() {
  delete impl_->view.data();
  impl_->model.reset();
}

int ListBox::ColumnCount() const { return impl_->columns; }

void ListBox::SetHeadings(const QStringList& headings) {
  AssertMainThread("ListBox::SetHeadings");
  impl_->headings = headings;
  Q_EMIT impl_->model->headerDataChanged(Qt::Horizontal, 0, impl_->columns - 1);
}

void ListBox::SetColumnWidths(const QString& widths) {
  AssertMainThread("ListBox::SetColumnWidths");
  impl_->widths = widths;
  impl_->ApplyWidths();
}

QString ListBox::ColumnWidths() const { return impl_->widths; }

int ListBox::ColumnWidth(int column) const {
  impl_->CheckColumn(column);
  const QHeaderView* header = impl_->view->header();
  return header->isSectionHidden(column) ? 0 : header->sectionSize(column);
}

void ListBox::SetHeaderVisible(bool visible) {
  AssertMainThread("ListBox::SetHeaderVisible");
  impl_->view->setHeaderHidden(!visible);
}

void ListBox::SetFontSize(double points) {
  AssertMainThread("ListBox::SetFontSize");
  QFont font = impl_->view->font();
  font.setPixelSize(std::max(1, qRound(points)));
  impl_->view->setFont(font);
}

void ListBox::LockEdges(LockedEdges edges) { platform::LockEdges(impl_->view, impl_->design, edges); }

int ListBox::ListCount() const {
  AssertMainThread("ListBox::ListCount");
  return impl_->Total();
}

int ListBox::LastIndex() const {
  AssertMainThread("ListBox::LastIndex");
  return impl_->lastIndex;
}

void ListBox::AddRow(const QString& text) {
  AssertMainThread("ListBox::AddRow");
  impl_->Add(text, false);
}

void ListBox::AddFolder(const QString& text) {
  AssertMainThread("ListBox::AddFolder");
  impl_->Add(text, true);
}

void ListBox::RemoveAllRows() {
  AssertMainThread("ListBox::RemoveAllRows");
  impl_->RemoveAll();
}

bool ListBox::RowIsFolder(int row) const {
  AssertMainThread("ListBox::RowIsFolder");
  return impl_->RowAt(impl_->Locate(row)).folder;
}

bool ListBox::Expanded(int row) const {
  AssertMainThread("ListBox::Expanded");
  return impl_->RowAt(impl_->Locate(row)).expanded;
}

void ListBox::SetExpanded(int row, bool expanded) {
  AssertMainThread("ListBox::SetExpanded");
  const Where where = impl_->Locate(row);
  if (where.child >= 0) return;
  impl_->Flush();
  if (expanded) {
    impl_->Expand(where.block);
  } else {
    impl_->Collapse(where.block);
  }
  // The view follows; its signal finds the row in the state it asks for and does nothing more.
  if (!impl_->view) return;
  const QModelIndex index = impl_->IndexOf(where, 0);
  if (!index.isValid()) return;
  if (impl_->RowAt(where).expanded) {
    impl_->view->expand(index);
  } else {
    impl_->view->collapse(index);
  }
}

QString ListBox::Cell(int row, int column) const {
  AssertMainThread("ListBox::Cell");
  const Where where = impl_->Locate(row);
  impl_->CheckColumn(column);
  return impl_->RowAt(where).cells[static_cast<std::size_t>(column)];
}

void ListBox::SetCell(int row, int column, const QString& text) {
  AssertMainThread("ListBox::SetCell");
  const Where where = impl_->Locate(row);
  impl_->CheckColumn(column);
  impl_->RowAt(where).cells[static_cast<std::size_t>(column)] = text;
  impl_->CellChanged(where, column, Qt::DisplayRole);
}

int ListBox::CellType(int row, int column) const {
  AssertMainThread("ListBox::CellType");
  const Where where = impl_->Locate(row);
  impl_->CheckColumn(column);
  return ((impl_->RowAt(where).checkColumns >> column) & 1u) != 0 ? kCheckBoxCellType : kDefaultCellType;
}

void ListBox::SetCellType(int row, int column, int type) {
  AssertMainThread("ListBox::SetCellType");
  const Where where = impl_->Locate(row);
  impl_->CheckColumn(column);
  Row& target = impl_->RowAt(where);
  const std::uint32_t bit = 1u << column;
  if (type == kCheckBoxCellType) {
    target.checkColumns |= bit;
  } else {
    target.checkColumns &= ~bit;
  }
  impl_->CellChanged(where, column, Qt::CheckStateRole);
}

bool ListBox::CellCheck(int row, int column) const {
  AssertMainThread("ListBox::CellCheck");
  const Where where = impl_->Locate(row);
  impl_->CheckColumn(column);
  return ((impl_->RowAt(where).checkedColumns >> column) & 1u) != 0;
}

void ListBox::SetCellCheck(int row, int column, bool checked) {
  AssertMainThread("ListBox::SetCellCheck");
  const Where where = impl_->Locate(row);
  impl_->CheckColumn(column);
  Row& target = impl_->RowAt(where);
  const std::uint32_t bit = 1u << column;
  if (checked) {
    target.checkedColumns |= bit;
  } else {
    target.checkedColumns &= ~bit;
  }
  impl_->CellChanged(where, column, Qt::CheckStateRole);
}

Picture ListBox::RowPicture(int row) const {
  AssertMainThread("ListBox::RowPicture");
  return impl_->RowAt(impl_->Locate(row)).picture;
}

void ListBox::SetRowPicture(int row, const Picture& picture) {
  AssertMainThread("ListBox::SetRowPicture");
  const Where where = impl_->Locate(row);
  impl_->RowAt(where).picture = picture;
  impl_->CellChanged(where, 0, Qt::DecorationRole);
}

int ListBox::ListIndex() const {
  AssertMainThread("ListBox::ListIndex");
  if (!impl_->view) return -1;
  const Where selected = impl_->SelectedWhere();
  return selected.block < 0 ? -1 : impl_->RowNumber(selected);
}

void ListBox::SetListIndex(int row) {
  AssertMainThread("ListBox::SetListIndex");
  if (!impl_->view) return;
  QItemSelectionModel* selection = impl_->view->selectionModel();
  if (row < 0) {
    selection->clearSelection();
    return;
  }
  const Where where = impl_->Locate(row);
  impl_->Flush();
  const QModelIndex index = impl_->IndexOf(where, 0);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListBox::OnExpandRow(std::function<void(int)> handler) { impl_->expandRow = std::move(handler); }
void ListBox::OnCellBackgroundPaint(std::function<bool(Graphics&, int, int)> handler) {
  impl_->cellBackgroundPaint = std::move(handler);
}
void ListBox::OnCellAction(std::function<void(int, int)> handler) { impl_->cellAction = std::move(handler); }
void ListBox::OnChange(std::function<void()> handler) { impl_->change = std::move(handler); }

QTreeView* ListBox::NativeHandle() const { return impl_->view; }
QAbstractItemModel* ListBox::Model() const { return impl_->model.get(); }

void ListBox::FlushPendingRows() {
  AssertMainThread("ListBox::FlushPendingRows");
  impl_->Flush();
}

QRect ListBox::CellRect(int row, int column) const {
  const Where where = impl_->Locate(row);
  impl_->CheckColumn(column);
  if (!impl_->view) return {};
  const QModelIndex index = impl_->IndexOf(where, column);
  return index.isValid() ? impl_->view->visualRect(index) : QRect();
}

QRect ListBox::CheckBoxRect(int row, int column) const {
  const QRect cell = CellRect(row, column);
  if (cell.isEmpty()) return {};
  const QModelIndex index = impl_->IndexOf(impl_->Locate(row), column);
  const QStyleOptionViewItem option = impl_->delegate->OptionFor(index, cell, impl_->view);
  const QStyle* style = impl_->view->style();
  return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, impl_->view);
}

}  // namespace platform
