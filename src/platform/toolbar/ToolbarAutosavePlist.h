#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "platform/toolbar/ToolbarAutosave.h"

// The toolbar's preference file as the program writes it: a dictionary whose keys "NSToolbar Configuration "
// + identifier hold one dictionary each, with a display mode and a list of item identifiers. The readers
// take only that shape from an XML or binary property list and never descend further, so no content can
// make them recurse or keep more than the caps allow.
namespace platform::toolbar_plist {

inline constexpr qint64 kMaxPreferenceBytes = 256 * 1024;
inline constexpr int kMaxItems = 64;
inline constexpr int kMaxIdentifierBytes = 256;
inline constexpr int kMaxToolbars = 8;
inline constexpr qint64 kMaxDisplayMode = 3;

inline constexpr char kConfigurationPrefix[] = "NSToolbar Configuration ";
inline constexpr char kDisplayModeKey[] = "TB Display Mode";
inline constexpr char kItemIdentifiersKey[] = "TB Item Identifiers";
inline constexpr char kIsShownKey[] = "TB Is Shown";

// Each saved toolbar's identifier and configuration, in file order.
using SavedToolbars = std::vector<std::pair<QString, ToolbarConfiguration>>;

// None when the bytes are not a property list with a dictionary at its root.
std::optional<SavedToolbars> Parse(const QByteArray& bytes);
// An XML property list of exactly these configurations.
QByteArray Write(const SavedToolbars& toolbars);

// A text that the file may hold as an identifier: not empty, within the byte cap, and only characters that
// an XML file can carry.
bool IsStorableText(const QString& text);

// Keeps a configuration's values within the caps; none when nothing of it is left.
std::optional<ToolbarConfiguration> Bounded(std::optional<qint64> displayMode,
                                            const std::optional<QStringList>& identifiers);

}  // namespace platform::toolbar_plist
