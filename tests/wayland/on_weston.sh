#!/bin/bash
# Runs a client under a headless weston of its own and checks what its windows became, from the
# client's WAYLAND_DEBUG log. Exit 77 (skipped) when weston is not installed.
#   on_weston.sh program <Lumbra5>                  the main window maps and the program stays up
#   on_weston.sh popups <popup_probe> <program dir> each popup opens where it belongs
set -u
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v weston >/dev/null 2>&1; then
    echo "weston is not installed: skipped"
    exit 77
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- what the windows became"; awk -f "$here/wayland_roles.awk" "$tmp/client.err" 2>/dev/null
    echo "--- client stdout"; tail -n 20 "$tmp/client.out" 2>/dev/null
    echo "--- client stderr (no protocol lines)"; grep -v -E '^\[[0-9. ]+\]' "$tmp/client.err" 2>/dev/null | tail -n 20
    echo "--- weston"; tail -n 20 "$tmp/weston.log" 2>/dev/null
    exit 1
}

mkdir -m 0700 "$tmp/runtime"
mkdir "$tmp/home" "$tmp/config"
export XDG_RUNTIME_DIR=$tmp/runtime HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
socket=lumbra-test
weston --backend=headless-backend.so --socket=$socket --width=1280 --height=800 --idle-time=0 \
    --no-config --log="$tmp/weston.log" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 150); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || fail "weston ended at start"
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston opened no socket"

# Wait up to $1 seconds for the summary to contain a line matching $2.
wait_for() {
    local seconds=$1 pattern=$2
    for _ in $(seq $((seconds * 5))); do
        awk -f "$here/wayland_roles.awk" "$tmp/client.err" | grep -q -E "$pattern" && return 0
        kill -0 "$client" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

run_client() {
    env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket WAYLAND_DEBUG=client \
        LUMBRA_NO_UPDATE_AGENT=1 \
        QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
        "$@" >"$tmp/client.out" 2>"$tmp/client.err" &
    client=$!
    pids+=($client)
}

check_no_protocol_error() {
    if grep -q -E 'wl_display@1\.error\(|protocol error|experienced a fatal error' "$tmp/client.err"; then
        fail "the compositor reported a protocol error"
    fi
}

case $mode in
program)
    run_client "$1"
    wait_for 25 '^toplevel .* title=Lumbra5 .*mapped=1' || fail "the main window did not map"
    sleep 3
    kill -0 "$client" 2>/dev/null || fail "Lumbra5 ended after its window mapped"
    check_no_protocol_error
    ;;
popups)
    run_client "$1" "$2" --open-all --quit-after=9000
    wait_for 25 'mapped=1' || fail "the probe window did not map"
    for _ in $(seq 100); do
        grep -q '^opened all' "$tmp/client.out" && break
        kill -0 "$client" 2>/dev/null || fail "the probe ended early"
        sleep 0.2
    done
    grep -q '^opened all' "$tmp/client.out" || fail "the probe did not open its popups"
    check_no_protocol_error
    roles=$(awk -f "$here/wayland_roles.awk" "$tmp/client.err")
    # Hover popups are compositor popups anchored where the window places them.
    for name in vgpPopvolume vgpShare; do
        read -r _ _ x y w h < <(grep "^expect $name " "$tmp/client.out")
        echo "$roles" | grep -q -E "^popup $x $y $w $h parent=Lumbra5 popup probe mapped=1" ||
            fail "$name did not open as a popup at $x,$y (${w}x$h) beside the main window"
    done
    # The feedback popup takes typing, which a popup surface cannot; it lies within the main
    # window, so it is drawn there, at its place.
    read -r _ _ x y w h < <(grep "^expect MessagePopup1 " "$tmp/client.out")
    grep -q "^shown MessagePopup1 inside $x $y $w $h\$" "$tmp/client.out" ||
        fail "the feedback popup is not drawn in the main window at $x,$y (${w}x$h)"
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
awk -f "$here/wayland_roles.awk" "$tmp/client.err"
echo "$mode: ok"
exit 0
