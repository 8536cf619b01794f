#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/system/FolderItem.h"

namespace platform {

// The program's own preference file in the Preferences folder, where what the desktop saves for the
// program is kept (the toolbar's arrangement); self-removal takes it away with the program.
QString ApplicationPreferencesFileName();
std::optional<FolderItem> ApplicationPreferencesFile();

// A toolbar's saved arrangement and display mode, under the toolbar's identifier.
struct ToolbarConfiguration {
  std::optional<qint64> displayMode;
  std::optional<QStringList> itemIdentifiers;

  friend bool operator==(const ToolbarConfiguration&, const ToolbarConfiguration&) = default;
};

// None when nothing is saved or the file cannot be read as the property list it should be: a link, a file
// that is not regular or too large, an unreadable or hostile content. Values of the wrong kind are left out.
std::optional<ToolbarConfiguration> ReadToolbarConfiguration(const QString& toolbarIdentifier);
// The same, from the bytes of a preference file.
std::optional<ToolbarConfiguration> ParseToolbarConfiguration(const QByteArray& bytes,
                                                              const QString& toolbarIdentifier);
// The new content of a preference file (empty bytes: none yet) once the toolbar's configuration is set: an
// XML property list of the toolbar configurations it held and this one, and nothing else of it. None when
// the bytes are not a property list to rewrite.
std::optional<QByteArray> UpdatedToolbarPreferences(const QByteArray& bytes, const QString& toolbarIdentifier,
                                                    const ToolbarConfiguration& configuration);
// Writes the file that UpdatedToolbarPreferences makes. A file that exists but cannot be read as a property
// list is left alone: false, nothing written.
bool WriteToolbarConfiguration(const QString& toolbarIdentifier, const ToolbarConfiguration& configuration);

}  // namespace platform
