/*
 * Builds a dialog that edits a toolbar's item arrangement and display mode directly on the toolbar
 * object. The left list mirrors the toolbar's items and is rebuilt by Reload after every change,
 * with the affected row selected again. The right list is the palette, filled once from the
 * allowed identifiers. Buttons and the mode box call the edit methods, and each method locks the
 * weakly held toolbar and does nothing once it is gone. Every row carries its item identifier
 * under Qt::UserRole.
 */
#include "platform/toolbar/ToolbarCustomize.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ToolbarView.h"

namespace platform {

using objc::Id;

namespace {

QString ItemText(const Id& item) {
  const auto& native = objc::Self<objc::ToolbarItemObject>(item);
  // The palette label is shown when the item has one, and the plain label otherwise.
  return native.paletteLabel.isEmpty() ? native.label : native.paletteLabel;
}

bool IsSpace(const QString& identifier) {
  // Spaces of either kind may appear more than once, so AddFromPalette inserts them instead of
  // moving an existing one.
  return identifier == objc::ToolbarSpaceItemIdentifier() || identifier == objc::ToolbarFlexibleSpaceItemIdentifier();
}

QPushButton* AddButton(QBoxLayout* layout, const QString& text, QObject* context, std::function<void()> act) {
  auto* button = new QPushButton(text);
  // With the dialog as context, the connection ends when the dialog is destroyed, so the lambda
  // never runs on a dead dialog.
  QObject::connect(button, &QPushButton::clicked, context, std::move(act));
  layout->addWidget(button);
  return button;
}

// The heading over a list, which is also the list's name to assistive technology, so a screen reader says
// what sighted users read.
QLabel* ListLabel(const QString& text, QWidget* list) {
  auto* label = new QLabel(text);
  // As the list's buddy, the label's mnemonic moves focus to the list.
  label->setBuddy(list);
  list->setAccessibleName(text);
  return label;
}

}  // namespace

ToolbarCustomizeDialog::ToolbarCustomizeDialog(const std::shared_ptr<objc::ToolbarObject>& toolbar, QWidget* parent)
    : QDialog(parent), toolbar_(toolbar) {
  setWindowTitle(QStringLiteral("ツールバーをカスタマイズ"));
  arrangement_ = new QListWidget;
  arrangement_->setObjectName(QStringLiteral("arrangement"));
  palette_ = new QListWidget;
  palette_->setObjectName(QStringLiteral("palette"));
  modes_ = new QComboBox;
  // Each entry stores its display mode as item data, and findData and itemData translate between
  // modes and rows.
  modes_->addItem(QStringLiteral("アイコンとテキスト"), 1);
  modes_->addItem(QStringLiteral("アイコンのみ"), 2);
  modes_->addItem(QStringLiteral("テキストのみ"), 3);

  // The palette items are asked for once, as items that are not going into the toolbar.
  for (const QString& identifier : toolbar->AllowedItemIdentifiers()) {
    // Only identifiers for which MakeItem yields an item get a palette row.
    if (Id item = toolbar->MakeItem(identifier, false)) {
      auto* row = new QListWidgetItem(ToolbarItemIcon(item, palette()), ItemText(item), palette_);
      row->setData(Qt::UserRole, identifier);
      // The palette items are kept for as long as the dialog lives.
      paletteItems_.push_back(item);
    }
  }

  auto* edit = new QVBoxLayout;
  // currentRow is -1 when nothing is selected, and AddFromPalette then does nothing.
  AddButton(edit, QStringLiteral("追加"), this, [this] { AddFromPalette(palette_->currentRow()); });
  AddButton(edit, QStringLiteral("削除"), this, [this] { RemoveSelected(); });
  AddButton(edit, QStringLiteral("上へ"), this, [this] { MoveSelected(-1); });
  AddButton(edit, QStringLiteral("下へ"), this, [this] { MoveSelected(1); });
  edit->addStretch();

  auto* lists = new QGridLayout;
  lists->addWidget(ListLabel(QStringLiteral("ツールバーの項目"), arrangement_), 0, 0);
  lists->addWidget(ListLabel(QStringLiteral("追加できる項目"), palette_), 0, 2);
  lists->addWidget(arrangement_, 1, 0);
  lists->addLayout(edit, 1, 1);
  lists->addWidget(palette_, 1, 2);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("表示:")));
  bottom->addWidget(modes_);
  AddButton(bottom, QStringLiteral("デフォルトに戻す"), this, [this] { RestoreDefault(); });
  bottom->addStretch();
  // As the default button, Done is pressed by Return.
  AddButton(bottom, QStringLiteral("完了"), this, [this] { accept(); })->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addLayout(bottom);

  // Mode 0 shows as the first entry. A mode outside 1 to 3 makes findData return -1, which leaves
  // no entry selected.
  const qint64 mode = toolbar->DisplayMode() == 0 ? 1 : toolbar->DisplayMode();
  modes_->setCurrentIndex(modes_->findData(mode));
  // activated fires only on the user's choice, so the setCurrentIndex calls elsewhere do not loop
  // back here.
  connect(modes_, &QComboBox::activated, this,
          [this](int index) { ChooseDisplayMode(modes_->itemData(index).toLongLong()); });
  Reload(-1);
}

