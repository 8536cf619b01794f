#!/bin/sh
# deleteMyself BUNDLE [PREFERENCE-FILE]
# Moves the uninstaller's own bundle and, when one is named, its preference file to the desktop Trash.
# It acts only on a real folder whose name ends in ".app", so a wrong path never takes anything else. The
# preference file is the item at that very path: a link goes as the link, never what it leads to.
# Status: 0 when both moved, else the status of the last that did not (see trashItem.sh).
set -u
umask 077
# Names are bytes: counted, cut and encoded as bytes by the shell and by awk whatever the locale.
LC_ALL=C
export LC_ALL

fail() {
  printf 'deleteMyself: %s\n' "$1" >&2
  exit 2
}

# Run by its path, as the program runs it; without the rules beside it the script stops here.
. "${0%/*}/checkPath.sh"
. "${0%/*}/trashItem.sh"

[ $# -ge 1 ] || fail "no bundle given"
check_path "a bundle" "$1"
bundle=${1%"${1##*[!/]}"}
prefs=${2-}
if [ -n "$prefs" ]; then
  check_path "a preference file" "$prefs"
fi

case $bundle in
  /*.app) ;;
  *) fail "refusing a bundle path that is not absolute or does not end in .app" ;;
esac
[ -d "$bundle" ] && [ ! -L "$bundle" ] || fail "refusing a bundle that is not a folder"
if [ -n "$prefs" ] && [ -d "$prefs" ] && [ ! -L "$prefs" ]; then
  fail "refusing a preference file that is a folder"
fi

status=0
trash_item "$bundle/" "" || status=$?
if [ -n "$prefs" ]; then
  trash_item "$prefs" "" || status=$?
fi
exit "$status"
