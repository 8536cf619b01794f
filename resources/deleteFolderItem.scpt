#!/bin/sh
# deleteFolderItem PATH [JUDGED [DATE]]
# Moves one item to the desktop Trash, where a file manager or trash-restore can put it back. Nothing is
# ever deleted outright: when the Trash cannot take the item, the item stays and the status says so.
# PATH is the item's absolute path, a folder's with a trailing "/"; a link is moved as the link, never what
# it leads to. JUDGED is where the program found the item just before this run: its folder with every link
# resolved, "/", and its name. The item moves only while it still lies there; without JUDGED it moves from
# wherever PATH leads. DATE is the deletion time to record, "YYYY-MM-DDThh:mm:ss" in local time.
# Status: 0 moved and restorable, 2 refused, 3 changed since it was judged, 4 the Trash could not take it
# (the disk is full, or the Trash cannot be written), 5 the folder that holds the item cannot be changed,
# 6 the item itself cannot be changed (a folder without write permission, or an immutable or append-only item).
set -u
umask 077
# Names are bytes: counted, cut and encoded as bytes by the shell and by awk whatever the locale.
LC_ALL=C
export LC_ALL

fail() {
  printf 'deleteFolderItem: %s\n' "$1" >&2
  exit 2
}

# Run by its path, as the program runs it; without the rules beside it the script stops here.
. "${0%/*}/checkPath.sh"
. "${0%/*}/trashItem.sh"

# Whether the item carries the immutable or the append-only flag (chattr +i, +a), which keeps even root from
# renaming it, as lsattr shows the flags on a file system that keeps them. Only a file or a folder is asked
# about: lsattr would open anything else.
flagged_unchangeable() {
  [ ! -L "./$ti_name" ] || return 1
  [ -f "./$ti_name" ] || [ -d "./$ti_name" ] || return 1
  fu_flags=$(lsattr -d -- "./$ti_name" 2>/dev/null) || return 1
  fu_flags=${fu_flags%%[!A-Za-z-]*}
  case $fu_flags in
    *[ia]*) return 0 ;;
  esac
  return 1
}

# Tells why an item that the Trash did not take stays, from its folder, where trash_item leaves the shell.
# Taking an item out of a folder changes the folder, and in a sticky folder needs the item or the folder to
# be the user's; a folder that moves to another one has its ".." rewritten as well. A read-only or immutable
# folder holds even root, and "-w" tells that too; an immutable or append-only file or folder cannot be
# renamed out of any folder. Status 1 when none of these holds.
held_in_place() {
  [ -e "./$ti_name" ] || [ -L "./$ti_name" ] || return 1
  [ -w . ] || return 5
  user_id
  if [ "$cp_uid" != 0 ] && [ -k . ] && [ ! -O . ] &&
    [ "$(stat -c %u -- "./$ti_name" 2>/dev/null)" != "$cp_uid" ]; then
    return 5
  fi
  if [ -d "./$ti_name" ] && [ ! -L "./$ti_name" ] && [ ! -w "./$ti_name" ]; then
    return 6
  fi
  flagged_unchangeable && return 6
  return 1
}

[ $# -ge 1 ] || fail "no item given"
check_path "an item" "$1"
trash_item "$1" "${2-}" "${3-}"
status=$?
if [ "$status" -eq 4 ]; then
  held_in_place
  held=$?
  [ "$held" -eq 1 ] || status=$held
fi
exit "$status"
