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

missing() {
    echo "$1 is not installed"
    [ "${CI:-}" = true ] && exit 1
    exit 77
}
for tool in Xvfb dbus-daemon xprop xwininfo playerctl pulseaudio pactl; do
    command -v $tool >/dev/null 2>&1 || missing $tool
done

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT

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
