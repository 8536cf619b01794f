#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/Dictionary.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Picture.h"
#include "platform/system/WorkspaceIcon.h"

class QWidget;

// Module-level state and the routines every subsystem shares.
namespace Globals {

// --- Module state -------------------------------------------------------------------------------------

// The catalogue: one record per application family, in catalogue order. Filled once at start-up on the
// main thread and only read afterwards.
extern std::vector<platform::Dictionary> gItem;
// The system is at least the release that the flags are named after; set once at start-up.
extern bool gBigSur;
extern bool gTahoe;

// Sets the version flags from the running system's product version.
void gChkOSVer();
// Major × 100 + minor of a product version text such as "10.15.7"; fields that are no number count 0.
int gOSVersionNumber(const QString& productVersion);
// Sets the flags from a product version text (the part of gChkOSVer after the text has been read).
void gChkOSVerText(const QString& productVersion);

// --- File names, packages, type codes and Info.plist tests ---------------------------------------------

void gExtractBodyAndExtn(const QString& name, QString& body, QString& extn);
// The text after the last "." of a name; "" when it holds none or ends with ".".
QString gExtractExtn(const QString& name);
// An application package: extension "app" and type code "fold".
bool gAppPackage(const platform::FolderItem& item);
// The longest code that gGetTypeCre answers in full unless its caller says otherwise: a catalogue type is eight
// characters, and a catalogue carries none near this.
inline constexpr qsizetype kMaxTypeCreLength = 256;
// For a package, the first line of Contents/PkgInfo; else type code followed by creator code. Only as much of the
// PkgInfo is read as tells the line from every text of at most `longest` characters (UTF-16 units): a line that
// long or shorter is answered whole; a longer one by its first 3 x (longest + 1) bytes, which is longer than
// `longest` too, so it equals, ignoring case, exactly the texts that the whole line equals (equal texts ignoring
// case have the same length). A caller that compares with one text passes that text's length.
QString gGetTypeCre(const platform::FolderItem& item, qsizetype longest = kMaxTypeCreLength);
// Contents/Info.plist holds the maker's name, byte for byte. Both tests read an Info.plist of any size to its end
// when they must, holding a bounded part of it.
bool gGetTypeFileInfo(const platform::FolderItem& item);
// A line of Contents/Info.plist holds the identifier and its first string element equals it.
bool gGetBundleIdentifier(const platform::FolderItem& item, const QString& identifier);

// --- Stored-path resolver --------------------------------------------------------------------------------

// The native path that the bundle's resolver gives for a path as a product stored it; "" when it cannot. Every
// call looks the resolver up and runs it as a process of its own, which has ended when the call returns: nothing
// is kept from one call to the next, so a folder made or renamed meanwhile is seen by the next call.
QString gAbsPath_ex(const QByteArray& storedPath);

// Tests whose subject is not the resolver's time limit lift it (a loaded machine may start the resolver slowly);
// none restores it.
void SetResolverTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit);

// --- Bundle scripts ----------------------------------------------------------------------------------------

// Runs the bundle script of that name with the arguments the script takes, and waits for it to end, at most
// the time limit: a script still running then is ended with what it started, and reported as failed.
void gShellAppleScript(const QString& scriptName, const QString& argument1, const QString& argument2);
// The same run with the arguments given, each passed byte for byte, and no message: answers the exit status
// (127 when the shell cannot start, 128 and the signal when one ended it), or none when the script is missing.
// The removal gathers its failures into one report instead.
std::optional<int> gRunBundleScript(const QString& scriptName, const QList<QByteArray>& arguments);
// What the runner tells of a run that failed: "file not found." for a missing script, "error code: " and the
// status for any other; empty for a run that ended well.
QString gScriptFailureText(const std::optional<int>& status);
// Every script moves or shows one item and ends in well under a second; one that hangs (a trash command stuck
// on a dead mount) would otherwise hold a removal, and the quit that waits for it, for ever.
inline constexpr std::chrono::seconds kScriptTimeLimit{30};
// Tests shorten the limit; none restores it.
void SetScriptTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit);

// --- Caution dialog and date text --------------------------------------------------------------------------

// 0 alternate button, 1 cancel button or any other ending, 2 action button.
int gCautionDlg(QWidget* parent, bool beep, int buttons, const QString& alternateCaption, const QString& cancelCaption,
                const QString& actionCaption, const QString& message, const QString& explanation);
// The abbreviated date, one blank and hh:mm:ss; never empty.
QString gDateTime(const QDateTime& date);

// --- List icons and pictures -------------------------------------------------------------------------------

// The item's 16 by 16 list icon: the desktop's icon for it, else one of the bundle's two pictures.
platform::Picture gMakeListFolIcon(const platform::FolderItem& item);
// The same for one of the items of a list that `iconNames` serves while it is filled.
platform::Picture gMakeListFolIcon(const platform::FolderItem& item, platform::WorkspaceIconNames& iconNames);
// A new picture of the given size with the image drawn to fill it.
platform::Picture NSImageToPicture(const platform::Picture& image, int width, int height);
// The extension of a path's last component; "" when it has none.
QString gExtractExtnCocoa(const QString& path);
// The bundle's pictures, loaded on first use; none when they cannot be loaded.
std::optional<platform::Picture> docIcon16();
std::optional<platform::Picture> folderIcon16();

}  // namespace Globals
