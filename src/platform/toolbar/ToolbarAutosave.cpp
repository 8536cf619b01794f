/*
 * Reads and rewrites the toolbar configurations kept in the program's preference file in the
 * Preferences folder. Reading goes from ApplicationPreferencesFile through ReadBytes to
 * ParseToolbarConfiguration, which hands the bytes to the property-list parser and picks out the
 * named toolbar. Writing reads the same file, has UpdatedToolbarPreferences merge the new
 * configuration into what was parsed, and replaces the file through QSaveFile. The path is looked
 * up again on every call, and nothing is cached between reads and writes.
 */
#include "platform/toolbar/ToolbarAutosave.h"

#include <QDir>
#include <QSaveFile>
#include <utility>

#include "platform/system/SpecialFolders.h"
#include "platform/system/Streams.h"
#include "platform/toolbar/ToolbarAutosavePlist.h"

namespace platform {

namespace {

namespace plist = toolbar_plist;

// The file's bytes, empty when there is no file or an empty one; none when it is a link or not a regular
// file, or cannot be read.
std::optional<QByteArray> ReadBytes(const FolderItem& file) {
  // A missing file counts as empty bytes, which ParseToolbarConfiguration turns into none and
  // UpdatedToolbarPreferences takes as a fresh start.
  if (!file.Exists()) return QByteArray();
  if (file.IsAlias() || !file.IsRegularFile()) return std::nullopt;
  // The read is given the same byte cap that Parse enforces, so a larger file is refused before
  // any parsing.
  return ReadRegularFile(file, plist::kMaxPreferenceBytes);
}

std::optional<ToolbarConfiguration> ConfigurationIn(const plist::SavedToolbars& saved,
                                                    const QString& toolbarIdentifier) {
  // Parse keeps only the first entry of each identifier, so the first match is the only one.
  for (const auto& [toolbar, configuration] : saved) {
    if (toolbar == toolbarIdentifier) return configuration;
  }
  return std::nullopt;
}

// What the file holds after the toolbar's configuration is set: the toolbars read before, in their order,
// with this one replaced or added last. The oldest give way when the file would grow past what the reader
// takes, so what is written can always be read back.
QByteArray Updated(plist::SavedToolbars saved, const QString& toolbarIdentifier,
                   const ToolbarConfiguration& configuration) {
  // Removing the old entry first moves a replaced toolbar to the end, after all the others.
  std::erase_if(saved, [&](const auto& entry) { return entry.first == toolbarIdentifier; });
  // At the cap of 8, the first entry gives way: 8 saved plus a new identifier leaves 7 old entries
  // and the new one.
  if (saved.size() >= static_cast<size_t>(plist::kMaxToolbars)) saved.erase(saved.begin());
  const auto bounded = plist::Bounded(configuration.displayMode, configuration.itemIdentifiers);
  // When bounding leaves nothing, no entry is added, and the toolbar's earlier entry has already
  // been removed.
  if (bounded) saved.emplace_back(toolbarIdentifier, *bounded);
  QByteArray text = plist::Write(saved);
  // The loop stops at a single entry even if that entry were still too large.
  while (text.size() > plist::kMaxPreferenceBytes && saved.size() > 1) {
    saved.erase(saved.begin());
    text = plist::Write(saved);
  }
  return text;
}

}  // namespace

QString ApplicationPreferencesFileName() { return QStringLiteral("com.TAVONSoftwareJP.Uninstaller.plist"); }

std::optional<FolderItem> ApplicationPreferencesFile() {
  const std::optional<FolderItem> preferences = SpecialFolder(SpecialFolderKind::Preferences);
  if (!preferences) return std::nullopt;
  // The path is the folder's path joined to the fixed file name; it is none when the Preferences
  // folder is not known.
  return FolderItem::FromNativePath(preferences->NativePath() + QLatin1Char('/') + ApplicationPreferencesFileName());
}

std::optional<ToolbarConfiguration> ReadToolbarConfiguration(const QString& toolbarIdentifier) {
  const std::optional<FolderItem> file = ApplicationPreferencesFile();
  if (!file) return std::nullopt;
  const std::optional<QByteArray> bytes = ReadBytes(*file);
  if (!bytes) return std::nullopt;
  return ParseToolbarConfiguration(*bytes, toolbarIdentifier);
}

std::optional<ToolbarConfiguration> ParseToolbarConfiguration(const QByteArray& bytes,
                                                              const QString& toolbarIdentifier) {
  // The collector never stores an empty identifier, so an empty one could match nothing.
  if (toolbarIdentifier.isEmpty()) return std::nullopt;
  const std::optional<plist::SavedToolbars> saved = plist::Parse(bytes);
  if (!saved) return std::nullopt;
  return ConfigurationIn(*saved, toolbarIdentifier);
}

std::optional<QByteArray> UpdatedToolbarPreferences(const QByteArray& bytes, const QString& toolbarIdentifier,
                                                    const ToolbarConfiguration& configuration) {
  if (!plist::IsStorableText(toolbarIdentifier)) return std::nullopt;
  // Parse refuses empty bytes, so a missing or empty file has to start here from an empty list.
  if (bytes.isEmpty()) return Updated({}, toolbarIdentifier, configuration);
  std::optional<plist::SavedToolbars> saved = plist::Parse(bytes);
  // Content that does not parse as a property list is never overwritten.
  if (!saved) return std::nullopt;
  return Updated(std::move(*saved), toolbarIdentifier, configuration);
}

bool WriteToolbarConfiguration(const QString& toolbarIdentifier, const ToolbarConfiguration& configuration) {
  const std::optional<FolderItem> file = ApplicationPreferencesFile();
  if (!file || !plist::IsStorableText(toolbarIdentifier)) return false;
  const std::optional<QByteArray> bytes = ReadBytes(*file);
  // A link, a file that is not regular, or a failed read leaves bytes as none, and then nothing is
  // written.
  const std::optional<QByteArray> text =
      bytes ? UpdatedToolbarPreferences(*bytes, toolbarIdentifier, configuration) : std::nullopt;
  if (!text) return false;

  const std::optional<FolderItem> folder = file->Parent();
  // mkpath creates the folder and any missing parents, and also succeeds when the folder already
  // exists.
  if (!folder || !QDir().mkpath(folder->NativePath())) return false;
  QSaveFile out(file->NativePath());
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(*text);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old file as it was.
  return out.commit();
}

}  // namespace platform
