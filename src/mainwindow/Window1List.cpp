#include <QColor>
#include <QStringList>

#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/NameCase.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ListBox.h"
#include "shared/RecordKeys.h"
#include "shared/RemovalGuard.h"

using namespace Window1Texts;
using namespace RecordKeys;

namespace {

const QColor kBand(237, 243, 254);

// The fields of an index list that name an index: every field but the one after the last ":". The views
// point into the text, which must outlive them.
QList<QStringView> IndexFields(const QString& indexList) {
  QList<QStringView> fields = QStringView(indexList).split(QLatin1Char(':'));
  fields.removeLast();
  return fields;
}

// The child entry of one field of an index list; a field that is no index names none.
int FieldEntry(Window1& window, QStringView field) {
  const auto index = ParseIndex(field);
  return index ? window.ExpRowIdx2(*index) : -1;
}

// The key under which the register knows a path: its text folded for case, so that paths equal without
// regard to case meet.
QString RegisterKey(const QByteArray& path) { return platform::FoldedPath(path); }

QByteArray EntryBytes(const platform::Dictionary& entry) {
  const auto item = entry.Item(kItem);
  return item ? item->NativeBytes() : QByteArray();
}

}  // namespace

const RemovalGuard& Window1::Guard() {
  if (!guard_) {
    // A stop ends the run: the guard gives up with it, and lets nothing more be listed.
    guard_ = std::make_shared<const RemovalGuard>(RemovalGuard::Folders::Cached, [this] { return pStopThread1; });
    // Said once for the run, rather than once for every item that is passed over.
    if (!guard_->TrustsUserDirs()) pHeldMsg += kUserDirsNotListed + QLatin1Char('\n');
  }
  return *guard_;
}

bool Window1::IsProtected(const platform::FolderItem& item) { return Guard().Covers(item); }

void Window1::HoldBack(const QString& label, const platform::FolderItem& item) {
  const QString why = Guard().BarredByUserDirs(item.NativeBytes()) ? kHeldUserDirs : kHeldProtected;
  const QString path = item.NativePath();
  pHeldMsg += (label.isEmpty() ? path : label + QStringLiteral("（") + path + QStringLiteral("）")) +
              QStringLiteral("\n　") + why + QLatin1Char('\n');
}

void Window1::SyncRegisterIndex() {
  if (registerIndexed_ == pFI.size() && (pFI.empty() || EntryBytes(pFI.back()) == registerLast_)) return;
  registerIndex_.clear();
  for (std::size_t i = 0; i < pFI.size(); ++i) {
    const auto item = pFI[i].Item(kItem);
    if (!item) continue;
    const QString key = RegisterKey(item->NativeBytes());
    if (!registerIndex_.contains(key)) registerIndex_.insert(key, i);
  }
  registerIndexed_ = pFI.size();
  registerLast_ = pFI.empty() ? QByteArray() : EntryBytes(pFI.back());
}

QString Window1::AddFIlist(const platform::FolderItem& item, const QString& kind) {
  // An item that the removal must never move is not offered at all.
  const auto location = Guard().Admit(item.NativeBytes());
  if (!location) return {};
  SyncRegisterIndex();
  // The first registration wins; paths that differ only in case name one item.
  const QString key = RegisterKey(item.NativeBytes());
  const bool added = !registerIndex_.contains(key);
  if (added) {
    registerIndex_.insert(key, pFI.size());
    platform::Dictionary entry;
    entry.SetValue(kItem, item);
    entry.SetValue(kKind, kind);
    if (const auto where = platform::FolderItem::FromNativeBytes(*location)) entry.SetValue(kLocation, *where);
    pFI.push_back(std::move(entry));
    registerIndexed_ = pFI.size();
    registerLast_ = item.NativeBytes();
  }
  platform::Yield();
  return added ? QString::number(pFI.size() - 1) + QLatin1Char(':') : QString();
}

void Window1::GetItemDoneAuto() {
  BuildChildIndex();
  platform::ListBox* list = Listbox1();
  for (const platform::Dictionary& entry : pList) {
    if (entry.HasKey(kCell)) {
      list->AddFolder(entry.Text(kFname));
      const int row = list->LastIndex();
      list->SetCellType(row, 0, static_cast<int>(entry.Integer(kCellType)));
      list->SetCellCheck(row, 0, entry.Boolean(kCellCheck));
      list->SetCell(row, 5, entry.Text(kCell));
    }
    platform::Yield();
  }
  // From the last row up: the rows that an expansion adds come below it, so every group row above still
  // stands where it stood.
  for (int row = list->ListCount() - 1; row >= 0; --row) {
    list->SetExpanded(row, true);
    platform::Yield();
  }
}

