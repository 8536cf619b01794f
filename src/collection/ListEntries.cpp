/*
 * Maps kind codes to the labels the list shows, and adds one entry's rows to the main window's
 * list: a group row named by the entry's label, then one child row per found item. The list text
 * holds indexes into the window's pFI records, separated by colons.
 */
#include <QStringList>

#include "collection/KindCodes.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/Scheduler.h"
#include "shared/Globals.h"
#include "shared/RecordKeys.h"

QString KindCodes::Label(const QString& kind) {
  // The pairs point at the code constants rather than copying them; the comparison ignores case,
  // so "ad" gives the folder label.
  static const std::pair<const QString*, QString> kLabels[] = {
      {&kApplication, QStringLiteral("アプリケーション（単体）")},
      {&kApplicationFolder, QStringLiteral("アプリケーション（フォルダ）")},
      {&kPreferences, QStringLiteral("初期設定フォルダ")},
      {&kPlist, QStringLiteral("plist")},
      {&kApplicationSupport, QStringLiteral("App. Supportフォルダ")},
      {&kDocuments, QStringLiteral("書類")},
  };
  for (const auto& [code, label] : kLabels) {
    if (code->compare(kind, Qt::CaseInsensitive) == 0) return label;
  }
  return {};
}

void Thread1::SetItem(const QString& list, const QString& appLabel) {
  if (list.isEmpty()) return;
  Window1& window = *pWin1;

  platform::Dictionary group;
  group.SetValue(RecordKeys::kFname, appLabel);
  group.SetValue(RecordKeys::kCellType, qint64{2});
  group.SetValue(RecordKeys::kCellCheck, true);
  group.SetValue(RecordKeys::kCell, list);
  window.pList.push_back(std::move(group));

  // The entry's items share their types' lookups for this list only.
  platform::WorkspaceIconNames iconNames;
  // Only the fields before the last ":" name indexes.
  const QStringList fields = list.split(QLatin1Char(':'));
  // For the list "3:7:" the fields are "3", "7" and "", so indexes 3 and 7 are read and the last
  // field is skipped.
  for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
    const qint64 n = fields[i].toLongLong();
    // Each index must name an existing pFI record that holds an item: at throws std::out_of_range
    // past the end.
    const platform::Dictionary& found = window.pFI.at(static_cast<std::size_t>(n));
    const platform::FolderItem item = *found.Item(RecordKeys::kItem);
    const QString kind = found.Text(RecordKeys::kKind);

    platform::Dictionary child;
    child.SetValue(RecordKeys::kFname, item.Name());
    child.SetValue(RecordKeys::kPicture, Globals::gMakeListFolIcon(item, iconNames));
    child.SetValue(RecordKeys::kCellType, qint64{2});
    child.SetValue(RecordKeys::kCellCheck, true);
    // An item gone since it was found still gets a date text: the list tells child rows by it.
    child.SetValue(RecordKeys::kCell1, Globals::gDateTime(item.ModificationDate().value_or(QDateTime())));
    child.SetValue(RecordKeys::kCell2, KindCodes::Label(kind));
    // Cell4 keeps the raw kind code beside its label in Cell2, and Cell5 the pFI index as text.
    child.SetValue(RecordKeys::kCell4, kind);
    child.SetValue(RecordKeys::kCell5, QString::number(n));
    window.pList.push_back(std::move(child));
    platform::Yield();
  }
}
