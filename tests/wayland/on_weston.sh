#!/bin/bash
# Runs a client under a headless weston of its own and checks what its windows became, from the
# client's WAYLAND_DEBUG log. Exit 77 (skipped) when weston (or, for the pointer, Xvfb or xdotool)
# is not installed; under CI=true a missing tool fails the test instead.
#   on_weston.sh program <Lumbra5>                   the main window maps and the program stays up
#   on_weston.sh popups <popup_probe> <program dir>  each popup opens where it belongs
#   on_weston.sh pointer <popup_probe> <program dir> the same driven by a real pointer: hover opens,
#                                                    a click on the window closes, a drag moves
set -u
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=../support/harness.sh
source "$here/../support/harness.sh"
require_tools weston $([ "$mode" = pointer ] && echo Xvfb xdotool)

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
if [ "$mode" = pointer ]; then
    # weston draws into an X window on a virtual screen of its own, where xdotool drives the pointer.
    # The kiosk shell centres a window of fixed size, so its place on the screen is known.
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    [ -s "$tmp/display" ] || fail "Xvfb did not start"
    xdisplay=:$(head -n 1 "$tmp/display")
    DISPLAY=$xdisplay weston --backend=x11-backend.so --shell=kiosk-shell.so --use-pixman --socket=$socket \
        --width=1280 --height=800 --idle-time=0 --no-config --log="$tmp/weston.log" >/dev/null 2>&1 &
else
    weston --backend=headless-backend.so --socket=$socket --width=1280 --height=800 --idle-time=0 \
        --no-config --log="$tmp/weston.log" >/dev/null 2>&1 &
fi
pids+=($!)
for _ in $(seq 150); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || fail "weston ended at start"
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
pointer)
    run_client "$1" "$2"
    wait_for 25 'mapped=1' || fail "the probe window did not map"
    sleep 1
    # The window's top-left on the screen: centred on the 1280 x 800 output at the screen's origin.
    wx=$(((1280 - 734) / 2)) wy=$(((800 - 500) / 2))
    pointer() { DISPLAY=$xdisplay xdotool "$@"; }
    centre_of() { grep "^element $1 " "$tmp/client.out" | awk -v wx=$wx -v wy=$wy '{print wx + $3 + int($5 / 2), wy + $4 + int($6 / 2)}'; }
    # weston takes the pointer over once it enters its window from outside.
    pointer mousemove 1390 890
    sleep 0.3
    pointer mousemove $((wx + 20)) $((wy + 250))
    sleep 0.5
    popup_at() {
        read -r _ _ x y w h < <(grep "^expect $1 " "$tmp/client.out")
        echo "^popup $x $y $w $h parent=Lumbra5 popup probe mapped=1 closed=$2"
    }
    read -r x y < <(centre_of btnFmPlay_Volume)
    pointer mousemove "$x" "$y"
    wait_for 10 "$(popup_at vgpPopvolume 0)" || fail "hovering the volume button opened no popup at its place"
    pointer mousemove $((wx + 20)) $((wy + 250)) click 1
    wait_for 10 "$(popup_at vgpPopvolume 1)" || fail "a click on the main window left the volume popup open"
    read -r x y < <(centre_of btn_share_slide)
    pointer mousemove "$x" "$y"
    wait_for 10 "$(popup_at vgpShare 0)" || fail "hovering the share button opened no share strip at its place"
    pointer mousemove $((wx + 20)) $((wy + 250)) click 1
    wait_for 10 "$(popup_at vgpShare 1)" || fail "a click on the main window left the share strip open"
    pointer mousedown 1
    sleep 0.2
    pointer mousemove $((wx + 120)) $((wy + 200))
    sleep 0.2
    pointer mouseup 1
    wait_for 10 '^move Lumbra5 popup probe$' || fail "a drag by the background did not ask the compositor to move the window"
    read -r x y < <(centre_of btnFmPlay_Suggest)
    pointer mousemove "$x" "$y" click 1
    read -r _ _ x y w h < <(grep "^expect MessagePopup1 " "$tmp/client.out")
    for _ in $(seq 50); do
        grep -q "^shown MessagePopup1 " "$tmp/client.out" && break
        sleep 0.2
    done
    grep -q "^shown MessagePopup1 inside $x $y $w $h\$" "$tmp/client.out" ||
        fail "clicking the feedback button did not draw the feedback popup in the main window at $x,$y"
    check_no_protocol_error
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
awk -f "$here/wayland_roles.awk" "$tmp/client.err"
echo "$mode: ok"
exit 0
