#!/bin/bash
# Runs a test program on a desktop of its own, as light desktops are: an X server (Xvfb, white root,
# no window manager, no compositing manager) and a private session bus. With --tray-host WATCHER,
# the stand-in StatusNotifierWatcher runs on that bus first, as on a D-Bus tray desktop.
#   on_desktop.sh [--tray-host <sni_watcher>] <program> [arguments...]
# Exit 77 (skipped) when a tool is missing, except under CI=true, where a missing tool fails.
set -u
watcher=
if [ "${1:-}" = --tray-host ]; then
    watcher=$2
    shift 2
fi

# shellcheck source=../support/harness.sh
source "$(dirname "$0")/../support/harness.sh"
require_tools Xvfb dbus-daemon xprop xwininfo playerctl pulseaudio pactl

Xvfb -displayfd 3 -screen 0 1280x1024x24 -wr -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$tmp/display")

dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$tmp/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/bus" ] && break; sleep 0.1; done
[ -s "$tmp/bus" ] || { echo "the session bus did not start"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/bus")

if [ -n "$watcher" ]; then
    "$watcher" >"$tmp/watcher.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do grep -q '^ready' "$tmp/watcher.out" 2>/dev/null && break; sleep 0.1; done
    grep -q '^ready' "$tmp/watcher.out" || { echo "the tray host did not start"; cat "$tmp/watcher.out"; exit 1; }
fi

mkdir -m 0700 "$tmp/runtime"
export XDG_RUNTIME_DIR=$tmp/runtime QT_QPA_PLATFORM=xcb
"$@"
status=$?
[ -n "$watcher" ] && { echo "--- tray host"; cat "$tmp/watcher.out"; }
exit $status
