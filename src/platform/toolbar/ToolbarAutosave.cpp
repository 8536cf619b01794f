#include "platform/toolbar/ToolbarAutosave.h"

#include <plist/plist.h>

#include <QDir>
#include <QSaveFile>
#include <memory>

#include "platform/system/SpecialFolders.h"
#include "platform/system/Streams.h"

namespace platform {

namespace {

// The file holds a few keys; anything larger is not ours to parse.
constexpr qint64 kMaxPreferenceBytes = 256 * 1024;
constexpr uint32_t kMaxItems = 64;
constexpr uint64_t kMaxIdentifierBytes = 256;
constexpr uint64_t kMaxDisplayMode = 3;

const char kDisplayModeKey[] = "TB Display Mode";
const char kItemIdentifiersKey[] = "TB Item Identifiers";
const char kIsShownKey[] = "TB Is Shown";

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

QByteArray ConfigurationKey(const QString& toolbarIdentifier) {
  return QByteArrayLiteral("NSToolbar Configuration ") + toolbarIdentifier.toUtf8();
}

enum class FileState { Missing, Unusable, Read };

bool ParseRoot(const QByteArray& bytes, Plist& root) {
  if (bytes.isEmpty() || bytes.size() > kMaxPreferenceBytes) return false;
  plist_t parsed = nullptr;
  plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
  root.reset(parsed);
  return root != nullptr && plist_get_node_type(root.get()) == PLIST_DICT;
}

// The file's root dictionary. A link or a file that is not regular is unusable, and so is a content that
// is no property-list dictionary; an empty file holds nothing and counts as missing.
FileState ReadRoot(const FolderItem& file, Plist& root) {
  if (!file.Exists()) return FileState::Missing;
  if (file.IsAlias() || !file.IsRegularFile()) return FileState::Unusable;
  const std::optional<QByteArray> bytes = ReadRegularFile(file, kMaxPreferenceBytes);
  if (!bytes) return FileState::Unusable;
  if (bytes->isEmpty()) return FileState::Missing;
  return ParseRoot(*bytes, root) ? FileState::Read : FileState::Unusable;
}

std::optional<qint64> DisplayModeOf(plist_t configuration) {
  plist_t node = plist_dict_get_item(configuration, kDisplayModeKey);
  if (node == nullptr || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
  uint64_t mode = 0;
  plist_get_uint_val(node, &mode);
  if (mode > kMaxDisplayMode) return std::nullopt;
  return static_cast<qint64>(mode);
}

std::optional<QStringList> IdentifiersOf(plist_t configuration) {
  plist_t node = plist_dict_get_item(configuration, kItemIdentifiersKey);
  if (node == nullptr || plist_get_node_type(node) != PLIST_ARRAY) return std::nullopt;
  QStringList identifiers;
  const uint32_t count = std::min(plist_array_get_size(node), kMaxItems);
  for (uint32_t i = 0; i < count; ++i) {
    plist_t item = plist_array_get_item(node, i);
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) continue;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    if (text == nullptr || length == 0 || length > kMaxIdentifierBytes) continue;
    identifiers << QString::fromUtf8(text, static_cast<qsizetype>(length));
  }
  return identifiers;
}

std::optional<ToolbarConfiguration> ConfigurationIn(plist_t root, const QString& toolbarIdentifier) {
  plist_t configuration = plist_dict_get_item(root, ConfigurationKey(toolbarIdentifier).constData());
  if (configuration == nullptr || plist_get_node_type(configuration) != PLIST_DICT) return std::nullopt;
  ToolbarConfiguration result{DisplayModeOf(configuration), IdentifiersOf(configuration)};
  if (!result.displayMode && !result.itemIdentifiers) return std::nullopt;
  return result;
}

}  // namespace

QString ApplicationPreferencesFileName() { return QStringLiteral("com.TAVONSoftwareJP.Uninstaller.plist"); }

std::optional<FolderItem> ApplicationPreferencesFile() {
  const std::optional<FolderItem> preferences = SpecialFolder(SpecialFolderKind::Preferences);
  if (!preferences) return std::nullopt;
  return FolderItem::FromNativePath(preferences->NativePath() + QLatin1Char('/') + ApplicationPreferencesFileName());
}

std::optional<ToolbarConfiguration> ReadToolbarConfiguration(const QString& toolbarIdentifier) {
  const std::optional<FolderItem> file = ApplicationPreferencesFile();
  Plist root;
  if (!file || toolbarIdentifier.isEmpty() || ReadRoot(*file, root) != FileState::Read) return std::nullopt;
  return ConfigurationIn(root.get(), toolbarIdentifier);
}

std::optional<ToolbarConfiguration> ParseToolbarConfiguration(const QByteArray& bytes,
                                                              const QString& toolbarIdentifier) {
  Plist root;
  if (toolbarIdentifier.isEmpty() || !ParseRoot(bytes, root)) return std::nullopt;
  return ConfigurationIn(root.get(), toolbarIdentifier);
}

bool WriteToolbarConfiguration(const QString& toolbarIdentifier, const ToolbarConfiguration& configuration) {
  const std::optional<FolderItem> file = ApplicationPreferencesFile();
  if (!file || toolbarIdentifier.isEmpty()) return false;
  Plist root;
  switch (ReadRoot(*file, root)) {
    case FileState::Unusable:
      return false;
    case FileState::Missing:
      root.reset(plist_new_dict());
      break;
    case FileState::Read:
      break;
  }
  plist_t entry = plist_new_dict();
  if (configuration.displayMode) {
    plist_dict_set_item(entry, kDisplayModeKey, plist_new_uint(static_cast<uint64_t>(*configuration.displayMode)));
  }
  if (configuration.itemIdentifiers) {
    plist_t identifiers = plist_new_array();
    for (const QString& identifier : *configuration.itemIdentifiers) {
      plist_array_append_item(identifiers, plist_new_string(identifier.toUtf8().constData()));
    }
    plist_dict_set_item(entry, kItemIdentifiersKey, identifiers);
  }
  plist_dict_set_item(entry, kIsShownKey, plist_new_uint(1));
  plist_dict_set_item(root.get(), ConfigurationKey(toolbarIdentifier).constData(), entry);

  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (xml == nullptr) return false;
  const QByteArray text(xml, static_cast<qsizetype>(length));
  plist_to_xml_free(xml);

  const std::optional<FolderItem> folder = file->Parent();
  if (!folder || !QDir().mkpath(folder->NativePath())) return false;
  QSaveFile out(file->NativePath());
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(text);
  return out.commit();
}

}  // namespace platform
