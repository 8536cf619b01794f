/*
 * Serves the list's rows to the Qt view as a two-level tree model and paints its cells. Top-level
 * indexes carry id 0, and a folder's rows carry the folder's row plus 1, so parent() finds the
 * folder without a lookup. View columns map through ListColumn to the list's own columns, which
 * the cell texts, check bits and owner handlers use. Checking a box through setData updates the
 * row's bits, tells the view, then runs the owner's cell action. Pictures are interned into ids,
 * and each picture's pixmap is rendered once and cached by key.
 */
#include <QPainter>

#include "platform/system/WorkspaceIcon.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ListBoxParts.h"

namespace platform {

namespace listbox {

// Only rows below impl_.committed exist at top level, so rows added but not yet announced stay out
// of the view. Row 2 under top-level row 4 gets id 5.
QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount()) return {};
  if (!parent.isValid()) return row < impl_.committed ? createIndex(row, column, quintptr{0}) : QModelIndex();
  // Only column 0 of a top-level row can hold rows; any other parent yields no index.
  if (parent.internalId() != 0 || parent.column() != 0) return {};
  const Block& block = impl_.blocks[static_cast<std::size_t>(parent.row())];
  if (row >= static_cast<int>(block.children.size())) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex ListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  // Id 5 gives back top-level row 4, column 0.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int ListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return impl_.committed;
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return static_cast<int>(impl_.blocks[static_cast<std::size_t>(parent.row())].children.size());
}

int ListModel::columnCount(const QModelIndex&) const { return static_cast<int>(impl_.shown.size()); }

bool ListModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return impl_.committed > 0;
  if (parent.internalId() != 0 || parent.column() != 0) return false;
  const Block& block = impl_.blocks[static_cast<std::size_t>(parent.row())];
  // A folder reports children even while empty, so the view offers to expand it before the expand
  // handler has added any rows.
  return block.row.folder || !block.children.empty();
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Row& row = impl_.RowAt(impl_.FromIndex(index));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The check bits are indexed by list column, not view column: list column 3 tests mask 8.
  if ((row.checkColumns >> impl_.ListColumn(index.column())) & 1u) flags |= Qt::ItemIsUserCheckable;
  if (!row.folder) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Row& row = impl_.RowAt(impl_.FromIndex(index));
  const int column = impl_.ListColumn(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return row.cells[static_cast<std::size_t>(column)];
    case Qt::CheckStateRole:
      if (((row.checkColumns >> column) & 1u) == 0) return {};
      return ((row.checkedColumns >> column) & 1u) != 0 ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
      // Only list column 0 shows a picture, and picture id 0 means none.
      if (column != 0 || row.picture == 0) return {};
      const QPixmap pixmap = impl_.PixmapFor(impl_.pictures[row.picture]);
      if (pixmap.isNull()) return {};
      return pixmap;
    }
    default:
      return {};
  }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  const Where where = impl_.FromIndex(index);
  Row& row = impl_.RowAt(where);
  const int column = impl_.ListColumn(index.column());
  // A cell without a check box refuses the change, and the owner's handler does not run.
  if (((row.checkColumns >> column) & 1u) == 0) return false;
  const std::uint32_t bit = 1u << column;
  if (value.toInt() == Qt::Checked) {
    row.checkedColumns |= bit;
  } else {
    row.checkedColumns &= ~bit;
  }
  // The bits change first and the view hears of it before the owner's handler runs; the handler
  // gets the list's row number and the list column, not the view's.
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

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  const int column = impl_.ListColumn(section);
  return column < impl_.headings.size() ? impl_.headings[column] : QVariant();
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem own(option);
  // A cell shows no frame of its own: while the list has the focus, the view frames the current row whole.
  own.state &= ~QStyle::State_HasFocus;
  // A handler that drew the whole background takes the place of the list's, the highlight included.
  if (impl_.PaintBackground(painter, option.rect, index)) own.state &= ~QStyle::State_Selected;
  QStyledItemDelegate::paint(painter, own, index);
}

// Builds the style option a cell is painted with, at the given rect and with pictures at
// kPictureSize, so a cell's parts can be measured outside paint.
QStyleOptionViewItem CellDelegate::OptionFor(const QModelIndex& index, const QRect& rect, const QWidget* widget) const {
  QStyleOptionViewItem option;
  option.initFrom(widget);
  option.rect = rect;
  option.widget = widget;
  option.decorationSize = QSize(kPictureSize, kPictureSize);
  option.showDecorationSelected = true;
  initStyleOption(&option, index);
  return option;
}

}  // namespace listbox

using listbox::Guarded;
using listbox::kPictureSize;

bool ListBox::Impl::PaintBackground(QPainter* painter, const QRect& rect, const QModelIndex& index) {
  if (!cellBackgroundPaint || !index.isValid()) return false;
  const int row = RowNumber(FromIndex(index));
  // Saved and restored around the handler so its clip and any painter changes do not carry over
  // into the text, check box and picture drawn after it.
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  Graphics graphics(*painter, rect);
  const bool drewAll = Guarded([&] { return cellBackgroundPaint(graphics, row, ListColumn(index.column())); }, false);
  painter->restore();
  return drewAll;
}

namespace {

QString PictureKey(const Picture& picture) {
  // The newline separates the theme icon name from the image's cache key, so two pictures share a
  // key only when both parts match.
  return picture.themeIconName + QChar(u'\n') + QString::number(picture.image.cacheKey());
}

}  // namespace

std::uint32_t ListBox::Impl::PictureId(const Picture& picture) {
  // A null picture gets id 0, which rows read as having no picture.
  if (picture.IsNull()) return 0;
  // Rows are mostly given the picture the row before got.
  const Picture& last = pictures[lastPicture];
  if (last.image.cacheKey() == picture.image.cacheKey() && last.themeIconName == picture.themeIconName) {
    return lastPicture;
  }
  // Otherwise the picture is looked up by key and added under the next id when new; either way it
  // becomes the shortcut for the next call.
  const QString key = PictureKey(picture);
  const auto found = pictureIds.constFind(key);
  if (found != pictureIds.constEnd()) {
    lastPicture = *found;
  } else {
    lastPicture = static_cast<std::uint32_t>(pictures.size());
    pictures.push_back(picture);
    pictureIds.insert(key, lastPicture);
  }
  return lastPicture;
}

QPixmap ListBox::Impl::PixmapFor(const Picture& picture) {
  const QString key = PictureKey(picture);
  const auto found = pixmaps.constFind(key);
  if (found != pixmaps.constEnd()) return *found;
  // Rendering happens once per key; later rows with the same picture reuse the cached pixmap.
  const QPixmap pixmap = QPixmap::fromImage(RenderPicture(picture, kPictureSize));
  pixmaps.insert(key, pixmap);
  return pixmap;
}

}  // namespace platform
