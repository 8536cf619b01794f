# Sourced by the bundle's scripts after checkPath.sh: the one way they move an item to the Trash.
#
# trash_item PATH JUDGED [DATE] moves the item at PATH to the freedesktop.org Trash of the file system it lies on.
# PATH is absolute and has passed check_path; a trailing "/" says the program took the item for a folder, and
# a link is moved as the link all the same. JUDGED, unless empty, is where the program found the item just
# before: its folder with every link resolved, "/", and its name. DATE, "YYYY-MM-DDThh:mm:ss" in local time,
# is the deletion time to record; without it the script asks date. It answers
#   0  moved, listed in the Trash and restorable from it;
#   2  refused: no such item, a bad argument;
#   3  changed since it was judged: it no longer lies where JUDGED says, or something took its place;
#   4  the Trash could not take it: the item stays, and nothing of this run is left in the Trash.
# and writes one line on stderr for each failure.
#
# The move is done here rather than by a desktop tool, which on a full disk moves the item and leaves an
# empty info file that no Trash reader can use. Here the info file comes first, under a name claimed against
# other removals, is read back whole, and only then is the item renamed into files/ in one step that
# replaces nothing.
# A removal runs this once for each item, and starting a process costs more than all the rest of the work,
# so a plain file or folder costs one, mv for the rename, when the caller gives the deletion time (and one
# more, date, when it does not). The rest
# is shell built-ins, with what only the system knows read from /proc; stat runs only for other kinds of
# item and for a Trash on another volume, awk only for a name too long for the Trash.

trash_note() {
  printf '%s: %s\n' "${0##*/}" "$1" >&2
}

# Sets ti_mount to the id of the mount that holds the folder $1, or to "" when /proc cannot say. Two folders
# on one device may still lie on two mounts (a bind mount), where a rename fails and mv would copy and
# delete instead; an item on its way to the Trash must never be copied, so mounts are compared, not devices.
mount_of() {
  ti_mount=
  { while read -r ti_key ti_value; do
    [ "$ti_key" = mnt_id: ] && ti_mount=$ti_value && break
  done </proc/self/fdinfo/9; } 2>/dev/null 9<"$1"
}

# Makes the Trash folder $1 with its files/ and info/ when they are missing. With $2 set it lies at the top
# of a volume others may write to, so it must be the user's own folder and not a link to somewhere else.
own_trash() {
  if [ -n "$2" ]; then
    if [ -e "$1" ] || [ -L "$1" ]; then
      [ -d "$1" ] && [ ! -L "$1" ] && [ -O "$1" ] || return 1
    else
      mkdir -m 700 -- "$1" 2>/dev/null || return 1
    fi
  fi
  [ -d "$1/files" ] && [ -d "$1/info" ] || mkdir -p -m 700 -- "$1" "$1/files" "$1/info" 2>/dev/null
}

