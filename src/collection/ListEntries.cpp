#include <QStringList>

#include "collection/KindCodes.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/Scheduler.h"
#include "shared/Globals.h"

QString KindCodes::Label(const QString& kind) {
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
  group.SetValue(QStringLiteral("Fname"), appLabel);
  group.SetValue(QStringLiteral("CellType"), qint64{2});
  group.SetValue(QStringLiteral("CellCheck"), true);
  group.SetValue(QStringLiteral("Cell"), list);
  window.pList.push_back(std::move(group));

  // Only the fields before the last ":" name indexes.
  const QStringList fields = list.split(QLatin1Char(':'));
  for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
    const qint64 n = fields[i].toLongLong();
    const platform::Dictionary& found = window.pFI.at(static_cast<std::size_t>(n));
    const platform::FolderItem item = *found.Item(QStringLiteral("item"));
    const QString kind = found.Text(QStringLiteral("kind"));

    platform::Dictionary child;
    child.SetValue(QStringLiteral("Fname"), item.Name());
    child.SetValue(QStringLiteral("Picture"), Globals::gMakeListFolIcon(item));
    child.SetValue(QStringLiteral("CellType"), qint64{2});
    child.SetValue(QStringLiteral("CellCheck"), true);
    // An item gone since it was found still gets a date text: the list tells child rows by it.
    child.SetValue(QStringLiteral("Cell1"), Globals::gDateTime(item.ModificationDate().value_or(QDateTime())));
    child.SetValue(QStringLiteral("Cell2"), KindCodes::Label(kind));
    child.SetValue(QStringLiteral("Cell4"), kind);
    child.SetValue(QStringLiteral("Cell5"), QString::number(n));
    window.pList.push_back(std::move(child));
    platform::Yield();
  }
}
