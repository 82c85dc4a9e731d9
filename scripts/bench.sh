#!/usr/bin/env bash
# Whole-process figures of Lumbra5 against a bare web engine program running the same station page,
# measured side by side in one run (Lumbra5 and the bare program take turns, pair by pair):
#   load     start of the process to the page's first request to /api/library (the page's script runs)
#   memory   PSS of the whole process tree (web engine helpers included) <settle> s after the start,
#            and the anonymous PSS of the main process alone
#   playing  user + system time of the tree over <play> s of playing that follow (exact where each
#            program can be started in a CPU accounting group of its own, as root; else clock ticks)
#   paused   the same over <paused> s after the page's own pause control was clicked, and the
#            voluntary context switches (wake-ups) of the main thread per second in that time
#   title    Lumbra5 only: the page's song change to the song on screen (see docs/performance.md)
#   frame    a full frame of the main window's scene at device pixel ratio 2, pinned to one core
#            (bench_main_frame; no pair: the bare program has no scene)
# Both programs run in a fresh home each, against one station started once for the run, offscreen
# (--display offscreen, the default) or with their windows shown on an Xvfb server that the script
# starts on a free display (--display xvfb). Pausing: see bench/whole_process/request_relay.h.
#
# Both play into one sound server started for the run, a PulseAudio null sink (--sound null, the
# default), as on a desktop; --sound none leaves it out (the engine then plays into its own stand-in
# output, whose worker keeps running for a while after a pause, and the paused figures swing by seconds).
#
#   scripts/bench.sh [--rounds N] [--warmup N] [--settle S] [--play S] [--paused S]
#                    [--display offscreen|xvfb] [--sound null|none] [--lumbra PATH]
#                    [--frame-bench PATH|none] [--build DIR] [--out DIR]
#
# Needs the targets Lumbra5, bench_bare_webengine, bench_station_server and bench_main_frame built in
# the build folder. Run it niced on a shared machine: nice -n 10 scripts/bench.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMBRA_BUILD_DIR:-$top/build}
rounds=3
warmup=1
settle=30
play=60
paused=30
display=offscreen
sound=null
lumbra=""
frameBench=""
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --play) play=$2; shift 2 ;;
    --paused) paused=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --sound) sound=$2; shift 2 ;;
    --lumbra) lumbra=$2; shift 2 ;;
    --frame-bench) frameBench=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
case $display in
  offscreen|xvfb) ;;
  *) echo "--display is offscreen or xvfb" >&2; exit 2 ;;
esac
case $sound in
  null|none) ;;
  *) echo "--sound is null or none" >&2; exit 2 ;;
esac
lumbra=${lumbra:-$build/bin/Lumbra5}
frameBench=${frameBench:-$build/bench/bin/bench_main_frame}
bare=$build/bench/bin/bench_bare_webengine
stationServer=$build/bench/bin/bench_station_server
demo=$(dirname "$lumbra")/station-demo
out=${out:-$build/bench-results/$(date -u +%Y%m%d-%H%M%S)-$display}
for program in "$lumbra" "$bare" "$stationServer"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
[ "$frameBench" = none ] || [ -x "$frameBench" ] || { echo "missing $frameBench: build bench_main_frame or pass --frame-bench none" >&2; exit 1; }
mkdir -p "$out"
# shellcheck source=../bench/whole_process/proc_tree.sh
source "$top/bench/whole_process/proc_tree.sh"
# shellcheck source=../bench/whole_process/session.sh
source "$top/bench/whole_process/session.sh"

stationPid=""
xvfbPid=""
pulsePid=""
musicDir=$(mktemp -d)
pulseDir=""
cleanup() {
  [ -n "$stationPid" ] && end_tree "$stationPid"
  [ -n "$xvfbPid" ] && end_tree "$xvfbPid"
  [ -n "$pulsePid" ] && end_tree "$pulsePid"
  rm -rf "$musicDir" ${pulseDir:+"$pulseDir"}
}
trap cleanup EXIT

if [ "$display" = xvfb ]; then start_xvfb "$out"; fi
if [ "$sound" = null ]; then start_null_sink "$out"; fi
relayLog=$out/station.log
start_station "$stationServer" "$demo" "$musicDir" "$out"

