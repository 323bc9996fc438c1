#!/bin/sh
# Installs the Debian packages Tarvelo needs to build, test and run.
# Does nothing when every package is already there.
set -eu

PACKAGES="
cmake make g++ pkg-config
ninja-build clang lld
qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-positioning-dev
gstreamer1.0-plugins-base
pulseaudio pulseaudio-utils
libcanberra-dev libcanberra-pulse sound-theme-freedesktop
libxcb-xinput-dev libpulse-dev libical-dev libicu-dev libudev-dev
libecal2.0-dev evolution-data-server
bootstrap-icons adwaita-icon-theme
fonts-lato
xvfb xauth dbus-daemon
x11-xserver-utils
"
# `make bench` also drives a player and the pointer.
if [ "${1:-}" = bench ]; then
  PACKAGES="$PACKAGES mpv mpv-mpris xdotool"
fi

# Track titles, notes and clipboard text carry emoji and CJK characters: a
# desktop without fonts for them draws empty boxes. Their fonts come only
# where fontconfig finds none.
covers() {
  fc-list "$1" family 2>/dev/null | grep -q .
}
covers ':charset=1f3a7' || PACKAGES="$PACKAGES fonts-noto-color-emoji"
for lang in ja ko zh-cn; do
  if ! covers ":lang=$lang"; then
    PACKAGES="$PACKAGES fonts-noto-cjk"
    break
  fi
done

missing=""
for pkg in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $pkg" ;;
  esac
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "Missing packages:$missing; run this as root or install sudo." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
