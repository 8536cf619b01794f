/*
 * Fills the catalogue with a fixed set of entries when no catalogue file is found. InitDictionary
 * turns each row of kBuiltIn into a dictionary and appends it to Globals::gItem, and InitApp then
 * derives the application kinds. Counts are stored as numbers, not as the text a file gives;
 * CountValue reads both forms alike.
 */
#include <initializer_list>

#include "application/App.h"
#include "application/Catalogue.h"
#include "shared/Globals.h"

namespace {

// One application of an entry: its name and its type code, stored under keys numbered from 1.
struct BuiltInApp {
  const char* name;
  const char* type;
};

// The sizes of apps and docTypes become the entry's appCount and docCount.
struct BuiltInEntry {
  const char* label;
  std::initializer_list<BuiltInApp> apps;
  std::initializer_list<const char*> docTypes;
  const char* prefName;
  const char* plistName;
  const char* apSpName;
};

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The catalogue used when no catalogue file is found.
const BuiltInEntry kBuiltIn[] = {
    {"Pellidore II",
     {{"Pellidore", "APPLqZw1"}, {"Swapline", "APPLqZw2"}},
     {"Tbx3qZw1", "Lfx3qZw1"},
     "Pellidore初期設定",
     "Pellidore",
     "Pellidore II"},
    {"Moradex", {{"Moradex", "APPLqZw4"}}, {"SlatqZw4"}, "Moradex初期設定", "Moradex", ""},
    {"Quillet", {{"Quillet", "APPLqZw5"}}, {"QletqZw5"}, "Quillet初期設定", "Quillet", "Quillet"},
    {"Larkpage mini", {{"Larkpage", "APPLqZwk"}}, {}, "Larkpage初期設定", "Larkpage", ""},
    {"Glimmet", {{"Glimmet", "APPLqZwm"}}, {}, "Glimmet初期設定", "Glimmet", ""},
    {"Dorvane nano", {{"dorvane", "APPLqZwr"}}, {}, "Dorvane nano初期設定", "Dorvane", "Dorvane"},
};

platform::Dictionary MakeEntry(const BuiltInEntry& row) {
  platform::Dictionary entry;
  entry.SetValue(QStringLiteral("appLabel"), Utf8(row.label));
  entry.SetValue(QStringLiteral("appCount"), static_cast<qint64>(row.apps.size()));
  // n is raised before use, so numbering starts at 1. For Pellidore II this gives appName 1
  // Pellidore and appName 2 Swapline, with appCount 2.
  int n = 0;
  for (const BuiltInApp& app : row.apps) {
    ++n;
    entry.SetValue(Catalogue::Key("appName", n), Utf8(app.name));
    entry.SetValue(Catalogue::Key("apptype", n), Utf8(app.type));
  }
  entry.SetValue(QStringLiteral("docCount"), static_cast<qint64>(row.docTypes.size()));
  int m = 0;
  // An entry with no document types gets docCount 0 and no numbered keys.
  for (const char* type : row.docTypes) entry.SetValue(Catalogue::Key("doctype", ++m), Utf8(type));
  entry.SetValue(QStringLiteral("prefName"), Utf8(row.prefName));
  // This is the key the file reader fills, so both sources give the same field.
  entry.SetValue(QStringLiteral("plistNam"), Utf8(row.plistName));
  entry.SetValue(QStringLiteral("apSpName"), Utf8(row.apSpName));
  return entry;
}

}  // namespace

void App::InitDictionary() {
  // Rows are appended after whatever gItem already holds, in table order.
  for (const BuiltInEntry& row : kBuiltIn) Globals::gItem.push_back(MakeEntry(row));
}
