#include <array>
#include <functional>

#include "collection/StoredPathFields.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"
#include "shared/Globals.h"

namespace {

using StoredPathFields::PathFields;

// What a reader does with each of the path fields 17, 18 and 19: whether it resolves it, and the problem line
// it writes when it cannot ("" writes none).
struct PathRule {
  bool resolve = false;
  QString label;
};
using PathRules = std::array<PathRule, StoredPathFields::kPathFieldCount>;

const QString kPellidoreDocuments = QStringLiteral("Pellidore or II : 書類フォルダ");
const QString kPellidoreIIIDocuments = QStringLiteral("Pellidore III : 書類フォルダ");
const QString kQuilletDocuments = QStringLiteral("Quillet : 書類フォルダ");

PathRules MoradexRules(const QString& product) {
  return {PathRule{true, product}, PathRule{true, product + QStringLiteral(" : 拡張クリップボード")},
          PathRule{true, product + QStringLiteral(" : 書類フォルダ")}};
}

PathRules PellidoreRules(const QString& label) { return {PathRule{}, PathRule{true, label}, PathRule{true, label}}; }

void ReportProblem(Thread1& worker, const QString& label) {
  if (!label.isEmpty()) worker.pWin1->pErrorMsg += label + QLatin1Char('\n');
}

// Resolves the path fields in ascending order and stops at the first that cannot be resolved, with its problem
// line; a field that did not decipher whole is one that cannot be resolved. The document folder that field 19
// then names is given only when the removal guard lets it be listed; one it refuses (the Documents folder
// itself, the home folder) is noted as held back when it exists, with why, and gets field 19's problem line when
// it does not.
std::optional<platform::FolderItem> ResolveDocumentFolder(Thread1& worker, PathFields& fields, const PathRules& rules) {
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (rules[k].resolve && (!fields[k] || !fields[k]->isEmpty())) {
      const QString native = fields[k] ? Globals::gAbsPath_ex(*fields[k]) : QString();
      if (native.isEmpty()) {
        ReportProblem(worker, rules[k].label);
        return std::nullopt;
      }
      fields[k] = platform::EncodeName(native);
    }
    platform::Yield();
  }
  // Field 19 is resolved by every reader, so it holds a path or nothing by now.
  const QByteArray document = fields.back().value_or(QByteArray());
  if (document.isEmpty()) return std::nullopt;
  const auto item = platform::FolderItem::FromNativeBytes(document);
  if (!item) return std::nullopt;
  if (worker.pWin1->IsProtected(*item)) {
    if (item->Exists()) {
      worker.pWin1->HoldBack(rules.back().label, *item);
    } else {
      ReportProblem(worker, rules.back().label);
    }
    return std::nullopt;
  }
  return item;
}

using FieldReader = std::function<std::optional<PathFields>(platform::BinaryInputStream)>;

std::optional<platform::FolderItem> DocumentFolderFrom(Thread1& worker, const platform::FolderItem& folder,
                                                       const QString& fileName, const FieldReader& read,
                                                       const PathRules& rules) {
  const auto file = folder.Child(fileName);
  if (!file || !file->Exists()) return std::nullopt;
  auto stream = platform::BinaryInputStream::Open(*file);
  if (!stream) return std::nullopt;
  auto fields = read(std::move(*stream));
  if (!fields) return std::nullopt;
  return ResolveDocumentFolder(worker, *fields, rules);
}

FieldReader Enciphered(int countedBlocks) {
  return [countedBlocks](platform::BinaryInputStream file) {
    return StoredPathFields::ReadEnciphered(std::move(file), countedBlocks);
  };
}

FieldReader Plain(int textGroups) {
  return [textGroups](platform::BinaryInputStream file) {
    return StoredPathFields::ReadPlain(std::move(file), textGroups);
  };
}

}  // namespace

std::optional<platform::FolderItem> Thread1::GetItemDocDPell2(const platform::FolderItem& folder, qint64 generation) {
  if (generation == 1) {
    return DocumentFolderFrom(*this, folder, QStringLiteral("pref2"), Enciphered(1),
                              PellidoreRules(kPellidoreDocuments));
  }
  if (generation == 3) {
    return DocumentFolderFrom(*this, folder, QStringLiteral("pref3"), Enciphered(1),
                              PellidoreRules(kPellidoreIIIDocuments));
  }
  return std::nullopt;
}

std::optional<platform::FolderItem> Thread1::GetItemDocDMorad2(const platform::FolderItem& folder) {
  return DocumentFolderFrom(*this, folder, QStringLiteral("pref2"), Enciphered(1),
                            MoradexRules(QStringLiteral("Moradex")));
}

std::optional<platform::FolderItem> Thread1::GetItemDocDMoradII2(const platform::FolderItem& folder) {
  return DocumentFolderFrom(*this, folder, QStringLiteral("pref3"), Enciphered(2),
                            MoradexRules(QStringLiteral("Moradex II")));
}

std::optional<platform::FolderItem> Thread1::GetItemDocDQlt2(const platform::FolderItem& folder) {
  const PathRule rule{true, kQuilletDocuments};
  return DocumentFolderFrom(*this, folder, QStringLiteral("pref"), Plain(1), {rule, rule, rule});
}

// The second generation stores only the document folder, as a colon path; the resolver turns it into a native
// path. It reports nothing: a folder it cannot find is simply not listed.
std::optional<platform::FolderItem> Thread1::GetItemDocDQltII2(const platform::FolderItem& folder) {
  return DocumentFolderFrom(*this, folder, QStringLiteral("pref2"), Plain(2),
                            {PathRule{}, PathRule{}, PathRule{true, QString()}});
}
