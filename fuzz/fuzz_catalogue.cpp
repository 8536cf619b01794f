// Feeds arbitrary bytes to the catalogue reader. Beyond not crashing or hanging, every entry it keeps must
// hold whole lists, since the collection reads them without testing for the keys; with less room for its
// entries, it keeps the first of the same entries.
#include <cstddef>
#include <cstdint>

#include "application/Catalogue.h"
#include "platform/system/Scheduler.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckList(const platform::Dictionary& entry, const char* countKey, const char* key) {
  const int count = Catalogue::CountValue(entry.Value(QString::fromLatin1(countKey)));
  for (int n = 1; n <= count; ++n) Require(entry.HasKey(Catalogue::Key(key, n)));
}

void CheckEntry(const platform::Dictionary& entry) {
  for (const char* key : {"appLabel", "appCount", "docCount", "prefName", "plistNam"}) {
    Require(entry.HasKey(QString::fromLatin1(key)));
  }
  CheckList(entry, "appCount", "appName");
  CheckList(entry, "appCount", "appType");
  CheckList(entry, "docCount", "docType");
  if (entry.HasKey(QStringLiteral("apSpCount"))) CheckList(entry, "apSpCount", "apSpName");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::vector<platform::Dictionary> entries = Catalogue::Read(bytes);
  Catalogue::DeriveAppKinds(entries);
  for (const platform::Dictionary& entry : entries) CheckEntry(entry);

  platform::TextInputStream lines(bytes);
  const qint64 room = bytes.isEmpty() ? 0 : 64 * qint64{static_cast<unsigned char>(bytes.front())};
  const std::vector<platform::Dictionary> first = Catalogue::Read(lines, room);
  Require(first.size() <= entries.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (const char* key : {"appLabel", "appCount", "docCount", "prefName", "plistNam"}) {
      Require(first[i].Text(QString::fromLatin1(key)) == entries[i].Text(QString::fromLatin1(key)));
    }
  }
  return 0;
}