void Window1::GetItemDoneFind() {
  platform::ListBox* list = Listbox1();
  for (const platform::Dictionary& entry : pList) {
    list->AddRow(entry.Text(kFname));
    const int row = list->LastIndex();
    list->SetRowPicture(row, entry.Image(kPicture).value_or(platform::Picture{}));
    list->SetCell(row, 1, entry.Text(kColumn1));
    list->SetCell(row, 2, entry.Text(kColumn2));
    list->SetCell(row, 4, entry.Text(kColumn4));
    list->SetCell(row, 5, entry.Text(kColumn5));
    platform::Yield();
  }
}

void Window1::Listbox1_ExpandRow(platform::ListBox*, int row) { ExpRow(row); }

void Window1::ExpRow(int row) {
  platform::ListBox* list = Listbox1();
  const QString indexList = list->Cell(row, 5);
  for (const QStringView field : IndexFields(indexList)) {
    const int found = FieldEntry(*this, field);
    if (found >= 0) {
      const platform::Dictionary& entry = pList[static_cast<std::size_t>(found)];
      list->AddRow(entry.Text(kFname));
      const int added = list->LastIndex();
      list->SetRowPicture(added, entry.Image(kPicture).value_or(platform::Picture{}));
      list->SetCellType(added, 0, static_cast<int>(entry.Integer(kCellType)));
      list->SetCellCheck(added, 0, entry.Boolean(kCellCheck));
      list->SetCell(added, 1, entry.Text(kCell1));
      list->SetCell(added, 2, entry.Text(kCell2));
      list->SetCell(added, 4, entry.Text(kCell4));
      list->SetCell(added, 5, entry.Text(kCell5));
    }
    platform::Yield();
  }
}

int Window1::ExpRowIdx(const QString& indexList, int position) {
  const QList<QStringView> fields = IndexFields(indexList);
  if (position < 0 || position >= fields.size()) return -1;
  return FieldEntry(*this, fields[position]);
}

int Window1::ExpRowIdx2(qint64 index) {
  platform::Yield();
  return ChildEntry(index);
}

void Window1::BuildChildIndex() {
  childIndex_.positions.clear();
  childIndex_.positions.reserve(pList.size());
  for (std::size_t j = 0; j < pList.size(); ++j) {
    const platform::Dictionary& entry = pList[j];
    if (entry.HasKey(kCell5)) {
      // The first entry of an index wins.
      if (const auto index = ParseIndex(entry.Text(kCell5))) childIndex_.positions.try_emplace(*index, j);
    }
    platform::Yield();
  }
  childIndex_.entries = pList.data();
  childIndex_.count = pList.size();
}

int Window1::ChildEntry(qint64 index) {
  // pList is filled anew by every run; the worker only appends to it, and only while no group is listed.
  if (childIndex_.entries != pList.data() || childIndex_.count != pList.size()) BuildChildIndex();
  const auto found = childIndex_.positions.find(index);
  if (found == childIndex_.positions.end()) return -1;
  const std::size_t j = found->second;
  // An entry that no longer names the index means the list was refilled in place: look again.
  if (ParseIndex(pList[j].Text(kCell5)) != index) {
    BuildChildIndex();
    const auto again = childIndex_.positions.find(index);
    return again == childIndex_.positions.end() ? -1 : static_cast<int>(again->second);
  }
  return static_cast<int>(j);
}

void Window1::Listbox1_CellAction(platform::ListBox* list, int row, int) {
  // Stores a listed child row's state in its entry, which keeps it while the group is collapsed.
  const auto keep = [this, list](int child) {
    const auto index = ParseIndex(list->Cell(child, 5));
    const int found = index ? ExpRowIdx2(*index) : -1;
    if (found >= 0) pList[static_cast<std::size_t>(found)].SetValue(kCellCheck, list->CellCheck(child, 0));
  };

  if (!list->Cell(row, 1).isEmpty()) {
    keep(row);
    return;
  }
  const bool state = list->CellCheck(row, 0);
  if (list->Expanded(row)) {
    for (int child = row + 1; child < list->ListCount() && !list->Cell(child, 1).isEmpty(); ++child) {
      list->SetCellCheck(child, 0, state);
      keep(child);
      platform::Yield();
    }
    return;
  }
  const QString indexList = list->Cell(row, 5);
  for (const QStringView field : IndexFields(indexList)) {
    const int found = FieldEntry(*this, field);
    if (found >= 0) pList[static_cast<std::size_t>(found)].SetValue(kCellCheck, state);
    platform::Yield();
  }
}

bool Window1::Listbox1_CellBackgroundPaint(platform::ListBox*, platform::Graphics& g, int row, int) {
  if (row % 2 == 0) {
    g.SetFillColor(kBand);
    g.FillRect(0, 0, g.Width(), g.Height());
  }
  return false;
}
