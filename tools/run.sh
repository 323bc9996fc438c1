#!/bin/sh
# Starts Tarvelo; under Xvfb when there is no display, and on a private
# session bus when there is none.
set -eu
bin="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Tarvelo under Xvfb (1920x1080)."
  set -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$bin"
else
  set -- "$bin"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null 2>&1; then
  set -- dbus-run-session -- "$@"
fi
exec "$@"
