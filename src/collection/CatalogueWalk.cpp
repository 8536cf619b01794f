/*
 * Walks every catalogue entry in Globals::gItem and builds one list text per entry. That text
 * passes through the GetItem methods for applications, the preference file, the plist, Application
 * Support folders and document types, each returning the list extended. SetItem then adds the
 * entry's rows under its appLabel. Yield is called after each step.
 */
#include "application/Catalogue.h"
#include "collection/Thread1.h"
#include "platform/system/Scheduler.h"
#include "shared/Globals.h"

namespace {

// Counts go through CountValue, so a missing or unreadable count gives no loop and a huge one at
// most kMaxCount.
int Count(const platform::Dictionary& entry, const QString& key) { return Catalogue::CountValue(entry.Value(key)); }

}  // namespace

void Thread1::GetItem() { GetItem2(); }

void Thread1::GetItem2() {
  // The catalogue does not change after start-up, so its size is read once.
  const std::size_t entries = Globals::gItem.size();
  for (std::size_t i = 0; i < entries; ++i) {
    const platform::Dictionary& entry = Globals::gItem[i];
    QString list;

    const int apps = Count(entry, QStringLiteral("appCount"));
    for (int n = 1; n <= apps; ++n) {
      const QString name = entry.Text(Catalogue::Key("appName", n));
      const QString type = entry.Text(Catalogue::Key("appType", n));
      // A type of neither form has no kind: it takes the road of the creator-code types.
      const qint64 kind = entry.Integer(Catalogue::Key("appKind", n));
      list = GetItemApp(list, name, type, kind);
      platform::Yield();
    }

    list = GetItemPref(list, entry.Text(QStringLiteral("prefName")));
    list = GetItemPlist(list, entry.Text(QStringLiteral("plistNam")));

    // Only an entry holding apSpCount walks Application Support folders.
    if (entry.HasKey(QStringLiteral("apSpCount"))) {
      const int folders = Count(entry, QStringLiteral("apSpCount"));
      for (int k = 1; k <= folders; ++k) {
        list = GetItemAS(list, entry.Text(Catalogue::Key("apSpName", k)));
        platform::Yield();
      }
    }

    const int docs = Count(entry, QStringLiteral("docCount"));
    for (int m = 1; m <= docs; ++m) {
      list = GetItemDoc(list, entry.Text(Catalogue::Key("docType", m)));
      platform::Yield();
    }

    // An entry whose list stayed empty adds no rows: SetItem returns at once.
    SetItem(list, entry.Text(QStringLiteral("appLabel")));
    platform::Yield();
  }
}
