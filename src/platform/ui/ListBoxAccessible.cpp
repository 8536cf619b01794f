#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>

#include "platform/ui/AccessibleStates.h"
#include "platform/ui/LeafAccessible.h"
#include "platform/ui/ListBoxParts.h"

// The list as assistive technology reads it: a tree table whose children are the header's cells and then
// the cells of every row on screen, row by row, over the columns the view shows. The view numbers the
// children of its own focus and selection notices the same way, so both meet on one cell.
//
// Qt's own reading of a tree view offers a cell's check only as a "checked" state and its one action
// changes the selection, so a screen reader could neither tell an unchecked item from a row without a
// check box nor uncheck one. Here a cell with a check box says it is checkable and checked or not, and
// its toggle action goes the way of a click, so the owner's handler runs as it does for the mouse.

namespace platform {
namespace listbox {

namespace {

using Impl = ListBox::Impl;

// The name of a cell's check action. Screen readers take a table cell for a check box only when it offers
// an action of exactly this name, lower case (Orca does), and Qt hands AT-SPI its own "Toggle" unchanged.
const QString& CheckAction() {
  static const QString name = QStringLiteral("toggle");
  return name;
}

class HeaderCell : public LeafAccessible {
 public:
  HeaderCell(TreeView* view, int section) : view_(view), section_(section) {}

  bool isValid() const override {
    return view_ && !view_->isHeaderHidden() && section_ < view_->model()->columnCount();
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !isValid()) return {};
    return view_->model()->headerData(section_, Qt::Horizontal, Qt::DisplayRole).toString();
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) state.invisible = true;
    return state;
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QHeaderView* header = view_->header();
    const QPoint origin = header->mapToGlobal(QPoint(header->sectionViewportPosition(section_), 0));
    return QRect(origin, QSize(header->sectionSize(section_), header->height()));
  }

  int Section() const { return section_; }

 private:
  QPointer<TreeView> view_;
  int section_;
};

class Cell : public LeafAccessible, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
 public:
  Cell(TreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

  bool isValid() const override { return view_ && index_.isValid(); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessible::Role role() const override { return QAccessible::TreeItem; }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !isValid()) return {};
    return index_.data(Qt::DisplayRole).toString();
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect area = view_->visualRect(index_);
    return QRect(view_->viewport()->mapToGlobal(area.topLeft()), area.size());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invisible = true;
      return state;
    }
    if (!view_->viewport()->rect().intersects(view_->visualRect(index_))) state.offscreen = true;
    const QItemSelectionModel* selection = view_->selectionModel();
    state.selectable = true;
    state.focusable = true;
    state.selected = selection->isSelected(index_);
    state.focused = view_->hasFocus() && selection->currentIndex() == index_;
    if (Checkable()) {
      state.checkable = true;
      state.checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    if (index_.column() == 0 && view_->model()->hasChildren(index_)) {
      state.expandable = true;
      state.expanded = view_->isExpanded(index_);
      state.collapsed = !state.expanded;
    }
    return state;
  }

  // The cell's place in the table, and its header.
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  int columnIndex() const override { return isValid() ? index_.column() : -1; }
  int rowIndex() const override { return isValid() ? RowOf(view_->Owner(), index_) : -1; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QAccessibleInterface* list = parent();
    if (list == nullptr || !isValid() || view_->isHeaderHidden()) return {};
    QAccessibleInterface* header = list->child(index_.column());
    return header != nullptr ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
  }
  bool isSelected() const override { return isValid() && view_->selectionModel()->isSelected(index_); }
  QAccessibleInterface* table() const override { return parent(); }

