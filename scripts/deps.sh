#!/bin/sh
# Installs the Debian 12 packages that the build, the program and the tests need, when any is missing.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-gtk-platformtheme qt6-translations-l10n qt6-base-private-dev libgl-dev libplist-dev libplist-utils libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  clang libclang-rt-14-dev clang-format
  python3 libglib2.0-bin trash-cli xdg-utils xdg-user-dirs dbus-x11 desktop-file-utils
  fonts-noto-cjk adwaita-icon-theme hicolor-icon-theme shared-mime-info attr
  xvfb xdotool x11-utils imagemagick at-spi2-core gir1.2-atspi-2.0 python3-gi orca"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
