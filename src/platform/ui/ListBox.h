#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/system/Picture.h"
#include "platform/ui/EdgeLock.h"

class QAbstractItemModel;
class QRect;
class QTreeView;

namespace platform {

class Graphics;
class Window;

// A list of rows and columns whose rows may be folder rows. Rows are counted from 0 over the rows that
// are listed now, top to bottom: a folder row's own rows are listed only while it is expanded. Expanding a
// folder row raises the expand event, whose handler adds the folder's rows (they go directly below it);
// collapsing it removes them again, and no handler runs. Main thread only; a row or column outside the
// list raises std::out_of_range.
class ListBox {
 public:
  static constexpr int kDefaultCellType = 0;
  static constexpr int kCheckBoxCellType = 2;

  ListBox(Window& window, int left, int top, int width, int height, int columnCount);
  ~ListBox();
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  // --- Layout ---------------------------------------------------------------------------------------------
  int ColumnCount() const;
  // Column headings in column order; a column past the list's end has none.
  void SetHeadings(const QStringList& headings);
  // A width per column, separated by ",": "*" columns share what the others leave, a number is points and
  // 0 hides the column (its cells keep their texts).
  void SetColumnWidths(const QString& widths);
  QString ColumnWidths() const;
  // The width a column has on screen now.
  int ColumnWidth(int column) const;
  void SetHeaderVisible(bool visible);
  // In points as the window's layout counts them.
  void SetFontSize(double points);
  void LockEdges(LockedEdges edges);

  // --- Rows -----------------------------------------------------------------------------------------------
  int ListCount() const;
  // The row added last; -1 when none was added since the list was last emptied.
  int LastIndex() const;
  // Adds a plain row, or a folder row that starts collapsed, with the text in column 0: at the end of the
  // list, or, inside the expand event of a folder row, below that folder after the rows it got so far.
  void AddRow(const QString& text);
  void AddFolder(const QString& text);
  void RemoveAllRows();

  bool RowIsFolder(int row) const;
  bool Expanded(int row) const;
  // Expanding a folder row raises the expand event and returns after its handler; collapsing removes the
  // folder's rows. A plain row has nothing to expand.
  void SetExpanded(int row, bool expanded);

  QString Cell(int row, int column) const;
  void SetCell(int row, int column, const QString& text);
  int CellType(int row, int column) const;
  void SetCellType(int row, int column, int type);
  bool CellCheck(int row, int column) const;
  // Raises no event: only the user's click does.
  void SetCellCheck(int row, int column, bool checked);
  Picture RowPicture(int row) const;
  void SetRowPicture(int row, const Picture& picture);

  // --- Selection ------------------------------------------------------------------------------------------
  // The selected row; -1 when none.
  int ListIndex() const;
  // -1 clears the selection.
  void SetListIndex(int row);

  // --- Events ---------------------------------------------------------------------------------------------
  void OnExpandRow(std::function<void(int row)> handler);
  // The handler draws a cell's background on the graphics (the cell's area) and answers true when it drew
  // all of it, so the list draws no background of its own; the text, check box and picture follow anyway.
  void OnCellBackgroundPaint(std::function<bool(Graphics& g, int row, int column)> handler);
  // The user clicked a cell's check box; the cell holds its new state.
  void OnCellAction(std::function<void(int row, int column)> handler);
  // The selection changed, also when the rows that held it were removed.
  void OnChange(std::function<void()> handler);

  // --- Native side ----------------------------------------------------------------------------------------
  QTreeView* NativeHandle() const;
  QAbstractItemModel* Model() const;
  // Rows added at the end are announced to the view in one batch when the event loop next runs; this
  // announces them now.
  void FlushPendingRows();
  // Where a row's cell and its check box are drawn, in the coordinates of the view's viewport; empty when
  // the row is not laid out.
  QRect CellRect(int row, int column) const;
  QRect CheckBoxRect(int row, int column) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