# One run of one program: prints
# "load_ms pss_kib main_anon_kib cpu_play_ms cpu_paused_ms wakeups_per_s songs paused_songs threads title_ms...".
measure() {
  local label=$1
  shift
  local home mark t0 pid loadAt
  home=$(fresh_home)
  mark=$(relay_mark)
  t0=$(now_ms)
  start_headless "$home" "$@" >"$out/$label.out" 2>"$out/$label.err"
  pid=$!
  loadAt=$(wait_for_request "$mark" '^/api/library' "$pid")
  sleep_until $((t0 + settle * 1000))
  local pss mainAnon threads c0 c1 s0 s1
  read -r pss _ mainAnon < <(tree_pss_kib "$pid")
  threads=$(tree_threads "$pid" | cut -d' ' -f1)
  c0=$(tree_cpu_us "$pid")
  s0=$(now_ms)
  sleep "$play"
  c1=$(tree_cpu_us "$pid")
  s1=$(now_ms)

  # The page's own pause control, clicked by the script the relay added to the page; a second
  # for the page and the program to come to rest before the paused figures start.
  local answered p0 p1 w0 w1 q0 q1
  answered=$(pause_pages)
  [ "${answered:-0}" -ge 1 ] 2>/dev/null || echo "$label: no page was waiting for the pause" >&2
  sleep 1
  p0=$(tree_cpu_us "$pid")
  w0=$(main_thread_switches "$pid")
  q0=$(now_ms)
  sleep "$paused"
  p1=$(tree_cpu_us "$pid")
  w1=$(main_thread_switches "$pid")
  q1=$(now_ms)
  # A program that ended before the figures were taken has none: say so, with how it ended.
  local ended=""
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null && ended=0 || ended=$?
    echo "$label: the program ended by itself before the end of the paused time (exit status $ended)" >&2
  fi
  end_tree "$pid"

  local songs pausedSongs titles
  songs=$(count_requests "$mark" '^/api/lyrics/' "$s0" "$s1")
  pausedSongs=$(count_requests "$mark" '^/api/lyrics/' "$q0" "$q1")
  # The page sets the new title right after its lyrics request is answered. The song is on screen
  # when Lumbra5 marks it ("title-shown <epoch ms>" on standard error, see docs/performance.md), or
  # else when its document read, which sets the title first, downloads the cover ("plain" request).
  titles=$( { tail -n +"$((mark + 1))" "$relayLog" | awk '$1 == "req" && $6 ~ /^\/api\/lyrics\// { print $3, "song" }
              $1 == "req" && $5 == "plain" && $6 ~ /^\/cover\// { print $2, "read" }'
              awk '$1 == "title-shown" { print $2, "shown" }' "$out/$label.err"; } | sort -n |
    awk -v marked="$(grep -c '^title-shown ' "$out/$label.err" || true)" '
      $2 == "song" { song = $1; open = 1 }
      (marked > 0 && $2 == "shown") || (marked == 0 && $2 == "read") { if (open) { printf " %d", $1 - song; open = 0 } }')
  rm -rf "$home"
  local load=n/a
  [ -n "$loadAt" ] && load=$((loadAt - t0))
  local pausedCpu=n/a wakeups=n/a
  if [ -z "$ended" ]; then
    pausedCpu=$(((p1 - p0) / 1000))
    wakeups=$(awk -v n=$((w1 - w0)) -v ms=$((q1 - q0)) 'BEGIN { printf "%.2f", (ms > 0 ? n * 1000 / ms : 0) }')
  fi
  echo "$load ${pss:-0} ${mainAnon:-0} $(((c1 - c0) / 1000)) $pausedCpu $wakeups $songs $pausedSongs $threads$titles"
}

echo "Lumbra5: $lumbra" | tee "$out/results.txt"
echo "display: $display${DISPLAY:+ ($DISPLAY)}; sound: $sound; station: $url (relay log $relayLog)" | tee -a "$out/results.txt"
cpuMeter="clock ticks of /proc/<pid>/stat"
if probe=$(new_cpu_group) && [ -n "$probe" ]; then
  rmdir "$probe"
  cpuMeter="a CPU accounting group for each program (exact)"
fi
echo "CPU counted by: $cpuMeter" | tee -a "$out/results.txt"
echo "settle ${settle}s, playing ${play}s, paused ${paused}s; $warmup warm-up and $rounds measured rounds" | tee -a "$out/results.txt"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores" | tee -a "$out/results.txt"
rowFormat='%-6s %-7s %8s %8s %9s %8s %8s %8s %6s %7s %8s %s\n'
printf "$rowFormat" round program load_ms pss_mib mainanon cpu_play cpu_paus wakeup/s songs threads paused title_ms | tee -a "$out/results.txt"
results=$out/runs.txt
: >"$results"
for round in $(seq $((warmup + rounds))); do
  kind=measured
  label=$round
  if [ "$round" -le "$warmup" ]; then kind=warmup; label="${round}w"; fi
  for program in lumbra bare; do
    if [ "$program" = lumbra ]; then
      line=$(LUMBRA_SERVICE_URL=$url LUMBRA_BENCH_MARKERS=1 measure "lumbra.$round" "$lumbra")
    else
      line=$(measure "bare.$round" "$bare" "$url")
    fi
    set -- $line
    printf "$rowFormat" "$label" "$program" "$1" \
      "$(awk -v k="$2" 'BEGIN { printf "%.1f", k / 1024 }')" "$(awk -v k="$3" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$4" "$5" "$6" "$7" "$9" "$8" "${*:10}" | tee -a "$out/results.txt"
    [ "$kind" = measured ] && echo "$round $program $line" >>"$results"
  done
done

# Ratios pair by pair (the two runs of a round ran next to each other): "median (lowest–highest)".
ratios() {
  awk -v c="$1" '
    $2 == "lumbra" { a[$1] = $(c + 2) } $2 == "bare" { b[$1] = $(c + 2) }
    END { for (r in a) if ((r in b) && b[r] != "n/a" && b[r] > 0 && a[r] != "n/a") print a[r] / b[r] }' "$results" | sort -n
}
ratio() { ratios "$1" | median | awk '{ print ($1 == "n/a" ? $1 : sprintf("%.2f", $1)) }'; }
ratio_range() {
  ratios "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%.2f-%.2f", lo, hi; else print "-" }'
}
column_median() { awk -v p="$1" -v c="$2" '$2 == p && $(c + 2) != "n/a" { print $(c + 2) }' "$results" | median; }
kib_median() { column_median "$1" "$2" | awk '{ print ($1 == "n/a" ? $1 : sprintf("%.1f", $1 / 1024)) }'; }
titleMedian=$(awk '$2 == "lumbra" { for (i = 12; i <= NF; i++) print $i }' "$results" | median)

