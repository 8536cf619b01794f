#!/bin/sh
# deleteFolderItem PATH
# Moves one item to the desktop Trash, where a file manager or trash-restore can put it back. Nothing is
# ever deleted outright: when the Trash cannot take the item, the item stays and the status says so.
set -u

fail() {
  printf 'deleteFolderItem: %s\n' "$1" >&2
  exit 2
}

# Run by its path, as the program runs it; without the rule beside it the script stops here.
. "${0%/*}/checkPath.sh"

[ $# -ge 1 ] || fail "no item given"
item=$1
[ -n "$item" ] || fail "refusing an empty path"
check_path "an item" "$item"

# Folder paths arrive with a trailing "/". Through a symbolic link that "/" would name the link's target,
# so a link loses it and goes to the Trash as the link.
bare=${item%"${item##*[!/]}"}
if [ -L "$bare" ]; then
  item=$bare
fi

exec gio trash -- "$item"
