#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/system/FolderItem.h"
#include "platform/system/SpecialFolders.h"

// The places that no list offers for removal and that the removal never moves to the Trash, whatever a
// catalogue, a stored path, a list cell, a link or another process on the disk says:
//  - "/", the home folder, each special folder, the XDG user folders (as any reader of the user-dirs file
//    would take it, and by their default names), every XDG base folder (the *_HOME ones, each entry of
//    XDG_DATA_DIRS and XDG_CONFIG_DIRS, XDG_RUNTIME_DIR), every mount point, and every folder above any of
//    these;
//  - every hidden item directly in the home folder;
//  - the system hierarchies (/bin, /boot, /dev, /etc, /lib*, /opt, /proc, /root, /run, /sbin, /srv, /sys,
//    /usr, /var) with all they hold, and /tmp itself; what lies inside the home folder, and on the user's
//    own volumes under /run/media/<user>, stays the user's;
//  - the Trash and the program's own bundle, with what they hold and what holds them;
//  - for a user other than root, an item that the user does not own.
// An item is judged at the path as given, where it lies (the folders above resolved: what a move takes, a
// link as the link) and, when it is a link, where the link leads.
// The places are read when the guard is made: the mount table and the user-dirs file change while the program
// runs, so a removal makes a guard for each item, right before it moves.
// A user-dirs file that is no regular file, is larger than any real one, or whose values outgrow a path cannot
// be trusted to name the user's folders, which may lie anywhere: then nothing at all is let go.
class RemovalGuard {
 public:
  // A listing pass judges thousands of items from a few folders, and may keep what it resolved of them; a
  // removal judges each item afresh right before it moves.
  enum class Folders { Cached, Fresh };
  // The guard gives way at each name of each path it resolves; once `stopped` answers true it gives up for good,
  // and covers every path.
  explicit RemovalGuard(Folders folders = Folders::Cached, std::function<bool()> stopped = {});

  bool Covers(const platform::FolderItem& item) const;
  // Any path at all: one that is not absolute, or whose location cannot be resolved, is covered.
  bool Covers(const QByteArray& path) const;
  // The item's location when the guard lets it move; none when it covers it.
  std::optional<QByteArray> Admit(const QByteArray& path) const;
  // Where the item named by an absolute path lies: the folders above it resolved, the item itself not.
  std::optional<QByteArray> Location(QByteArray path) const;
  // Whether the guard covers the path only because the user-dirs file cannot be trusted, wherever it lies.
  bool BarredByUserDirs(const QByteArray& path) const;
  bool TrustsUserDirs() const { return userDirsTrusted_; }
  // Where an item that stays lies and, when it is a link, where it leads: a folder that holds either would
  // take it along, or leave the link pointing nowhere.
  std::vector<QByteArray> KeptLocations(const QByteArray& path) const;

  // Whether the folder at `outer` holds `inner`, both locations.
  static bool Holds(const QByteArray& outer, const QByteArray& inner);
  // The mount points that a mount table (as /proc/self/mountinfo writes it) names, each an absolute path.
  static QList<QByteArray> MountPointsIn(QByteArrayView table);
  // A folder that is no link: the only kind of item whose move takes other items with it.
  static bool IsRealFolder(const QByteArray& location);
  // Every folder that a reader of the user-dirs file (GLib, Qt, or the shell that xdg-user-dir has source
  // it) would take the text to name, for a home folder known as any of `homes`; some may be relative. None
  // when the text cannot be trusted: longer than kMaxUserDirsBytes, or a value longer than a path can be.
  static std::optional<QList<QByteArray>> UserDirsFolders(QByteArrayView text, const std::vector<QByteArray>& homes);
  // What Qt and GLib themselves answer now for the user folders they know, for tests to hold the reading above
  // against: Qt's eight, then GLib's, one for each of its folders (empty for none). They read the file whole and
  // wait on a pipe for good, so the guard never asks them. GLib keeps a folder that it read before when the
  // file no longer names one.
  static QList<QByteArray> LibraryUserFolders();
  static constexpr qsizetype kQtUserFolders = 8;
  // A real user-dirs file holds a dozen lines.
  static constexpr qsizetype kMaxUserDirsBytes = platform::kMaxUserDirsBytes;

  // Tests judge as another user would; none is the process's own.
  static void SetUserForTesting(std::optional<uid_t> uid);
  // Tests have each guard run this first, as the places are read: a failure there stands for any failure.
  static void SetReadHookForTesting(std::function<void()> hook);
  // Tests read a mount table of their own in place of the kernel's; none is the kernel's.
  static void SetMountTableForTesting(std::optional<QByteArray> path);

 private:
  struct UserDirsReading {
    bool trusted = true;
    QList<QByteArray> folders;
  };
  // The folders that the user-dirs files at `paths` name to any of their readers.
  // What was read of a file is kept while the file stays the same one, unchanged.
  static UserDirsReading ReadUserDirs(const std::vector<QByteArray>& paths, const std::vector<QByteArray>& homes);
  // The judgement as if the user-dirs file were trusted.
  std::optional<QByteArray> Judge(const QByteArray& path) const;
  std::optional<QByteArray> Resolved(const QByteArray& path) const;
  std::optional<QByteArray> ResolvedFolder(const QByteArray& folder) const;
  bool CoversLocation(const QByteArray& location) const;
  bool InSystemHierarchy(const QByteArray& location) const;
  bool InsideHome(const QByteArray& location) const;
  void AddPlace(std::vector<QByteArray>& list, const QByteArray& path);
  void AddPlace(std::vector<QByteArray>& list, const std::optional<platform::FolderItem>& place);
  // The user-dirs file's folders, as the user's desktop reads them.
  void AddUserFolders();
  // The XDG base folders that the environment names.
  void AddBaseFolders();

  Folders folders_;
  uid_t user_;
  // Each place is kept as given and as the system resolves it, so a link on the way hides none.
  std::vector<QByteArray> places_;     // the place itself and what holds it
  std::vector<QByteArray> enclosing_;  // also what it holds
  std::vector<QByteArray> homes_;      // the home folder as given and resolved
  QByteArray removableVolumes_;        // /run/media/<user>
  bool userDirsTrusted_ = true;
  std::function<bool()> stopped_;
  mutable bool abandoned_ = false;
  mutable QHash<QByteArray, QByteArray> resolvedFolders_;
  QHash<QByteArray, std::optional<QByteArray>> placeFolders_;  // while the places are read
};
