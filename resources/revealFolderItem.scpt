#!/bin/sh
# revealFolderItem PATH
# Asks the file manager to show the item selected. Without one that answers on the session bus, opens the
# folder that holds the item with the desktop's application for folders; the item itself is never opened,
# since that could run it.
# Status: 0 shown (or being shown), 2 refused, 3 nothing could show the folder.
set -u

nothing_could_show=3

fail() {
  printf 'revealFolderItem: %s\n' "$1" >&2
  exit 2
}

# Run by its path, as the program runs it; without the rule beside it the script stops here.
. "${0%/*}/checkPath.sh"

[ $# -ge 1 ] || fail "no item given"
check_path "an item" "$1"

# A file URI with every byte outside the unreserved set percent-encoded, so it holds no quote and can sit
# inside the text form of a D-Bus string array as it is.
file_uri() {
  printf '%s' "$1" | od -An -v -tx1 | awk '
    BEGIN { for (i = 0; i < 256; i++) value[sprintf("%02x", i)] = i; printf "file://" }
    {
      for (f = 1; f <= NF; f++) {
        v = value[$f]
        if ((v >= 48 && v <= 57) || (v >= 65 && v <= 90) || (v >= 97 && v <= 122) ||
            v == 45 || v == 46 || v == 95 || v == 126 || v == 47)
          printf "%c", v
        else
          printf "%%%s", toupper($f)
      }
    }'
}

uri=$(file_uri "$1") || fail "cannot form the item's URI"

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  if gdbus call --session --timeout 10 --dest org.freedesktop.FileManager1 \
      --object-path /org/freedesktop/FileManager1 \
      --method org.freedesktop.FileManager1.ShowItems "['$uri']" "''" >/dev/null 2>&1; then
    exit 0
  fi
fi

bare=${1%"${1##*[!/]}"}
parent=${bare%/*}
[ -n "$parent" ] || parent=/

if gio open "$parent" >/dev/null 2>&1; then
  exit 0
fi

# Whether the desktop names an application for folders whose desktop file is there. Without one the opener
# has no way to show a folder: it tries what else it knows and gives up only seconds later, by which time
# the wait below would have taken it for showing the folder.
folder_handler_exists() {
  command -v xdg-mime >/dev/null 2>&1 || return 1
  handler=$(xdg-mime query default inode/directory 2>/dev/null) || return 1
  newline='
'
  handler=${handler%%"$newline"*}
  case $handler in
    *.desktop) ;;
    *) return 1 ;;
  esac
  case $handler in
    */* | .*) return 1 ;;
  esac
  data_dirs=${XDG_DATA_HOME:-${HOME:-/nonexistent}/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
  saved_ifs=$IFS
  IFS=:
  for dir in $data_dirs; do
    # A desktop file in a folder of its own is named with a "-" in place of the "/".
    if [ -f "$dir/applications/$handler" ] || [ -f "$dir/applications/${handler%%-*}/${handler#*-}" ]; then
      IFS=$saved_ifs
      return 0
    fi
  done
  IFS=$saved_ifs
  return 1
}

command -v xdg-open >/dev/null 2>&1 || exit "$nothing_could_show"
folder_handler_exists || exit "$nothing_could_show"

# Some desktops run the opener in the foreground until its window closes, so it is not waited for to the end.
# With an application for folders, an opener that fails does so at once (no display), so one still running
# after a short while is taken to be showing the folder. TAVON_REVEAL_WAIT_MS sets that while in milliseconds.
# Anything but a plain count under ten seconds (a leading zero would be read as octal) keeps the default.
wait_ms=${TAVON_REVEAL_WAIT_MS:-1500}
case $wait_ms in
  '' | *[!0-9]* | 0?* | ?????*) wait_ms=1500 ;;
esac
xdg-open "$parent" </dev/null >/dev/null 2>&1 &
opener=$!
# Counted in steps rather than read from a clock, so the wait is never shorter than asked, however slow the
# machine; the foreground sleep also lets the shell collect an opener that has ended, so kill -0 sees it gone.
steps=$(((wait_ms + 49) / 50))
while kill -0 "$opener" 2>/dev/null; do
  [ "$steps" -gt 0 ] || exit 0
  sleep 0.05
  steps=$((steps - 1))
done
wait "$opener" && exit 0
exit "$nothing_could_show"
