#!/usr/bin/env bash
# Whole-process figures of Lumbra5 against a bare web engine program running the same station page,
# measured side by side in one run (Lumbra5 and the bare program take turns, pair by pair):
#   load    start of the process to the page's first request to /api/library (the page's script runs)
#   memory  PSS of the whole process tree (web engine helpers included) <settle> s after the start
#   cpu     user + system time of the tree over <play> s of playing that follow
#   title   Lumbra5 only: the page's song change to the song on screen (see docs/performance.md)
# Both programs run offscreen in a fresh home each, against one station started once for the run.
#
#   scripts/bench.sh [--rounds N] [--warmup N] [--settle S] [--play S] [--lumbra PATH] [--build DIR] [--out DIR]
#
# Needs the targets Lumbra5, bench_bare_webengine and bench_station_server built in the build folder.
# Run it niced on a shared machine: nice -n 10 scripts/bench.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMBRA_BUILD_DIR:-$top/build}
rounds=3
warmup=1
settle=30
play=60
lumbra=""
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --play) play=$2; shift 2 ;;
    --lumbra) lumbra=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
lumbra=${lumbra:-$build/bin/Lumbra5}
bare=$build/bench/bin/bench_bare_webengine
stationServer=$build/bench/bin/bench_station_server
demo=$(dirname "$lumbra")/station-demo
out=${out:-$build/bench-results/$(date -u +%Y%m%d-%H%M%S)}
for program in "$lumbra" "$bare" "$stationServer"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 1; }
done
mkdir -p "$out"
# shellcheck source=../bench/whole_process/proc_tree.sh
source "$top/bench/whole_process/proc_tree.sh"
ticks=$(getconf CLK_TCK)

stationPid=""
musicDir=$(mktemp -d)
cleanup() {
  [ -n "$stationPid" ] && end_tree "$stationPid"
  rm -rf "$musicDir"
}
trap cleanup EXIT

relayLog=$out/station.log
"$stationServer" --demo "$demo" --music "$musicDir" >"$relayLog" 2>"$out/station.err" &
stationPid=$!
url=""
for _ in $(seq 200); do
  url=$(awk '$1 == "url" { print $2; exit }' "$relayLog")
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { echo "the station did not start (see $out/station.err)" >&2; exit 1; }

# One run of one program: prints "load_ms pss_kib anon_kib cpu_ms songs tree_threads title_ms...".
measure() {
  local label=$1
  shift
  local home mark t0 pid loadAt="" now
  home=$(fresh_home)
  mark=$(wc -l <"$relayLog")
  t0=$(now_ms)
  start_headless "$home" "$@" >"$out/$label.out" 2>"$out/$label.err"
  pid=$!
  while :; do
    loadAt=$(tail -n +"$((mark + 1))" "$relayLog" | awk '$1 == "req" && $6 ~ /^\/api\/library/ { print $2; exit }')
    [ -n "$loadAt" ] && break
    now=$(now_ms)
    if [ $((now - t0)) -gt 60000 ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.02
  done
  sleep "$(awk -v t0="$t0" -v now="$(now_ms)" -v s="$settle" 'BEGIN { d = (t0 + s * 1000 - now) / 1000; print (d > 0 ? d : 0) }')"
  local pss threads c0 c1 s0 s1
  pss=$(tree_pss_kib "$pid" | cut -d" " -f1,2)
  threads=$(tree_threads "$pid" | cut -d' ' -f1)
  c0=$(tree_cpu_ticks "$pid")
  s0=$(now_ms)
  sleep "$play"
  c1=$(tree_cpu_ticks "$pid")
  s1=$(now_ms)
  end_tree "$pid"
  local songs titles
  songs=$(tail -n +"$((mark + 1))" "$relayLog" |
    awk -v a="$s0" -v b="$s1" '$1 == "req" && $6 ~ /^\/api\/lyrics\// && $3 >= a && $3 <= b { n++ } END { print n + 0 }')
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
  echo "$load $pss $(((c1 - c0) * 1000 / ticks)) $songs $threads$titles"
}

echo "Lumbra5: $lumbra" | tee "$out/results.txt"
echo "station: $url (relay log $relayLog)" | tee -a "$out/results.txt"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores" | tee -a "$out/results.txt"
printf '%-7s %-8s %9s %9s %9s %8s %6s %8s %s\n' round program load_ms pss_mib anon_mib cpu_ms songs threads title_ms | tee -a "$out/results.txt"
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
    printf '%-7s %-8s %9s %9.1f %9.1f %8s %6s %8s %s\n' "$label" "$program" "$1" \
      "$(awk -v k="$2" 'BEGIN { print k / 1024 }')" "$(awk -v k="$3" 'BEGIN { print k / 1024 }')" \
      "$4" "$5" "$6" "${*:7}" | tee -a "$out/results.txt"
    [ "$kind" = measured ] && echo "$round $program $line" >>"$results"
  done
done

# Ratios pair by pair (the two runs of a round ran next to each other), then their median.
ratio() {
  local column=$1
  awk -v c="$column" '
    $2 == "lumbra" { a[$1] = $(c + 2) } $2 == "bare" { b[$1] = $(c + 2) }
    END { for (r in a) if ((r in b) && b[r] > 0 && a[r] != "n/a") print a[r] / b[r] }' "$results" | median |
    awk '{ print ($1 == "n/a" ? $1 : sprintf("%.3f", $1)) }'
}
column_median() { awk -v p="$1" -v c="$2" '$2 == p && $(c + 2) != "n/a" { print $(c + 2) }' "$results" | median; }
titleMedian=$(awk '$2 == "lumbra" { for (i = 9; i <= NF; i++) print $i }' "$results" | median)
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { if (r == "n/a") print "no figure"; else print (r <= g ? "met" : "NOT met") }'; }

load=$(ratio 1)
memory=$(ratio 2)
anon=$(ratio 3)
cpu=$(ratio 4)
{
  echo
  echo "medians over $rounds rounds (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '  %-22s %10s %10s %8s %6s  %s\n' figure Lumbra5 bare ratio goal verdict
  printf '  %-22s %10s %10s %8s %6s  %s\n' "load to page (ms)" "$(column_median lumbra 1)" "$(column_median bare 1)" "$load" 1.2 "$(verdict "$load" 1.2)"
  printf '  %-22s %10s %10s %8s %6s  %s\n' "PSS after ${settle}s (KiB)" "$(column_median lumbra 2)" "$(column_median bare 2)" "$memory" 1.15 "$(verdict "$memory" 1.15)"
  printf '  %-22s %10s %10s %8s %6s  %s\n' "  of it anonymous (KiB)" "$(column_median lumbra 3)" "$(column_median bare 3)" "$anon" - -
  printf '  %-22s %10s %10s %8s %6s  %s\n' "CPU over ${play}s (ms)" "$(column_median lumbra 4)" "$(column_median bare 4)" "$cpu" 1.3 "$(verdict "$cpu" 1.3)"
  printf '  %-22s %10s %10s %8s %6s  %s\n' "title on screen (ms)" "$titleMedian" - - 1050 "$(verdict "$titleMedian" 1050)"
} | tee -a "$out/results.txt"
echo "results in $out"
