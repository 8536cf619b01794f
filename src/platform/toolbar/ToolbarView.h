#pragma once

#include <QPointer>
#include <QToolBar>
#include <memory>
#include <vector>

#include "platform/toolbar/Objc.h"

class QIcon;
class QMenu;
class QPalette;
class QToolButton;

namespace platform {

class Window;
class ToolbarCustomizeDialog;
namespace objc {
class ToolbarObject;
}

// A picture of the object model as an icon; a template picture in the text colours of the palette.
QIcon ToolbarImageIcon(const objc::Id& image, const QPalette& palette);
// A toolbar item's picture: segment 0 of its control, else its own.
QIcon ToolbarItemIcon(const objc::Id& item, const QPalette& palette);
// Whether a menu item is enabled: its target must answer its action, and is asked through
// "validateMenuItem:" when it answers that.
bool ValidateToolbarMenuItem(const objc::Id& menuItem);
// Gives a toolbar item's control the enabled state its command validates to (through its menu form), for a
// control the program may not have reached while it changed that state.
void TakeCommandState(const objc::Id& item);

// Draws a toolbar of the object model at the top of a window: each item a button with its picture and its
// label under it (or the picture only, or the label only, as the display mode says), template pictures in
// the colour of the text, spaces and flexible spaces, and an overflow menu built from the items' menu forms
// when the window is too narrow for all of them. Its context menu chooses the display mode and opens the
// customisation dialog.
class ToolbarView : public QToolBar {
 public:
  ToolbarView(const std::shared_ptr<objc::ToolbarObject>& toolbar, Window& window);
  ~ToolbarView() override;

  // Builds the buttons again, after the arrangement or the display mode changed.
  void Rebuild();
  // Whether the item sits in the overflow menu rather than in the toolbar itself.
  bool IsOverflowed(const objc::Id& item) const;
  // The commands shown by their menu forms (label-only mode) ask their targets whether they are enabled.
  void ValidateVisibleItems();
  // Opens the customisation dialog, or brings the open one forward; none when customising is not allowed.
  ToolbarCustomizeDialog* RunCustomizationPalette();

  // What is drawn, for tests: the button of an item (none for a space or an overflowed item), the overflow
  // button (hidden while everything fits), the overflow menu as it is before it opens, and the context menu.
  QToolButton* ButtonFor(const objc::Id& item) const;
  QToolButton* OverflowButton() const;
  QMenu* OverflowMenu() const;
  QMenu* MakeContextMenu();

 protected:
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Strip;
  struct Entry;

  std::shared_ptr<objc::ToolbarObject> Toolbar() const;
  void AddEntry(const objc::Id& item, qint64 mode);
  void Refresh(Entry& entry);
  void RefreshItem(const objc::Id& item);
  void Clicked(const objc::Id& item);
  void Relayout();
  void SetTabOrder();
  void ShowCommandStates(const std::vector<objc::Id>& items);
  void FillOverflowMenu();
  void ScheduleValidation();
  void UpdateWindowHeight();

  std::weak_ptr<objc::ToolbarObject> toolbar_;
  Window& window_;
  Strip* strip_ = nullptr;
  QToolButton* overflowButton_ = nullptr;
  QMenu* overflowMenu_ = nullptr;
  std::vector<std::unique_ptr<Entry>> entries_;
  QPointer<ToolbarCustomizeDialog> dialog_;
  int stripHeight_ = 0;
  bool laidOut_ = false;
  bool validationPending_ = false;
};

}  // namespace platform
