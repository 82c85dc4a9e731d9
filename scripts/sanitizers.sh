#!/usr/bin/env bash
# Runs the tests under sanitizers, each kind in a build tree of its own that holds only the programs
# and their tests (-O1, no benchmarks, no fuzz replay programs: scripts/fuzz.sh runs the fuzzers
# under AddressSanitizer already):
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer: the whole test suite, in build-asan/
#   tsan  ThreadSanitizer: the test programs of the threaded parts (platform, net, report threads,
#         update agent, download transfer and poller), in build-tsan/
#
#   scripts/sanitizers.sh                 both
#   scripts/sanitizers.sh asan|tsan ...   the kinds named
#   scripts/sanitizers.sh asan -- ARGS    ARGS go to ctest, e.g. -- -R main_window
#
# Every process of a test, also the programs it starts, writes its sanitizer reports into
# build-<kind>/sanitizer-logs/. The run fails (exit 1) when a test fails or any report was written;
# the reports are printed at the end.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kinds=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  kinds+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
ctest_args=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)
jobs=${SANITIZER_JOBS:-2}
supp="$top/fuzz/sanitizers"
# The same cache entries from any checkout folder, so a CI clone elsewhere finds them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# Test programs of the threaded parts; those missing from the tree are left out.
tsan_tests=(
  platform_test
  lumbra_net_tests
  lumbra_report_tests
  updater_rules_test
  updater_transfer_test
  updater_agent_test
)

export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"

configure() {  # kind flags
  local build="$top/build-$1" flags=$2 generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRA_WERROR=OFF \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DLUMBRA_BENCHMARKS=OFF -DLUMBRA_FUZZ_REPLAY=OFF \
        -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
}

# True when a log holds only leak reports whose every frame lies inside the sanitizer runtime itself:
# memory its own interceptors took, with no caller of ours or any library's to name or to suppress.
runtime_only_leaks() {  # log
  ! grep -qvE '^$|^=+$|^==[^=]+==[0-9]+==ERROR: LeakSanitizer: detected memory leaks$|^(Direct|Indirect) leak of [0-9]+ byte|^    #[0-9]+ .*libasan\.so|^    #[0-9]+ .*asan_malloc_linux\.cpp|^SUMMARY: AddressSanitizer: [0-9]+ byte' "$1"
}

# Prints the reports in the log folder; false when there are any.
no_reports() {  # logs kind
  local logs=$1 kind=$2 files f kept=()
  files=$(find "$logs" -type f -size +0 2>/dev/null | sort)
  for f in $files; do
    if runtime_only_leaks "$f"; then
      echo "== $kind: $(basename "$f"): $(grep -m1 '^SUMMARY' "$f" | sed 's/^SUMMARY: //') taken inside the sanitizer runtime, not counted"
    else
      kept+=("$f")
    fi
  done
  files=${kept[*]:-}
  [ -z "$files" ] && { echo "== $kind: no sanitizer reports"; return 0; }
  echo "== $kind: sanitizer reports in $logs"
  for f in $files; do
    echo "--- $f"
    grep -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer|SUMMARY:|^    #[0-9]+ " "$f" | head -40
  done
  return 1
}

status=0
for kind in "${kinds[@]}"; do
  build="$top/build-$kind"
  logs="$build/sanitizer-logs"
  start=$SECONDS
  case "$kind" in
    asan) flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize=vptr" ;;
    tsan) flags="-fsanitize=thread -fno-omit-frame-pointer" ;;
    *) echo "sanitizers: unknown kind '$kind' (asan or tsan)" >&2; exit 2 ;;
  esac
  configure "$kind" "$flags" || { echo "== $kind: configuring failed"; status=1; continue; }
  rm -rf "$logs"
  mkdir -p "$logs"
  # A small quarantine: some tests assert that resident memory stays flat over many reports, and the
  # default 256 MB of freed-but-held blocks would read as growth. 16 MB still catches use after free.
  # Two checks stay off because system libraries trip them, not our code: strict string checks make
  # strndup demand a terminator that libxkbcommon-x11 rightly does not give (it passes the length of
  # an X reply's unterminated name), and the web engine's own allocator pairs sized deletes with
  # allocations it made through another type.
  export ASAN_OPTIONS="log_path=$logs/asan:log_exe_name=1:detect_leaks=1:check_initialization_order=1:quarantine_size_mb=16:new_delete_type_mismatch=0"
  # A leak does not change a test's exit status: the reports are read from the logs at the end, where
  # one the runtime made of its own memory can be told apart (runtime_only_leaks) and every other fails
  # the run.
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:exitcode=0"
  export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=0"
  export TSAN_OPTIONS="log_path=$logs/tsan:suppressions=$supp/tsan.supp:second_deadlock_stack=1:halt_on_error=0:history_size=4"

  if [ "$kind" = asan ]; then
    echo "== asan: building the programs and every test"
    nice cmake --build "$build" -j"$jobs" || { echo "== asan: build failed"; status=1; continue; }
    echo "== asan: built in $((SECONDS - start)) s"
    # The page tests wait on a real web engine with deadlines made for a normal build; at the
    # sanitizer's pace one of them now and then misses its deadline, so a failed test gets a second
    # run. A sanitizer report from either run still fails the whole.
    ( cd "$build" && nice ctest --output-on-failure --timeout 900 -j"$jobs" --repeat until-pass:2 "${ctest_args[@]}" ) || status=1
  else
    known=$(cmake --build "$build" --target help 2>/dev/null | sed -n 's/^\(\.\.\. \)\?\([A-Za-z0-9_]*\)\(:.*\)\?$/\2/p')
    present=()
    for t in "${tsan_tests[@]}"; do
      grep -qx "$t" <<<"$known" && present+=("$t")
    done
    # The download folder's test programs (the transfer thread and its poller), whatever their names.
    for t in $(grep -E '^download[a-z_]*_tests?$' <<<"$known" | sort -u); do
      [[ " ${present[*]} " == *" $t "* ]] || present+=("$t")
    done
    run=()
    # Programs built with ThreadSanitizer need the address layout it expects, also the tools the
    # build itself runs (the picture renderer, the demo set maker). Those tools are not under test:
    # what they make is what counts, so ThreadSanitizer stays quiet while they run.
    command -v setarch >/dev/null && run=(setarch "$(uname -m)" -R)
    echo "== tsan: building ${present[*]}"
    TSAN_OPTIONS=report_bugs=0 nice "${run[@]}" cmake --build "$build" -j"$jobs" --target "${present[@]}" ||
      { echo "== tsan: build failed"; status=1; continue; }
    echo "== tsan: built in $((SECONDS - start)) s"
    for t in "${present[@]}"; do
      exe=$(find "$build" -type f -name "$t" -perm -u+x | head -1)
      out="$build/$t.out"
      args=()
      # The download program also drives QtWebEngine pages, whose threads ThreadSanitizer cannot see
      # into; the transfer thread and its poller are the threaded part.
      [ "$t" = download_test ] && args=(--gtest_filter='Transfer.*')
      ( cd "$(dirname "$exe")" && timeout 1800 nice "${run[@]}" "$exe" "${args[@]}" ) >"$out" 2>&1
      rc=$?
      if [ "$rc" -ne 0 ]; then
        printf '%-6s %-28s FAILED (exit %s), output in %s\n' tsan "$t" "$rc" "$out"
        grep -E '^\[  FAILED  \]' "$out" | head -20
        status=1
      else
        printf '%-6s %-28s ok\n' tsan "$t"
      fi
    done
  fi
  no_reports "$logs" "$kind" || status=1
  echo "== $kind: $((SECONDS - start)) s in all"
done
exit $status
