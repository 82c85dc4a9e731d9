#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in build-fuzz/
# and fuzzes every reader of outside input.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   fuzz each target SECONDS (default 60), report runs per second
#   scripts/fuzz.sh --smoke                 the short run of the test command: seed corpus + 20,000 inputs from a fixed seed
#                                           per target, as tests of build-fuzz (ctest -L fuzz)
#   scripts/fuzz.sh --list                  the target names
#
# Inputs found on the way collect in build-fuzz/work/<target>/new (worth adding to fuzz/corpus/<target>
# when they cover something new); failing inputs land in build-fuzz/work/<target>/artifacts.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The same cache entries from any checkout folder, so a CI clone elsewhere finds them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
build="$top/build-fuzz"
targets=(reg_file hive_registry autostart base64 version url update_answer lrc channel_html)

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (apt-get install clang libclang-rt-dev)" >&2
  exit 2
fi

configure_and_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$top/fuzz" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLUMBRA_FUZZ=ON >/dev/null
  fi
  nice cmake --build "$build" -j"${FUZZ_JOBS:-2}"
}

case "${1:-}" in
  --list) printf '%s\n' "${targets[@]}"; exit 0 ;;
  --smoke)
    shift
    configure_and_build
    cd "$build"
    # Each smoke run is a fixed number of inputs: side by side they do the same work in less time.
    exec ctest --output-on-failure -L fuzz -j"$(nproc)" "$@" ;;
esac

seconds=${1:-60}
shift || true
[ $# -gt 0 ] && targets=("$@")
configure_and_build

failed=()
printf '%-15s %10s %12s %14s  %s\n' target runs "runs/s" "runs/cpu-s" result
for target in "${targets[@]}"; do
  work="$build/work/$target"
  mkdir -p "$work/new" "$work/artifacts"
  log="$work/last.log"
  status=0
  timer=()
  rm -f "$work/cpu"
  # CPU seconds come from GNU time (Debian package "time") when it is there.
  [ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%U %S' -o "$work/cpu")
  "${timer[@]}" nice "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/new" "$top/fuzz/corpus/$target" \
      >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cpu=$(awk '{print $1 + $2}' "$work/cpu" 2>/dev/null || echo 0)
  percpu=$(awk -v r="${runs:-0}" -v c="$cpu" 'BEGIN { if (c > 0) printf "%d", r / c; else print "-" }')
  if [ "$status" -eq 0 ]; then result=ok; else result="FAILED (see $log)"; failed+=("$target"); fi
  printf '%-15s %10s %12s %14s  %s\n' "$target" "${runs:--}" "${rate:--}" "$percpu" "$result"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failing inputs are in $build/work/<target>/artifacts for: ${failed[*]}" >&2
  exit 1
fi
