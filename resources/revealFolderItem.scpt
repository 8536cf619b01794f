#!/bin/sh
# revealFolderItem PATH
# Asks the file manager to show the item selected. Without one that answers on the session bus, opens the
# folder that holds the item; the item itself is never opened, since that could run it.
set -u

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
if command -v xdg-open >/dev/null 2>&1; then
  # Some desktops run the opener in the foreground until its window closes; do not wait for it.
  xdg-open "$parent" >/dev/null 2>&1 &
  exit 0
fi
fail "no file manager could show the item"
