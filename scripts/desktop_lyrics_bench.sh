#!/usr/bin/env bash
# What the desktop lyric bar costs the whole program. Lumbra5 runs on an Xvfb server of its own against
# the built-in station, which has only its word-timed demo song to play (the same song in every run),
# once with the bar shown and once with it hidden (the bar's setting in a fresh user hive), in turns,
# round by round:
#   playing  user + system time of the whole process tree (the web engine's processes included) over
#            <play> s of playing: the shown bar against the hidden one, in % of one core
#            (goal: at most 3 more)
#   paused   main-thread wake-ups per second of the shown bar's program over the <rest> s that follow
#            the click on the page's own pause control (the paused bar stays on screen 8 s), and over
#            <paused> s in all (goal: at most 2.5/s)
# Each run plays into a PulseAudio null sink started for the whole bench, as on a desktop. A warm-up
# round is run first and not counted. Rounds alternate which of the two runs first.
#
#   scripts/desktop_lyrics_bench.sh [--rounds N] [--warmup N] [--settle S] [--play S] [--rest S]
#                                   [--paused S] [--lumbra PATH] [--build DIR] [--out DIR]
#
# Needs the targets Lumbra5 and bench_station_server built, and Xvfb, xdotool and pulseaudio. Run it
# niced on a shared machine: nice -n 10 scripts/desktop_lyrics_bench.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMBRA_BUILD_DIR:-$top/build}
rounds=5
warmup=1
settle=20
play=30
rest=6
paused=20
lumbra=""
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --play) play=$2; shift 2 ;;
    --rest) rest=$2; shift 2 ;;
    --paused) paused=$2; shift 2 ;;
    --lumbra) lumbra=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ "$rest" -lt 8 ] || { echo "--rest is under the 8 s the paused bar stays on screen" >&2; exit 2; }
[ "$paused" -ge "$rest" ] || { echo "--paused is at least --rest" >&2; exit 2; }
lumbra=${lumbra:-$build/bin/Lumbra5}
stationServer=$build/bench/bin/bench_station_server
song=$(dirname "$lumbra")/station-demo/公共频道/Billboard/"01 Copper Sky"
out=${out:-$build/bench-results/$(date -u +%Y%m%d-%H%M%S)-desktop-lyrics}
for program in "$lumbra" "$stationServer"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
if ! grep -qs '<[0-9]' "$song.lrc"; then
  echo "missing the word-timed demo song $song.lrc: build Lumbra5 first" >&2
  exit 1
fi
command -v xdotool >/dev/null || { echo "xdotool is missing (Debian package xdotool)" >&2; exit 1; }
mkdir -p "$out"
# shellcheck source=../bench/whole_process/proc_tree.sh
source "$top/bench/whole_process/proc_tree.sh"
# shellcheck source=../bench/whole_process/session.sh
source "$top/bench/whole_process/session.sh"

stationPid=""
xvfbPid=""
pulsePid=""
pulseDir=""
musicDir=$(mktemp -d)
demoDir=$(mktemp -d)
cleanup() {
  [ -n "$stationPid" ] && end_tree "$stationPid"
  [ -n "$xvfbPid" ] && end_tree "$xvfbPid"
  [ -n "$pulsePid" ] && end_tree "$pulsePid"
  rm -rf "$musicDir" "$demoDir" ${pulseDir:+"$pulseDir"}
}
trap cleanup EXIT

# The station's only song: the word-timed one, so every run sweeps the same lines.
mkdir -p "$demoDir/公共频道/Billboard"
cp "$song".* "$demoDir/公共频道/Billboard/"

start_xvfb "$out"
start_null_sink "$out"
relayLog=$out/station.log
start_station "$stationServer" "$demoDir" "$musicDir" "$out"

# Whether the bar's window is on the screen now: 1 or 0.
bar_on_screen() {
  if xdotool search --onlyvisible --name '^桌面歌词$' >/dev/null 2>&1; then echo 1; else echo 0; fi
}

