#!/usr/bin/env bash
# Soak: runs Lumbra5 (or the bare web engine program, to check the harness) against a page that
# changes its song every <interval> ms, for <songs> song changes after <warmup> more, and samples the
# threads and the PSS (all, and its anonymous part) of the process tree and of the main process and,
# when the program prints it, its scene element count ("scene-elements <ms> <n>" on standard error
# under LUMBRA_BENCH_MARKERS=1).
# Passes when, after the warm-up, the tree has no more threads than at its start (2 of slack for the
# web engine's worker pools), the main process's anonymous PSS stays within 10 %, the scene keeps its
# element count, and the program is still running. Lumbra5's document reads are counted from its
# cover downloads.
#
#   scripts/soak.sh [--songs N] [--warmup N] [--interval MS] [--sample S] [--bare] [--lumbra PATH]
#                   [--build DIR] [--out DIR]
#
# Needs bench_soak_page (and Lumbra5, or bench_bare_webengine with --bare) in the build folder.
# Exit status 0: passed; 1: failed or could not run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMBRA_BUILD_DIR:-$top/build}
songs=1000
warmup=200
interval=300
sample=10
bare=0
lumbra=""
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --songs) songs=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --interval) interval=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --bare) bare=1; shift ;;
    --lumbra) lumbra=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
lumbra=${lumbra:-$build/bin/Lumbra5}
page=$build/bench/bin/bench_soak_page
out=${out:-$build/soak-results/$(date -u +%Y%m%d-%H%M%S)}
if [ "$bare" = 1 ]; then program=$build/bench/bin/bench_bare_webengine; else program=$lumbra; fi
for p in "$page" "$program"; do
  [ -x "$p" ] || { echo "missing $p: build it first" >&2; exit 1; }
done
mkdir -p "$out"
# shellcheck source=../bench/whole_process/proc_tree.sh
source "$top/bench/whole_process/proc_tree.sh"

pagePid=""
programPid=""
home=$(fresh_home)
cleanup() {
  [ -n "$programPid" ] && end_tree "$programPid"
  [ -n "$pagePid" ] && end_tree "$pagePid"
  rm -rf "$home"
}
trap cleanup EXIT

pageLog=$out/page.log
"$page" --interval "$interval" >"$pageLog" 2>"$out/page.err" &
pagePid=$!
url=""
for _ in $(seq 200); do
  url=$(awk '$1 == "url" { print $2; exit }' "$pageLog")
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { echo "the soak page did not start (see $out/page.err)" >&2; exit 1; }

if [ "$bare" = 1 ]; then
  start_headless "$home" "$program" "$url" >"$out/program.out" 2>"$out/program.err"
else
  LUMBRA_SERVICE_URL=$url LUMBRA_BENCH_MARKERS=1 start_headless "$home" "$program" >"$out/program.out" 2>"$out/program.err"
fi
programPid=$!

songCount() { awk '$1 == "song" { n = $3 } END { print n + 0 }' "$pageLog"; }
readCount() { awk '$1 == "req" && $4 == "plain" { n++ } END { print n + 0 }' "$pageLog"; }
sceneCount() { awk '$1 == "scene-elements" { n = $NF } END { print (n == "" ? "-" : n) }' "$out/program.err"; }

samples=$out/samples.txt
echo "seconds songs reads pss_kib anon_kib anon_main_kib threads_tree threads_main scene_elements" >"$samples"
started=$(now_ms)
takeSample() {
  local threads
  threads=$(tree_threads "$programPid")
  echo "$((($(now_ms) - started) / 1000)) $(songCount) $(readCount) $(tree_pss_kib "$programPid") $threads $(sceneCount)" >>"$samples"
  tail -n 1 "$samples"
}

total=$((warmup + songs))
limit=$((total * interval * 3 / 1000 + 120))
echo "soak: $(basename "$program") on $url, $warmup warm-up + $songs songs every $interval ms; load average $(cut -d' ' -f1-3 /proc/loadavg)"
head -n 1 "$samples"
baselineLine=""
alive=1
while :; do
  sleep "$sample"
  if ! kill -0 "$programPid" 2>/dev/null; then alive=0; break; fi
  takeSample
  now=$(songCount)
  if [ -z "$baselineLine" ] && [ "$now" -ge "$warmup" ]; then
    baselineLine=$(wc -l <"$samples")
    echo "(warm-up over at song $now)"
  fi
  [ "$now" -ge "$total" ] && break
  if [ $((($(now_ms) - started) / 1000)) -gt "$limit" ]; then
    echo "the page did not reach $total songs in $limit s" >&2
    break
  fi
done

# Baseline: median of the first five samples after the warm-up; end: median of the last five, so one
# sample taken just before the page's script heap is collected moves neither.
verdict=0
report() { echo "$*" | tee -a "$out/verdict.txt"; }
: >"$out/verdict.txt"
if [ "$alive" = 0 ]; then
  report "FAIL: the program ended during the soak (see $out/program.err)"
  exit 1
fi
if [ -z "$baselineLine" ] || [ "$(wc -l <"$samples")" -lt $((baselineLine + 9)) ]; then
  report "FAIL: too few samples after the warm-up ($(songCount) songs reached)"
  exit 1
fi
figure() {  # figure COLUMN FIRST|LAST
  if [ "$2" = first ]; then
    tail -n +"$baselineLine" "$samples" | head -n 5 | awk -v c="$1" '{ print $c }' | median
  else
    tail -n 5 "$samples" | awk -v c="$1" '{ print $c }' | median
  fi
}
check() {  # check NAME FIRST LAST OK-EXPRESSION(awk, a=first b=last)
  local ok
  ok=$(awk -v a="$2" -v b="$3" "BEGIN { print ((($4)) ? \"pass\" : \"FAIL\") }")
  report "$ok: $1 $2 -> $3"
  [ "$ok" = pass ] || verdict=1
}
# The page's renderer grows on this page by itself (the bare program shows it, see docs/performance.md),
# so the tree's figure is given with its growth for comparison with a --bare run, and not judged.
growth() {
  report "note: $1 $2 -> $3 ($(awk -v a="$2" -v b="$3" 'BEGIN { g = (a > 0) ? (b - a) * 100 / a : 0; printf "%+.1f %%", g }'); compare with --bare)"
}
check "threads of the tree" "$(figure 7 first)" "$(figure 7 last)" "b <= a + 2"
check "threads of the main process" "$(figure 8 first)" "$(figure 8 last)" "b <= a + 1"
check "anonymous PSS of the main process (KiB)" "$(figure 6 first)" "$(figure 6 last)" "b <= a * 1.10"
growth "anonymous PSS of the tree (KiB)" "$(figure 5 first)" "$(figure 5 last)"
report "note: PSS of the tree with mapped files (KiB) $(figure 4 first) -> $(figure 4 last) (moves with other programs on the machine)"
if [ "$(sceneCount)" != "-" ]; then
  check "scene elements" "$(figure 9 first)" "$(figure 9 last)" "b <= a"
else
  report "note: no scene element count (the program prints none)"
fi
reads=$(readCount)
report "songs $(songCount), document reads (cover downloads) $reads, load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$bare" = 0 ] && [ "$reads" -eq 0 ]; then
  report "FAIL: Lumbra5 read no song (no cover download): the window did not follow the page"
  verdict=1
fi
echo "samples in $samples"
exit "$verdict"