  // A cell with a check box toggles it; every cell can be made the current row, as a click on its text
  // makes it.
  QStringList actionNames() const override {
    if (!isValid()) return {};
    QStringList names;
    if (Checkable()) names << CheckAction();
    names << setFocusAction();
    return names;
  }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == CheckAction() && Checkable()) return {QStringLiteral("Space")};
    return {};
  }

  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == CheckAction() && Checkable()) {
      const bool checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      // The view's own way for a click on the box: the model takes the new state and tells the owner.
      view_->model()->setData(index_, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    } else if (name == setFocusAction()) {
      view_->setFocus(Qt::OtherFocusReason);
      view_->selectionModel()->setCurrentIndex(index_, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  }

  const QPersistentModelIndex& Index() const { return index_; }

  static int RowOf(const Impl& impl, const QModelIndex& index) { return impl.RowNumber(impl.FromIndex(index)); }

 private:
  bool Checkable() const {
    return (view_->model()->flags(index_) & Qt::ItemIsUserCheckable) != 0 && index_.data(Qt::CheckStateRole).isValid();
  }

  QPointer<TreeView> view_;
  QPersistentModelIndex index_;
};

class ListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListAccessible(TreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {}

  ~ListAccessible() override {
    for (const QAccessible::Id id : std::as_const(children_)) QAccessible::deleteAccessibleInterface(id);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // --- Children: the header's cells, then the rows' cells ----------------------------------------------
  int childCount() const override {
    if (!isValid()) return 0;
    return (HeaderRows() + rowCount()) * columnCount();
  }

  QAccessibleInterface* child(int index) const override {
    if (!isValid() || index < 0 || index >= childCount()) return nullptr;
    const int columns = columnCount();
    if (index < HeaderRows() * columns) return Remember(index, QModelIndex());
    const int row = index / columns - HeaderRows();
    const int column = index % columns;
    const QModelIndex cell = RowAt(row).siblingAtColumn(column);
    return cell.isValid() ? Remember(index, cell) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!isValid() || child == nullptr) return -1;
    if (child->role() == QAccessible::ColumnHeader) {
      const auto* header = dynamic_cast<const HeaderCell*>(child);
      return header != nullptr && HeaderRows() > 0 ? header->Section() : -1;
    }
    const auto* cell = dynamic_cast<const Cell*>(child);
    if (cell == nullptr || !cell->isValid()) return -1;
    return LogicalIndex(cell->Index());
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    if (!isValid()) return nullptr;
    const QPoint inViewport = View()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = View()->indexAt(inViewport);
    if (index.isValid()) return child(LogicalIndex(index));
    const QHeaderView* header = View()->header();
    if (HeaderRows() > 0 && header->rect().contains(header->mapFromGlobal(QPoint(x, y)))) {
      const int section = header->logicalIndexAt(header->mapFromGlobal(QPoint(x, y)));
      if (section >= 0) return child(section);
    }
    return nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    if (!isValid() || !View()->hasFocus()) return nullptr;
    const QModelIndex current = View()->selectionModel()->currentIndex();
    return current.isValid() ? child(LogicalIndex(current)) : nullptr;
  }

  // --- The table ----------------------------------------------------------------------------------------
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int column) const override {
    if (!isValid()) return {};
    return View()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override { return isValid() ? View()->model()->columnCount() : 0; }
  int rowCount() const override { return isValid() ? View()->Owner().ViewRows() : 0; }

  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return child((HeaderRows() + row) * columnCount() + column);
  }

  int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
      for (int column = 0; column < columnCount(); ++column) cells << cellAt(row, column);
    }
    return cells;
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> rows;
    if (!isValid()) return rows;
    for (const QModelIndex& index : View()->selectionModel()->selectedRows()) {
      rows << Cell::RowOf(View()->Owner(), index);
    }
    return rows;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override {
    const QModelIndex index = RowAt(row);
    return index.isValid() && View()->selectionModel()->isRowSelected(index.row(), index.parent());
  }
  // One row at a time is selected, as with the mouse.
  bool selectRow(int row) override {
    const QModelIndex index = RowAt(row);
    if (!index.isValid()) return false;
    View()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
  }
  bool unselectRow(int row) override {
    if (!isRowSelected(row)) return false;
    View()->selectionModel()->clearSelection();
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectColumn(int) override { return false; }

  // The cells are kept by their place; a place that now holds another cell gets a new one when it is
  // next asked for, so nothing needs doing here.
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  TreeView* View() const { return static_cast<TreeView*>(widget()); }
  int HeaderRows() const { return View()->isHeaderHidden() ? 0 : 1; }

  QModelIndex RowAt(int row) const {
    if (!isValid() || row < 0 || row >= rowCount()) return {};
    return View()->Owner().RowIndex(View()->Owner().Locate(row));
  }

  int LogicalIndex(const QModelIndex& index) const {
    return (HeaderRows() + Cell::RowOf(View()->Owner(), index)) * columnCount() + index.column();
  }

  // The interface for a child: the heading of the section at that index when the cell is invalid, else the
  // cell. It stays the same one as long as its place shows the same cell: a screen reader keeps what it was
  // given, so a cell has one identity for as long as it stays where it is.
  QAccessibleInterface* Remember(int index, const QModelIndex& cell) const {
    const auto found = children_.constFind(index);
    if (found != children_.constEnd()) {
      QAccessibleInterface* known = QAccessible::accessibleInterface(*found);
      const auto* knownCell = dynamic_cast<const Cell*>(known);
      const bool same = cell.isValid() ? knownCell != nullptr && knownCell->Index() == cell
                                       : dynamic_cast<const HeaderCell*>(known) != nullptr;
      if (same) return known;
      QAccessible::deleteAccessibleInterface(*found);
      children_.erase(found);
    }
    QAccessibleInterface* made =
        cell.isValid() ? static_cast<QAccessibleInterface*>(new Cell(View(), cell)) : new HeaderCell(View(), index);
    children_.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
  }

  mutable QHash<int, QAccessible::Id> children_;
};

// The interface assistive technology knows for the cell, or null while the list is not read or the cell
// is not in the table.
QAccessibleInterface* KnownCell(TreeView& view, const QModelIndex& index) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
  if (table == nullptr) return nullptr;
  const int row = Cell::RowOf(view.Owner(), index);
  if (row >= table->rowCount()) return nullptr;
  return table->cellAt(row, index.column());
}

}  // namespace

void TellCheckChanged(TreeView& view, const QModelIndex& index) {
  // A row that appears as its group opens is new to a reader, which reads its check with it: telling each
  // of its cells' checks as they are set would be a burst of changes that never happened.
  const Impl& impl = view.Owner();
  const Where where = impl.FromIndex(index);
  if (where.child >= 0 && where.block == impl.expanding) return;
  QAccessibleInterface* cell = KnownCell(view, index);
  if (cell == nullptr) return;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(cell, changed);
  QAccessible::updateAccessibility(&event);
}

void TellExpandedChanged(TreeView& view, const QModelIndex& index) {
  platform::TellExpandedChanged(KnownCell(view, index));
}

void TellCurrentCellFocused(TreeView& view) {
  if (!QAccessible::isActive() || !view.hasFocus()) return;
  const QModelIndex current = view.currentIndex();
  QAccessibleInterface* cell = current.isValid() ? KnownCell(view, current) : nullptr;
  if (cell == nullptr) return;
  QAccessibleEvent event(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* AccessibleFactory(const QString&, QObject* object) {
  auto* view = dynamic_cast<TreeView*>(object);
  return view != nullptr ? new ListAccessible(view) : nullptr;
}

}  // namespace listbox
}  // namespace platform
