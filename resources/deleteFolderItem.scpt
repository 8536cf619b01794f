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

# gio names the Trash's info file after the item plus ".trashinfo" (and a number when the name is taken),
# so a name near the 255 bytes a file name may hold (some 80 Japanese characters) cannot go to the Trash
# through it. Such an item goes to the home Trash here, as the freedesktop.org layout has it, under a
# shortened name; its info file keeps the whole path, so it is restored under its own name.
long_name_limit=200

# The path with every byte but the unreserved ones and "/" written as %XX.
percent_encoded() {
  printf '%s' "$1" | od -An -v -tx1 | LC_ALL=C awk '
    BEGIN {
      keep = "-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~"
      for (i = 0; i < 256; i++) code[sprintf("%02x", i)] = i
    }
    {
      for (f = 1; f <= NF; f++) {
        c = code[$f] < 128 ? sprintf("%c", code[$f]) : ""
        if (c != "" && index(keep, c) > 0) printf "%s", c
        else printf "%%%s", toupper($f)
      }
    }'
}

trash_under_short_name() {
  tl_path=$1
  tl_data=${XDG_DATA_HOME:-}
  case $tl_data in
    /*) ;;
    *) tl_data=${HOME:?}/.local/share ;;
  esac
  tl_trash=$tl_data/Trash
  mkdir -p -- "$tl_data" || fail "cannot make $tl_data"
  for tl_folder in "$tl_trash" "$tl_trash/files" "$tl_trash/info"; do
    [ -d "$tl_folder" ] || mkdir -m 700 -- "$tl_folder" || fail "cannot make the Trash folder $tl_folder"
  done
  tl_id=$(stat -c %d:%i -- "$tl_path") || fail "cannot read the item"
  # Only a rename keeps the item whole and untouched; the home Trash takes nothing from another volume.
  [ "${tl_id%%:*}" = "$(stat -c %d -- "$tl_trash/files")" ] || fail "the item lies on another volume than the Trash"
  # The first bytes of the name, a last character that the cut may have split dropped with it.
  tl_short=$(printf '%s' "${tl_path##*/}" | head -c "$long_name_limit" |
    LC_ALL=C sed '$ s/[\xc0-\xff][\x80-\xbf]\{0,3\}$//'
    echo x)
  tl_short=${tl_short%x}
  tl_info=$(printf '[Trash Info]\nPath=%s\nDeletionDate=%s\n' "$(percent_encoded "$tl_path")" \
    "$(date +%Y-%m-%dT%H:%M:%S)"; echo x)
  tl_info=${tl_info%x}
  tl_n=1
  while [ "$tl_n" -le 1000 ]; do
    tl_name=$tl_short
    [ "$tl_n" -eq 1 ] || tl_name="$tl_short.$tl_n"
    tl_n=$((tl_n + 1))
    # The info file is made only where none is, which claims the name against another removal; the item is
    # moved only where nothing is, and it has gone to the Trash when the Trash holds that very item.
    if ! (set -C && printf '%s' "$tl_info" >"$tl_trash/info/$tl_name.trashinfo") 2>/dev/null; then
      [ -w "$tl_trash/info" ] || fail "cannot write to the Trash"
      continue
    fi
    mv -T -n -- "$tl_path" "$tl_trash/files/$tl_name" 2>/dev/null
    [ "$(stat -c %d:%i -- "$tl_trash/files/$tl_name" 2>/dev/null)" = "$tl_id" ] && exit 0
    rm -f -- "$tl_trash/info/$tl_name.trashinfo"
    [ -e "$tl_trash/files/$tl_name" ] || [ -L "$tl_trash/files/$tl_name" ] || fail "cannot move the item to the Trash"
  done
  fail "no free name in the Trash"
}

if [ "$(printf '%s' "${bare##*/}" | wc -c)" -gt "$long_name_limit" ]; then
  trash_under_short_name "$bare"
fi
exec gio trash -- "$item"