ToolbarCustomizeDialog::~ToolbarCustomizeDialog() = default;

void ToolbarCustomizeDialog::Reload(int selectRow) {
  // The list is cleared before the lock, so an expired toolbar leaves it empty.
  arrangement_->clear();
  const auto toolbar = toolbar_.lock();
  if (toolbar == nullptr) return;
  for (const Id& item : toolbar->Items()) {
    auto* row = new QListWidgetItem(ToolbarItemIcon(item, palette()), ItemText(item), arrangement_);
    row->setData(Qt::UserRole, objc::Self<objc::ToolbarItemObject>(item).identifier);
  }
  // An out-of-range row, such as -1, leaves nothing selected.
  if (selectRow >= 0 && selectRow < arrangement_->count()) arrangement_->setCurrentRow(selectRow);
}

void ToolbarCustomizeDialog::AddFromPalette(int paletteRow) {
  const auto toolbar = toolbar_.lock();
  if (toolbar == nullptr || paletteRow < 0 || paletteRow >= palette_->count()) return;
  const QString identifier = palette_->item(paletteRow)->data(Qt::UserRole).toString();
  const int selected = arrangement_->currentRow();
  // A new item goes right after the selected row, or at the end when no row is selected.
  int position = selected >= 0 ? selected + 1 : static_cast<int>(toolbar->Items().size());
  const int existing = IsSpace(identifier) ? -1 : static_cast<int>(toolbar->ItemIdentifiers().indexOf(identifier));
  if (existing >= 0) {
    // With items A, B, C and C selected, the position is 3. Adding A again finds it at 0, so the
    // position drops to 2, counted after A leaves its old row.
    if (existing < position) --position;
    toolbar->MoveItem(existing, position);
  } else if (!toolbar->InsertItem(identifier, position)) {
    return;
  }
  Reload(position);
}

void ToolbarCustomizeDialog::RemoveSelected() {
  const auto toolbar = toolbar_.lock();
  const int selected = arrangement_->currentRow();
  if (toolbar == nullptr || selected < 0) return;
  toolbar->RemoveItem(selected);
  // Removing the last of 3 rows selects min(2, 1) = 1. Removing the only row gives -1, so nothing
  // is selected.
  Reload(std::min(selected, static_cast<int>(toolbar->Items().size()) - 1));
}

void ToolbarCustomizeDialog::MoveSelected(int delta) {
  const auto toolbar = toolbar_.lock();
  const int selected = arrangement_->currentRow();
  const int target = selected + delta;
  // A move past either end is ignored, so Up on the first row does nothing.
  if (toolbar == nullptr || selected < 0 || target < 0 || target >= static_cast<int>(toolbar->Items().size())) return;
  toolbar->MoveItem(selected, target);
  Reload(target);
}

void ToolbarCustomizeDialog::RestoreDefault() {
  const auto toolbar = toolbar_.lock();
  if (toolbar == nullptr) return;
  // Only the items return to the defaults; the display mode stays as it is.
  toolbar->SetItemIdentifiers(toolbar->DefaultItemIdentifiers());
  Reload(-1);
}

void ToolbarCustomizeDialog::ChooseDisplayMode(qint64 mode) {
  const auto toolbar = toolbar_.lock();
  if (toolbar == nullptr) return;
  toolbar->SetDisplayMode(mode);
  const int index = modes_->findData(mode);
  // The combo box is kept in step with the mode that was set, whoever called.
  if (index >= 0) modes_->setCurrentIndex(index);
}

}  // namespace platform
