# Sourced by the bundle's scripts: the one rule for the paths they are given.
# check_path WHAT PATH fails unless PATH is absolute, holds no "." or ".." name and is neither "/" nor the
# home folder. A "." or ".." would be climbed from where a link leads by the system and from the link by a
# tool that folds the text, so the two would name different items: such a path is refused, not resolved.
# The home folder is compared where it really lies, by $HOME and by the user database, with every folder
# above the item resolved, so no spelling of it ("//home/me", a link to the folder above) gets through.

resolved_folder() {
  (cd -P -- "$1" 2>/dev/null && pwd -P)
}

is_home() {
  cp_parent=${1%/*}
  [ -n "$cp_parent" ] || cp_parent=/
  cp_folder=$(resolved_folder "$cp_parent") || return 1
  case $cp_folder in
    /) cp_where=/${1##*/} ;;
    *) cp_where=$cp_folder/${1##*/} ;;
  esac
  for cp_home in "${HOME:-}" "$(getent passwd "$(id -u)" 2>/dev/null | cut -d: -f6)"; do
    case $cp_home in
      /*) [ "$(resolved_folder "$cp_home")" = "$cp_where" ] && return 0 ;;
    esac
  done
  return 1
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
