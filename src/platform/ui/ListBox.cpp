#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "platform/ui/ListBoxParts.h"
#include "platform/ui/Window.h"

namespace platform {

using listbox::CellDelegate;
using listbox::Guarded;
using listbox::kMaxColumns;
using listbox::kPictureSize;
using listbox::ListModel;
using listbox::OutOfRange;
using listbox::Row;
using listbox::Where;

using listbox::TreeView;

void TreeView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  impl_.ApplyWidths();
}

// The room for the expand arrow belongs to the first column: its background is that column's, and a
// selected row is marked across its whole width.
void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  if (selectionModel()->isSelected(index)) {
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter->fillRect(rect, palette().brush(group, QPalette::Highlight));
  } else {
    impl_.PaintBackground(painter, rect, index.siblingAtColumn(0));
  }
  QTreeView::drawBranches(painter, rect, index);
}

// The keyboard's place in the list is shown from the moment the list has the focus, not only after the first
// arrow key: the selected row, else the first one, becomes current (without being selected), and its frame
// is drawn. A click makes the row it hits current itself.
//
// A screen reader hears it too. Qt tells it that the list has the focus only after this handler, and a reader
// speaks the last focus it is told, so the current row is told once that notice is out: else arriving in the
// list says "tree" and nothing of the row the keys will act on.
void TreeView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  if (event->reason() != Qt::MouseFocusReason) MarkCurrentRow();
  if (QAccessible::isActive()) {
    QMetaObject::invokeMethod(
        this, [this] { TellCurrentCellFocused(*this); }, Qt::QueuedConnection);
  }
}

// The focus may come to the list while it is empty, as when a run started from the keyboard takes it. The row
// is marked once the handler that adds the rows has returned: while a row is current, Qt seeks it among the
// shown rows at every change, which would make filling a long list grow with the square of its rows.
void TreeView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QTreeView::rowsInserted(parent, start, end);
  if (!hasFocus() || markQueued_ || currentIndex().isValid()) return;
  markQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        markQueued_ = false;
        if (hasFocus()) MarkCurrentRow();
      },
      Qt::QueuedConnection);
}

void TreeView::MarkCurrentRow() {
  if (currentIndex().isValid() || model() == nullptr) return;
  QModelIndex row = selectionModel()->selectedRows().value(0);
  if (!row.isValid()) row = model()->index(0, 0);
  if (row.isValid()) selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
}

namespace {

// A column's width as the owner gives it: points, a percentage of the list's width, or ("*" or anything
// else) a share of what those leave.
struct GivenWidth {
  enum class Kind { Share, Points, Percent };
  Kind kind = Kind::Share;
  double value = 0;

  static GivenWidth Parse(const QString& part) {
    bool ok = false;
    if (part.endsWith(QLatin1Char('%'))) {
      const double percent = part.chopped(1).toDouble(&ok);
      if (ok && percent >= 0) return {Kind::Percent, percent};
    } else if (!part.isEmpty() && part != QLatin1String("*")) {
      const int points = part.toInt(&ok);
      if (ok && points >= 0) return {Kind::Points, static_cast<double>(points)};
    }
    return {};
  }

  // A column is left out of the view only when its width is given as 0; one that a narrow window squeezes
  // to nothing stays.
  bool Hides() const { return kind != Kind::Share && value == 0; }
  // In pixels of the list's width; -1 for a share.
  int Pixels(int available) const {
    if (kind == Kind::Percent) return static_cast<int>(available * value / 100.0);
    return kind == Kind::Points ? static_cast<int>(value) : -1;
  }
};

}  // namespace

void ListBox::Impl::ApplyWidths() {
  const QStringList parts = widths.split(QLatin1Char(','));
  std::vector<GivenWidth> given;
  std::vector<int> wanted;
  for (int column = 0; column < columns; ++column) {
    given.push_back(GivenWidth::Parse(column < parts.size() ? parts[column].trimmed() : QString()));
    if (!given.back().Hides()) wanted.push_back(column);
  }
  if (wanted.empty()) wanted.push_back(0);
  if (wanted != shown) ShowColumns(std::move(wanted));
  if (!view) return;

  QHeaderView* header = view->header();
  const int available = view->viewport()->width();
  std::vector<int> fixed(shown.size(), -1);
  int used = 0;
  int shares = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const int width = given[static_cast<std::size_t>(shown[i])].Pixels(available);
    if (width >= 0) {
      fixed[i] = width;
      used += width;
    } else {
      ++shares;
    }
  }
  const int left = std::max(0, available - used);
  int shared = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    int width = fixed[i];
    if (width < 0) {
      ++shared;
      // The last sharing column takes what the division leaves over.
      width = shared == shares ? left - (left / shares) * (shares - 1) : left / shares;
    }
    header->resizeSection(static_cast<int>(i), std::max(width, 1));
  }
}

