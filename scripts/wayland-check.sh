#!/bin/bash
# Screenshots of the player under a Wayland compositor, for a person to look at: weston runs nested
# in a virtual X screen (Xvfb), so xdotool can move its pointer and ImageMagick can grab the screen.
# Shows the popup probe (the player panel with its hover popups bound), hovers the volume button,
# hovers the share button, drags the window by its background, clicks the feedback button, and
# last starts Lumbra5 itself and hovers its volume button. weston's on-screen keyboard pops up over
# text boxes; it is the compositor's, not ours.
#   scripts/wayland-check.sh [build folder] [output folder]
#   scripts/wayland-check.sh --hidpi [build folder] [output folder]
# With --hidpi it takes the player panel instead at 150 % and 200 % on X11 (QT_SCALE_FACTOR) and
# on a Wayland output of scale 2, for checking that vector parts and text are sharp.
# Needs: weston, xvfb, xdotool, imagemagick.
set -eu
hidpi=0
if [ "${1:-}" = --hidpi ]; then
    hidpi=1
    shift
fi
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/wayland-shots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
probe=$build/tests/bin/wayland_popup_probe
program=$build/bin/Lumbra5
for tool in weston Xvfb xdotool import; do
    command -v $tool >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$probe" ] || { echo "build the probe first: cmake --build $build --target wayland_popup_probe" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    sleep 0.5
    rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the given descriptor.
Xvfb -displayfd 3 -screen 0 1700x1200x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
display=:$(head -n 1 "$tmp/display")
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }
mkdir -m 0700 "$tmp/runtime"
mkdir "$tmp/home" "$tmp/config"
export XDG_RUNTIME_DIR=$tmp/runtime HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config

shot() { DISPLAY=$display import -window root "$out/$1.png"; echo "$out/$1.png"; }

if [ $hidpi = 1 ]; then
    for scale in 1.5 2; do
        DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$probe" "$build/bin" >/dev/null 2>&1 &
        pid=$!
        sleep 4
        shot "hidpi-x11-$scale"
        kill $pid
        wait $pid 2>/dev/null || true
    done
    DISPLAY=$display weston --backend=x11-backend.so --socket=lumbra-check --width=800 --height=560 --scale=2 \
        --use-pixman --idle-time=0 --no-config --log="$tmp/weston.log" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/lumbra-check" ] && break; sleep 0.1; done
    sleep 2
    env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=lumbra-check "$probe" "$build/bin" >/dev/null 2>&1 &
    pids+=($!)
    sleep 4
    shot hidpi-wayland-2
    echo "screenshots in $out"
    exit 0
fi

DISPLAY=$display weston --backend=x11-backend.so --socket=lumbra-check --width=1280 --height=800 \
    --use-pixman --idle-time=0 --no-config --log="$tmp/weston.log" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/lumbra-check" ] && break; sleep 0.1; done
sleep 2

pointer() { DISPLAY=$display xdotool "$@"; }
# Top-left "x y" of what changed between two screenshots below weston's panel (whose clock ticks):
# where the compositor put the window.
changed_at() {
    convert "$1" "$2" -crop 1280x760+0+40 +repage -compose difference -composite -threshold 3% -trim \
        -format '%X %Y\n' info: | tr -d '+' | awk '{print $1, $2 + 40}'
}
wayland_env=(env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=lumbra-check LUMBRA_NO_UPDATE_AGENT=1
             QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu")

# weston takes the pointer over once it enters its window from outside.
pointer mousemove 1690 1190
sleep 0.5
pointer mousemove 1270 790
sleep 0.5
shot 0-desktop >/dev/null
"${wayland_env[@]}" "$probe" "$build/bin" >"$tmp/probe.out" 2>"$tmp/probe.err" &
pids+=($!)
sleep 4
shot 1-probe
read -r wx wy < <(changed_at "$out/0-desktop.png" "$out/1-probe.png")
echo "main window at $wx,$wy"
element() { grep "^element $1 " "$tmp/probe.out" | awk -v wx="$wx" -v wy="$wy" '{print wx + $3 + int($5 / 2), wy + $4 + int($6 / 2)}'; }
expect() { grep "^expect $1 " "$tmp/probe.out" | awk -v wx="$wx" -v wy="$wy" '{print "at " wx + $3 "," wy + $4 " size " $5 "x" $6}'; }

read -r x y < <(element btnFmPlay_Volume)
pointer mousemove "$x" "$y"
sleep 1.5
echo "volume popup belongs $(expect vgpPopvolume)"
shot 2-volume-popup
# Into the popup (it must stay open while the pointer is over it), then a click on the background.
pointer mousemove "$x" $((y - 40))
sleep 1
shot 3-volume-popup-hovered
pointer mousemove $((wx + 20)) $((wy + 250)) click 1
sleep 1.5

read -r x y < <(element btn_share_slide)
pointer mousemove "$x" "$y"
sleep 1.5
echo "share strip belongs $(expect vgpShare)"
shot 4-share-strip
pointer mousemove $((wx + 20)) $((wy + 250)) click 1
sleep 1.5

# Drag by the background: the compositor moves the window (startSystemMove).
pointer mousemove $((wx + 20)) $((wy + 250)) mousedown 1
sleep 0.3
pointer mousemove $((wx + 120)) $((wy + 200))
sleep 0.3
pointer mousemove $((wx + 220)) $((wy + 150)) mouseup 1
sleep 1
shot 5-moved
read -r mx my < <(changed_at "$out/0-desktop.png" "$out/5-moved.png")
echo "after the drag the window is at $mx,$my (was $wx,$wy; dragged by +200,-100)"
wx=$mx wy=$my
read -r x y < <(element btnFmPlay_Suggest)
pointer mousemove "$x" "$y" click 1
sleep 2
echo "feedback popup belongs $(expect MessagePopup1) (drawn in the main window under Wayland)"
shot 6-feedback-popup
# Typing reaches the popup's editor: click into the suggestion box and type.
read -r _ _ fx fy _ _ < <(grep "^expect MessagePopup1 " "$tmp/probe.out")
pointer mousemove $((wx + fx + 150)) $((wy + fy + 150)) click 1
sleep 0.5
pointer type --delay 50 "typed under Wayland"
sleep 1
shot 7-feedback-typed

kill "${pids[-1]}" 2>/dev/null || true
unset 'pids[-1]'
sleep 1

if [ -x "$program" ]; then
    shot 0-desktop-again >/dev/null
    "${wayland_env[@]}" "$program" >"$tmp/program.out" 2>&1 &
    pids+=($!)
    sleep 20
    shot 8-lumbra5
    # The program's own volume popup, once the player shows (same form, same places).
    read -r wx wy < <(changed_at "$out/0-desktop-again.png" "$out/8-lumbra5.png")
    echo "Lumbra5 at $wx,$wy; its volume popup belongs $(expect vgpPopvolume)"
    read -r x y < <(element btnFmPlay_Volume)
    pointer mousemove "$x" "$y"
    sleep 1.5
    shot 9-lumbra5-volume-popup
fi
echo "screenshots in $out"
