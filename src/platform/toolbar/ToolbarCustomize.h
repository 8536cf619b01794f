#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/toolbar/Objc.h"

class QComboBox;
class QListWidget;

namespace platform {

namespace objc {
class ToolbarObject;
}

// The toolbar's customisation dialog: the arrangement, the palette of the items the toolbar allows, and the
// display mode. Every change shows in the toolbar at once and is autosaved with it.
class ToolbarCustomizeDialog : public QDialog {
 public:
  ToolbarCustomizeDialog(const std::shared_ptr<objc::ToolbarObject>& toolbar, QWidget* parent);
  ~ToolbarCustomizeDialog() override;

  QListWidget* Arrangement() const { return arrangement_; }
  QListWidget* Palette() const { return palette_; }
  QComboBox* DisplayModes() const { return modes_; }

  // Puts a palette item after the selected one of the arrangement, or at its end. An item that is already
  // in the toolbar moves there; spaces may be added any number of times.
  void AddFromPalette(int paletteRow);
  void RemoveSelected();
  // Moves the selected item by delta places.
  void MoveSelected(int delta);
  void RestoreDefault();
  // 1 icon and label, 2 icon only, 3 label only.
  void ChooseDisplayMode(qint64 mode);

 private:
  void Reload(int selectRow);

  std::weak_ptr<objc::ToolbarObject> toolbar_;
  std::vector<objc::Id> paletteItems_;
  QListWidget* arrangement_ = nullptr;
  QListWidget* palette_ = nullptr;
  QComboBox* modes_ = nullptr;
};

}  // namespace platform
