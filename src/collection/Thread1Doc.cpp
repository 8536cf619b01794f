/*
 * Finds the document folder that a product records in its own preferences. GetItemDoc looks the
 * document type up in a table whose rows each name a product and which of its two preference files
 * holds the folder. It passes that generation to the product's front end. Each front end gives
 * DocumentFolderOf the name of the product's folder in Preferences and one reader per generation.
 * That procedure finds the folder, runs the reader the generation selects, and registers what it
 * names as documents.
 */
#include <functional>

#include "collection/KindCodes.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1Texts.h"

namespace {

enum class Product { Pellidore, Moradex, Quillet, Plurex };

struct DocTypeRow {
  const char* docType;
  Product product;
  qint64 generation;  // which of the product's two preference files holds the folder; 0 for the edition
};

// Tried from the top; the first row whose type equals the document type, ignoring case, decides.
constexpr DocTypeRow kDocTypes[] = {
    {"Tbx1qZw1", Product::Pellidore, 1}, {"Tbx2qZw1", Product::Pellidore, 1}, {"Tbx3qZw1", Product::Pellidore, 1},
    {"Lfx1qZw1", Product::Pellidore, 1}, {"Lfx2qZw1", Product::Pellidore, 1}, {"Lfx3qZw1", Product::Pellidore, 1},
    {".pdbs", Product::Pellidore, 2},    {".pdcs", Product::Pellidore, 2},    {"SlatqZw4", Product::Moradex, 1},
    {".mxsl", Product::Moradex, 1},      {".mxsls", Product::Moradex, 2},     {"QletqZw5", Product::Quillet, 1},
    {".qltd", Product::Quillet, 2},      {".qltmd", Product::Plurex, 0},
};

const QString kPellidorePrefs = QStringLiteral("Pellidore初期設定");
const QString kMoradexPrefs = QStringLiteral("Moradex初期設定");
const QString kQuilletPrefs = QStringLiteral("Quillet初期設定");

using Reader = std::function<std::optional<platform::FolderItem>(const platform::FolderItem&)>;

// The one procedure of the three front ends: the product's preference folder, the reader of the generation,
// and the registration of what it names.
QString DocumentFolderOf(Thread1& worker, const QString& list, const QString& prefFolderName, qint64 generation,
                         const Reader& firstGeneration, const Reader& secondGeneration) {
  // A stop request ends the worker here, before any preference folder is read.
  worker.PollStop(Window1Texts::kKillAuto);
  const auto preferences = worker.FolderPref();
  const auto folder = preferences ? preferences->Child(prefFolderName) : std::nullopt;
  if (!folder || !folder->Exists()) return list;
  std::optional<platform::FolderItem> found;
  // Only 1 and 2 select a reader; any other generation leaves found empty, so the list comes back
  // unchanged.
  if (generation == 1) found = firstGeneration(*folder);
  if (generation == 2) found = secondGeneration(*folder);
  if (!found || !found->Exists()) return list;
  return worker.Register(list, *found, KindCodes::kDocuments);
}

}  // namespace

QString Thread1::GetItemDoc(const QString& list, const QString& docType) {
  for (const DocTypeRow& row : kDocTypes) {
    // The comparison ignores case, so ".PDBS" matches the ".pdbs" row and sends Pellidore
    // generation 2 to GetItemDocDPell.
    if (docType.compare(QLatin1String(row.docType), Qt::CaseInsensitive) != 0) continue;
    switch (row.product) {
      case Product::Pellidore:
        return GetItemDocDPell(list, row.generation);
      case Product::Moradex:
        return GetItemDocDMorad(list, row.generation);
      case Product::Quillet:
        return GetItemDocDQlt(list, row.generation);
      case Product::Plurex:
        // The edition's row carries generation 0, which its front end does not take.
        return GetItemDocDQltPx(list);
    }
  }
  // A type that is in no row registers nothing.
  return list;
}

QString Thread1::GetItemDocDPell(const QString& list, qint64 generation) {
  // Both Pellidore readers are GetItemDocDPell2; generation 1 passes it 1, and generation 2 passes
  // it 3.
  return DocumentFolderOf(
      *this, list, kPellidorePrefs, generation, [this](const auto& folder) { return GetItemDocDPell2(folder, 1); },
      [this](const auto& folder) { return GetItemDocDPell2(folder, 3); });
}

QString Thread1::GetItemDocDMorad(const QString& list, qint64 generation) {
  return DocumentFolderOf(
      *this, list, kMoradexPrefs, generation, [this](const auto& folder) { return GetItemDocDMorad2(folder); },
      [this](const auto& folder) { return GetItemDocDMoradII2(folder); });
}

QString Thread1::GetItemDocDQlt(const QString& list, qint64 generation) {
  return DocumentFolderOf(
      *this, list, kQuilletPrefs, generation, [this](const auto& folder) { return GetItemDocDQlt2(folder); },
      [this](const auto& folder) { return GetItemDocDQltII2(folder); });
}