# One run with the bar shown ($2 = 1) or hidden ($2 = 0); prints
# "cpu_play_ms cpu_paused_ms wakeups_rest wakeups_paused bar_playing bar_rest songs".
measure() {
  local label=$1 shown=$2
  local home mark t0 pid
  home=$(fresh_home)
  mkdir -p "$home/config/lumbra"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Lumbra\\DesktopLyrics]\n"Shown"=dword:%08x\n"Locked"=dword:00000001\n' \
    "$shown" >"$home/config/lumbra/user.reg"
  mark=$(relay_mark)
  t0=$(now_ms)
  LUMBRA_SERVICE_URL=$url start_headless "$home" "$lumbra" >"$out/$label.out" 2>"$out/$label.err"
  pid=$!
  [ -n "$(wait_for_request "$mark" '^/api/library' "$pid")" ] || echo "$label: the page did not load" >&2
  sleep_until $((t0 + settle * 1000))

  local c0 c1 s0 s1 barPlaying
  barPlaying=$(bar_on_screen)
  c0=$(tree_cpu_us "$pid")
  s0=$(now_ms)
  sleep "$play"
  c1=$(tree_cpu_us "$pid")
  s1=$(now_ms)

  # The page's own pause control; a second for the page and the program to come to rest.
  local answered p0 p1 w0 w1 w2 q0 q1 q2 barRest
  answered=$(pause_pages)
  [ "${answered:-0}" -ge 1 ] 2>/dev/null || echo "$label: no page was waiting for the pause" >&2
  sleep 1
  p0=$(tree_cpu_us "$pid")
  w0=$(main_thread_switches "$pid")
  q0=$(now_ms)
  sleep "$rest"
  w1=$(main_thread_switches "$pid")
  q1=$(now_ms)
  barRest=$(bar_on_screen)
  sleep_until $((q0 + paused * 1000))
  p1=$(tree_cpu_us "$pid")
  w2=$(main_thread_switches "$pid")
  q2=$(now_ms)
  kill -0 "$pid" 2>/dev/null || echo "$label: the program ended by itself before the end of the run" >&2
  end_tree "$pid"
  rm -rf "$home"

  local songs
  songs=$(count_requests "$mark" '^/api/lyrics/' "$s0" "$s1")
  echo "$(((c1 - c0) / 1000)) $(((p1 - p0) / 1000))" \
    "$(awk -v n=$((w1 - w0)) -v ms=$((q1 - q0)) 'BEGIN { printf "%.2f", n * 1000 / ms }')" \
    "$(awk -v n=$((w2 - w0)) -v ms=$((q2 - q0)) 'BEGIN { printf "%.2f", n * 1000 / ms }')" \
    "$barPlaying $barRest $songs $((s1 - s0))"
}

{
  echo "Lumbra5: $lumbra"
  echo "display: Xvfb $DISPLAY; sound: null sink; station: $url, one song ($(basename "$song"))"
  cpuMeter="clock ticks of /proc/<pid>/stat"
  if probe=$(new_cpu_group) && [ -n "$probe" ]; then
    rmdir "$probe"
    cpuMeter="a CPU accounting group for each run (exact)"
  fi
  echo "CPU counted by: $cpuMeter"
  echo "settle ${settle}s, playing ${play}s, paused ${rest}s with the bar on screen and ${paused}s in all;" \
    "$warmup warm-up and $rounds measured rounds"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
} | tee "$out/results.txt"
rowFormat='%-6s %-6s %9s %9s %12s %11s %9s %9s %6s\n'
printf "$rowFormat" round bar cpu_play cpu_paus wakeups_rest wakeups_all seen_play seen_rest songs | tee -a "$out/results.txt"
results=$out/runs.txt
: >"$results"
for round in $(seq $((warmup + rounds))); do
  label=$round
  if [ "$round" -le "$warmup" ]; then label="${round}w"; fi
  order="1 0"
  if [ $((round % 2)) -eq 0 ]; then order="0 1"; fi
  for shown in $order; do
    line=$(measure "run.$round.$shown" "$shown")
    set -- $line
    printf "$rowFormat" "$label" "$([ "$shown" = 1 ] && echo shown || echo hidden)" "$1" "$2" "$3" "$4" "$5" "$6" "$7" |
      tee -a "$out/results.txt"
    if [ "$round" -gt "$warmup" ]; then echo "$round $shown $line" >>"$results"; fi
  done
done

# The shown bar's extra CPU, round by round, in % of one core over each run's own playing time.
extra=$(awk '{ cpu[$1, $2] = $3; ms[$1, $2] = $10; r[$1] = 1 }
  END { for (k in r) if (((k, 1) in cpu) && ((k, 0) in cpu))
          print 100 * (cpu[k, 1] / ms[k, 1] - cpu[k, 0] / ms[k, 0]) }' "$results" | sort -n)
spread() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%.2f to %.2f", lo, hi; else print "-" }'; }
column() { awk -v s="$1" -v c="$2" '$2 == s { print $(c + 2) }' "$results" | sort -n; }
{
  echo
  echo "medians over $rounds rounds (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
  e=$(echo "$extra" | median | awk '{ print ($1 == "n/a" ? $1 : sprintf("%.2f", $1)) }')
  printf '  %-52s %8s  (%s)  goal %-6s %s\n' "shown bar's extra CPU playing (% of one core)" "$e" "$(echo "$extra" | spread)" 3 "$(verdict "$e" 3)"
  for s in 1 0; do
    name=$([ "$s" = 1 ] && echo shown || echo hidden)
    w=$(column "$s" 3 | median)
    printf '  %-52s %8s  (%s)  goal %-6s %s\n' "wake-ups/s paused, bar $name, first ${rest}s" "$w" "$(column "$s" 3 | spread)" 2.5 "$(verdict "$w" 2.5)"
    w=$(column "$s" 4 | median)
    printf '  %-52s %8s  (%s)\n' "wake-ups/s paused, bar $name, ${paused}s" "$w" "$(column "$s" 4 | spread)"
  done
  echo "  the bar on screen while playing / in the first paused seconds (shown runs, should be 1 1):" \
    "$(awk '$2 == 1 { printf " %s/%s", $7, $8 }' "$results")"
  echo "  the same for the hidden runs (should be 0 0): $(awk '$2 == 0 { printf " %s/%s", $7, $8 }' "$results")"
} | tee -a "$out/results.txt"
echo "results in $out"
