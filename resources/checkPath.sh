# Sourced by the bundle's scripts: the one rule for the paths they are given.
# check_path WHAT PATH fails unless PATH is absolute, holds no "." or ".." name and is neither "/" nor the
# home folder. A "." or ".." would be climbed from where a link leads by the system and from the link by a
# tool that folds the text, so the two would name different items: such a path is refused, not resolved.
# The home folder is compared by what it is, not by how it is spelt: the item is the home when it is that
# very folder (same device and inode), so no spelling of it ("//home/me", a link to the folder above, a name
# that ends in a line feed) gets through, and nothing here passes a name through "$(...)", which would drop
# trailing line feeds. Only shell built-ins run here unless HOME is unset, so the check costs no process.

# Sets cp_uid to the user's numeric id, read from the shell's own status so that no process is started.
user_id() {
  [ -z "${cp_uid-}" ] || return 0
  { while read -r cp_key cp_value cp_rest; do
    [ "$cp_key" = Uid: ] && cp_uid=$cp_value && break
  done </proc/self/status; } 2>/dev/null
  [ -n "${cp_uid-}" ] || cp_uid=$(id -u)
}

# Sets cp_home to the home folder without its trailing "/", or to "" when none is known. $HOME is the home
# the program and the desktop go by; the user database stands in only when HOME is not an absolute path,
# since a relative one would be read from wherever the script happens to be.
home_folder() {
  [ -z "${cp_home_known-}" ] || return 0
  cp_home_known=1
  case ${HOME-} in
    /*) cp_home=$HOME ;;
    *)
      user_id
      # A line of the user database holds no line feed, so "$(...)" loses nothing of it.
      cp_home=$(getent passwd "$cp_uid" 2>/dev/null)
      cp_home=${cp_home#*:*:*:*:*:}
      cp_home=${cp_home%:*}
      case $cp_home in
        /*) ;;
        *) cp_home= ;;
      esac
      ;;
  esac
  cp_home=${cp_home%"${cp_home##*[!/]}"}
}

# True when PATH (absolute, or relative to the folder the caller holds) is the home folder. A link is moved as
# the link, so a link is the home only when HOME itself names a link and both lead to the same folder.
# "-ef" (same device and inode) is not in POSIX, but dash and bash, the shells /bin/sh can be, both have it.
is_home() {
  home_folder
  [ -n "$cp_home" ] || return 1
  if [ -L "$1" ]; then
    [ -L "$cp_home" ] && [ "$1" -ef "$cp_home" ]
  else
    [ "$1" -ef "$cp_home" ]
  fi
}

check_path() {
  case $2 in
    /*) ;;
    *) fail "refusing $1 that is not an absolute path" ;;
  esac
  case /$2/ in
    */./* | */../*) fail "refusing $1 with a \".\" or \"..\" name in its path" ;;
  esac
  cp_trimmed=${2%"${2##*[!/]}"}
  [ -n "$cp_trimmed" ] || fail "refusing / as $1"
  if is_home "$cp_trimmed"; then
    fail "refusing the home folder as $1"
  fi
}