# Sets ti_trash to the Trash that takes the item and ti_record to the path its info file names.
trash_place() {
  case ${XDG_DATA_HOME-} in
    /*) ti_trash=$XDG_DATA_HOME/Trash ;;
    *)
      case ${HOME-} in
        /*) ti_trash=$HOME/.local/share/Trash ;;
        *)
          trash_note "no home Trash: neither XDG_DATA_HOME nor HOME is an absolute path"
          return 4
          ;;
      esac
      ;;
  esac
  # The home Trash takes the item when it lies on the item's mount; the deepest of its folders that exists
  # tells, so that it is not made for an item that goes elsewhere.
  mount_of .
  ti_here=$ti_mount
  ti_anchor=$ti_trash/files
  while [ ! -d "$ti_anchor" ]; do
    case $ti_anchor in
      ?*/*) ti_anchor=${ti_anchor%/*} ;;
      *) ti_anchor=/ ;;
    esac
  done
  mount_of "$ti_anchor"
  ti_home=
  if [ -n "$ti_here" ] && [ -n "$ti_mount" ]; then
    [ "$ti_here" != "$ti_mount" ] || ti_home=1
  elif [ "$(stat -c %d -- "$ti_anchor" 2>/dev/null)" = "$(stat -c %d -- . 2>/dev/null)" ]; then
    ti_home=1
  fi
  if [ -n "$ti_home" ]; then
    if ! own_trash "$ti_trash" ""; then
      trash_note "cannot make the Trash at $ti_trash"
      return 4
    fi
    # The path as the program gave it, each run of "/" made one.
    ti_record=$ti_path
    while :; do
      case $ti_record in
        *//*) ti_record=${ti_record%%//*}/${ti_record#*//} ;;
        *) break ;;
      esac
    done
    return 0
  fi

  # Another volume: the Trash at its top, as the freedesktop.org layout has it. A shared ".Trash" there
  # serves only when it is a real folder with the sticky bit, so that no user can take another's folder in
  # it. A mount point is printed whole and holds no "//", so the "//" after it marks its end.
  ti_top=$(stat -c '%m//' -- . 2>/dev/null)
  ti_top=${ti_top%//}
  # stat finds the top where the device changes, which a bind mount of the same device does not show: a
  # top on another mount than the item is no top of its volume, and nothing is made there.
  ti_mount=
  [ -z "$ti_top" ] || mount_of "$ti_top"
  if [ -z "$ti_mount" ] || [ "$ti_mount" != "$ti_here" ]; then
    trash_note "cannot tell the top of the volume that holds $ti_path"
    return 4
  fi
  user_id
  ti_top=${ti_top%/}
  if [ -d "$ti_top/.Trash" ] && [ ! -L "$ti_top/.Trash" ] && [ -k "$ti_top/.Trash" ] &&
    own_trash "$ti_top/.Trash/$cp_uid" strict; then
    ti_trash=$ti_top/.Trash/$cp_uid
  elif own_trash "$ti_top/.Trash-$cp_uid" strict; then
    ti_trash=$ti_top/.Trash-$cp_uid
  else
    trash_note "cannot use a Trash on the volume at ${ti_top:-/}"
    return 4
  fi
  # Named from the top of the volume, the item is still found when the volume is mounted elsewhere.
  ti_record=${ti_where#"$ti_top"/}
}

# A name of more than 200 bytes is cut to 200, dropping a last character the cut split, so that with
# ".trashinfo" and a number it still fits the 255 bytes of a file name; the info file keeps the whole path.
# awk writes the shortened name of TI_NAME and "/", so that "$(...)" keeps a trailing line feed of it.
short_awk='
BEGIN {
  for (i = 1; i < 256; i++) byte[sprintf("%c", i)] = i
  name = substr(ENVIRON["TI_NAME"], 1, 200)
  for (k = 200; k > 196; k--) {
    b = byte[substr(name, k, 1)]
    if (b < 128) break
    if (b >= 192) {
      if (201 - k < (b >= 240 ? 4 : b >= 224 ? 3 : 2)) name = substr(name, 1, k - 1)
      break
    }
  }
  printf "%s/", name
}'

# Writes $1 with every byte but the unreserved ones and "/" as %XX. Runs of bytes that stay as they are go
# out whole; the shell's printf tells the value of a byte written after a quote.
percent_encoded() {
  pe_rest=$1
  while [ -n "$pe_rest" ]; do
    pe_kept=${pe_rest%%[!-./0-9A-Z_a-z~]*}
    if [ -n "$pe_kept" ]; then
      printf '%s' "$pe_kept"
      pe_rest=${pe_rest#"$pe_kept"}
      [ -n "$pe_rest" ] || break
    fi
    pe_byte=${pe_rest%"${pe_rest#?}"}
    printf '%%%02X' "'$pe_byte"
    pe_rest=${pe_rest#?}
  done
}

# Writes the info file's text for ti_record to stdout. The shell writes all but the time, which the caller
# gives (the program does) or else date adds, the one process this then costs.
info_text() {
  printf '[Trash Info]\nPath=' && percent_encoded "$ti_record" || return 1
  if [ -n "$ti_date" ]; then
    printf '\nDeletionDate=%s\n' "$ti_date"
  else
    date '+%nDeletionDate=%Y-%m-%dT%H:%M:%S'
  fi
}

# True when the info file $1 is whole: the three lines info_text writes, the path as long as ti_record's
# once decoded, and nothing after. A full disk leaves such a file empty or cut short.
reads_back() {
  { IFS= read -r ti_line1 && IFS= read -r ti_line2 && IFS= read -r ti_line3 &&
    ! IFS= read -r ti_line4 && [ -z "$ti_line4" ]; } 2>/dev/null <"$1" || return 1
  [ "$ti_line1" = "[Trash Info]" ] || return 1
  case $ti_line3 in
    DeletionDate=[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]) ;;
    *) return 1 ;;
  esac
  ti_coded=${ti_line2#Path=}
  [ "Path=$ti_coded" = "$ti_line2" ] || return 1
  ti_length=${#ti_coded}
  while :; do
    case $ti_coded in
      *%[0-9A-F][0-9A-F]*) ;;
      *) break ;;
    esac
    ti_coded=${ti_coded#*%[0-9A-F][0-9A-F]}
    ti_length=$((ti_length - 2))
  done
  [ "$ti_length" -eq "${#ti_record}" ]
}

# True when $1 is the item: the one held open on fd 9, or else the one of device and inode $ti_id.
is_item() {
  if [ -n "$ti_id" ]; then
    [ "$(stat -c %d:%i -- "$1" 2>/dev/null)" = "$ti_id" ]
  else
    [ ! -L "$1" ] && [ "$1" -ef /proc/self/fd/9 ]
  fi
}

# Claims a name in the Trash with the info file, then renames the item there.
trash_move() {
  ti_short=$ti_name
  if [ "${#ti_name}" -gt 200 ]; then
    ti_short=$(TI_NAME=$ti_name awk "$short_awk") || {
      trash_note "cannot shorten the name of $ti_path"
      return 4
    }
    ti_short=${ti_short%/}
  fi
  ti_n=1
  while [ "$ti_n" -le 10000 ]; do
    ti_tname=$ti_short
    [ "$ti_n" -eq 1 ] || ti_tname=$ti_short.$ti_n
    ti_n=$((ti_n + 1))
    ti_file=$ti_trash/info/$ti_tname.trashinfo
    ti_dest=$ti_trash/files/$ti_tname
    if [ -e "$ti_file" ] || [ -L "$ti_file" ] || [ -e "$ti_dest" ] || [ -L "$ti_dest" ]; then
      continue
    fi
    # The info file claims the name: made only where nothing is (noclobber), so that two removals never
    # share one. Failing for any other reason than that the name is taken, or written short, it ends the
    # run at once: a full disk would fail the same way for every further name.
    ti_made=
    set -C
    { ti_made=1 && info_text; } 2>/dev/null >"$ti_file"
    ti_wrote=$?
    set +C
    if [ -z "$ti_made" ]; then
      if [ -e "$ti_file" ] || [ -L "$ti_file" ]; then
        continue
      fi
      trash_note "cannot write to $ti_trash/info"
      return 4
    fi
    if [ "$ti_wrote" -ne 0 ] || ! reads_back "$ti_file"; then
      rm -f -- "$ti_file"
      trash_note "cannot write the info file in $ti_trash/info (is the disk full?)"
      return 4
    fi

    # "mv -n" renames without replacing anything, and leaves all as it was when the name was taken in
    # files/ meanwhile: then the next name is tried.
    mv -T -n -- "./$ti_name" "$ti_dest" 2>/dev/null
    ti_status=$?
    is_item "$ti_dest" && return 0
    if is_item "./$ti_name"; then
      rm -f -- "$ti_file"
      [ "$ti_status" -ne 0 ] || continue
      trash_note "cannot move $ti_path to the Trash"
      return 4
    fi
    # The item has left its place and what arrived, if anything, is not the item: its name was taken by
    # something else between the look and the rename. That goes back where it was found; the info file
    # goes once nothing of it is left in the Trash.
    if [ ! -e "$ti_dest" ] && [ ! -L "$ti_dest" ]; then
      rm -f -- "$ti_file"
      trash_note "$ti_path left its place while it was being moved"
    elif mv -T -n -- "$ti_dest" "./$ti_name" 2>/dev/null && [ ! -e "$ti_dest" ] && [ ! -L "$ti_dest" ]; then
      rm -f -- "$ti_file"
      trash_note "something took the place of $ti_path and was put back"
    else
      trash_note "something took the place of $ti_path and is left in the Trash, restorable"
    fi
    return 3
  done
  trash_note "no free name in the Trash for $ti_path"
  return 4
}

trash_item() {
  ti_path=${1%"${1##*[!/]}"}
  ti_judged=$2
  # The deletion time as the info file writes it, local time; anything else is not taken.
  ti_date=${3-}
  case $ti_date in
    [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]) ;;
    *) ti_date= ;;
  esac
  ti_name=${ti_path##*/}
  ti_parent=${ti_path%/*}
  [ -n "$ti_parent" ] || ti_parent=/
  case $ti_judged in
    '' | /*) ;;
    *)
      trash_note "refusing a judged location that is not an absolute path"
      return 2
      ;;
  esac

  # From here on the shell holds the item's folder as its working folder, in this shell and not a subshell,
  # and names the item "./name" in it: a folder above that is swapped for a link after the comparison below
  # no longer changes which item moves. What stays open: a swap between the program's judgement and this
  # "cd" (the comparison catches it); the entry "./name" itself replaced between the look below and the
  # rename (caught after the rename, as the item is known by its inode, and put back); and the held folder
  # being moved elsewhere meanwhile, when the item in it, still the one judged, moves with an info file
  # naming where it was.
  if ! cd -P -- "$ti_parent" 2>/dev/null; then
    trash_note "no folder at $ti_parent"
    return 2
  fi
  # After "cd -P" the shell's PWD is the folder with every link resolved, byte for byte; "$(pwd -P)" would
  # lose a trailing line feed of its name and cost a process.
  case $PWD in
    /) ti_where=/$ti_name ;;
    /*) ti_where=$PWD/$ti_name ;;
    *)
      trash_note "cannot tell where $ti_parent lies"
      return 3
      ;;
  esac
  if [ -n "$ti_judged" ] && [ "$ti_judged" != "$ti_where" ] &&
    { [ "$PWD" != / ] || [ "$ti_judged" != "/$ti_where" ]; }; then
    trash_note "$ti_path no longer lies where it was judged to"
    return 3
  fi
  if [ ! -e "./$ti_name" ] && [ ! -L "./$ti_name" ]; then
    trash_note "no item at $ti_path"
    return 2
  fi
  if [ "$ti_path" != "$1" ] && [ ! -d "./$ti_name" ] && [ ! -L "./$ti_name" ]; then
    trash_note "$ti_path is no longer a folder"
    return 3
  fi
  if is_home "./$ti_name"; then
    trash_note "refusing the home folder"
    return 2
  fi
  trash_place || return
  # The last word before anything is written: files/ itself may lead to another mount.
  mount_of "$ti_trash/files"
  if [ -n "$ti_here" ] && [ "$ti_mount" != "$ti_here" ]; then
    trash_note "the Trash at $ti_trash lies on another mount than $ti_path"
    return 4
  fi

  # A plain file or folder is held open on fd 9 while it moves: the Trash entry is the item when it is what
  # fd 9 holds. Opening anything else could block (a pipe) or act (a device), and a link would be opened
  # where it leads, so those are known again by device and inode.
  ti_id=
  if [ ! -L "./$ti_name" ] && { [ -f "./$ti_name" ] || [ -d "./$ti_name" ]; } && [ -r "./$ti_name" ]; then
    ti_held=
    { [ -e /proc/self/fd/9 ] && ti_held=1 && trash_move; } 9<"./$ti_name"
    ti_status=$?
    [ -z "$ti_held" ] || return "$ti_status"
  fi
  if ! ti_id=$(stat -c %d:%i -- "./$ti_name" 2>/dev/null); then
    trash_note "cannot read $ti_path"
    return 2
  fi
  trash_move
}