# The frame: bench_main_frame pinned to the first core, five repetitions; wall time (the goal) and
# the CPU time of all its threads (Qt's raster engine hands large fills to worker threads).
frameWall=n/a
frameCpu=n/a
if [ "$frameBench" != none ]; then
  taskset -c 0 "$frameBench" --benchmark_filter='BM_MainWindowPlayerFullFrame/2' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true >"$out/frame.txt" 2>"$out/frame.err" || true
  read -r frameWall frameCpu < <(awk '/_median/ { print $2, $4; exit }' "$out/frame.txt") || true
  frameWall=${frameWall:-n/a}
  frameCpu=${frameCpu:-n/a}
fi

row() { printf '  %-34s %10s %10s %6s %11s %7s  %s\n' "$@"; }
{
  echo
  echo "medians over $rounds rounds, $display (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
  row figure Lumbra5 bare ratio range goal verdict
  r=$(ratio 1); row "launch to page's data request (ms)" "$(column_median lumbra 1)" "$(column_median bare 1)" "$r" "$(ratio_range 1)" 1.2 "$(verdict "$r" 1.2)"
  r=$(ratio 2); row "PSS of the tree after ${settle}s (MiB)" "$(kib_median lumbra 2)" "$(kib_median bare 2)" "$r" "$(ratio_range 2)" 1.15 "$(verdict "$r" 1.15)"
  r=$(ratio 3); row "  main process anonymous (MiB)" "$(kib_median lumbra 3)" "$(kib_median bare 3)" "$r" "$(ratio_range 3)" - -
  r=$(ratio 4); row "CPU playing (ms per ${play}s)" "$(column_median lumbra 4)" "$(column_median bare 4)" "$r" "$(ratio_range 4)" 1.3 "$(verdict "$r" 1.3)"
  r=$(ratio 5); row "CPU paused (ms per ${paused}s)" "$(column_median lumbra 5)" "$(column_median bare 5)" "$r" "$(ratio_range 5)" 1.2 "$(verdict "$r" 1.2)"
  w=$(column_median lumbra 6); row "main-thread wake-ups paused (/s)" "$w" "$(column_median bare 6)" "$(ratio 6)" "$(ratio_range 6)" "2.5/s" "$(verdict "$w" 2.5)"
  row "full frame, DPR 2, pinned (ms)" "$frameWall" - - "cpu $frameCpu" 2 "$(verdict "$frameWall" 2)"
  row "title on screen (ms)" "$titleMedian" - - - 1050 "$(verdict "$titleMedian" 1050)"
  echo "  songs while paused (should be 0): $(awk '{ n += $10 } END { print n + 0 }' "$results")"
} | tee -a "$out/results.txt"
echo "results in $out"