void ListBox::Impl::ShowColumns(std::vector<int> wanted) {
  // The view forgets its rows' state when its columns change: what it showed expanded and selected is
  // given back, quietly, since for the owner nothing changed.
  const Where selected = SelectedWhere();
  quiet = true;
  model->BeginReset();
  shown = std::move(wanted);
  model->EndReset();
  if (view) {
    for (int block = 0; block < committed; ++block) {
      if (blocks[static_cast<std::size_t>(block)].row.expanded) view->expand(RowIndex({block, -1}));
    }
    if (selected.block >= 0) {
      view->selectionModel()->setCurrentIndex(RowIndex(selected),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  }
  quiet = false;
}

ListBox::ListBox(Window& window, int left, int top, int width, int height, int columnCount)
    : impl_(std::make_unique<Impl>()) {
  AssertMainThread("ListBox");
  if (columnCount < 1 || columnCount > kMaxColumns) OutOfRange("column count", columnCount);
  impl_->columns = columnCount;
  for (int column = 0; column < columnCount; ++column) impl_->shown.push_back(column);
  impl_->design = QSize(window.Width(), window.Height());
  impl_->model = std::make_unique<ListModel>(*impl_);
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(&listbox::AccessibleFactory);
    return true;
  }();
  (void)accessibleInstalled;
  auto* view = new TreeView(*impl_, window.Content());
  impl_->view = view;
  impl_->delegate = new CellDelegate(*impl_, view);
  view->setItemDelegate(impl_->delegate);
  view->setModel(impl_->model.get());
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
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
  // The view's signals come from the user (a key, a click on the branch); the program's own SetExpanded has
  // changed the group before the view follows, so only the user's change is told.
  QObject::connect(view, &QTreeView::expanded, view, [impl, view](const QModelIndex& index) {
    if (!index.isValid() || index.internalId() != 0) return;
    if (Guarded([&] { return impl->Expand(index.row()); }, false)) listbox::TellExpandedChanged(*view, index);
  });
  QObject::connect(view, &QTreeView::collapsed, view, [impl, view](const QModelIndex& index) {
    if (!index.isValid() || index.internalId() != 0) return;
    if (impl->Collapse(index.row())) listbox::TellExpandedChanged(*view, index);
  });
  QObject::connect(impl_->model.get(), &QAbstractItemModel::dataChanged, view,
                   [view](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                     if (!QAccessible::isActive() || !roles.contains(Qt::CheckStateRole)) return;
                     for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                       for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
                         listbox::TellCheckChanged(*view, topLeft.siblingAtColumn(column).siblingAtRow(row));
                       }
                     }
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
  Q_EMIT impl_->model->headerDataChanged(Qt::Horizontal, 0, static_cast<int>(impl_->shown.size()) - 1);
}

void ListBox::SetColumnWidths(const QString& widths) {
  AssertMainThread("ListBox::SetColumnWidths");
  impl_->widths = widths;
  impl_->ApplyWidths();
}

QString ListBox::ColumnWidths() const { return impl_->widths; }

int ListBox::ColumnWidth(int column) const {
  impl_->CheckColumn(column);
  const int shown = impl_->ViewColumn(column);
  return shown < 0 ? 0 : impl_->view->header()->sectionSize(shown);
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
  const QModelIndex index = impl_->RowIndex(where);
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
  return impl_->pictures[impl_->RowAt(impl_->Locate(row)).picture];
}

void ListBox::SetRowPicture(int row, const Picture& picture) {
  AssertMainThread("ListBox::SetRowPicture");
  const Where where = impl_->Locate(row);
  impl_->RowAt(where).picture = impl_->PictureId(picture);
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
  const QModelIndex index = impl_->RowIndex(where);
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
